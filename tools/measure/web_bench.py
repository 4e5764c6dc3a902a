#!/usr/bin/env python3
"""Measures the page side by side in one run: its CPU (every chromium process) while the
simulated box records ten samples a second, against a floor page that wakes every 64 ms and
puts the same changed rectangles on a canvas; the size of the wasm and the script, gzipped;
the first frame after the page began to load.

Usage: tools/measure/web_bench.py [SITE [SECONDS]]   (SITE: build-web/site, as tools/web.sh makes it)
"""
import gzip
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import cdp  # noqa: E402

site_dir = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(browser):
    """utime + stime of every process of this chromium (its own session)."""
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == browser.proc.pid:  # session id (field 6)
            total += int(fields[11]) + int(fields[12])
    return total / TICK


def measure(browser, page):
    before, t = cpu_seconds(browser), time.time()
    time.sleep(seconds)
    return (cpu_seconds(browser) - before) / (time.time() - t) * 100


def open_page(browser, url):
    """A page of the screen's size (640 x 400 at one pixel each) at url."""
    page = browser.page()
    page.call("Emulation.setDeviceMetricsOverride", width=640, height=400, deviceScaleFactor=1, mobile=False)
    page.call("Page.navigate", url=url)
    return page


def run_page(server):
    browser = cdp.Browser()
    try:
        page = open_page(browser, server.url + "index.html?demo")
        page.wait_for("typeof Module !== 'undefined' && Module.momiroPage && Module.momiroPage.firstFrameMs() >= 0")
        first = page.eval("Module.momiroPage.firstFrameMs()")
        for xy in ((572, 216), (68, 327), (524, 343), (572, 311)):  # ten a second, Start
            page.click(*xy)
        page.eval("""(() => { const c = Module.momiroCanvas, put = c.put, t0 = performance.now();
          window.benchRects = [];
          c.put = function (b, x, y, w, h) { benchRects.push([performance.now() - t0, x, y, w, h]); return put.apply(c, arguments); };
        })()""")
        time.sleep(5)
        rects = page.eval("benchRects.slice()")
        cpu = measure(browser, page)
        return first, rects, cpu
    finally:
        browser.close()


def run_floor(server, rects):
    browser = cdp.Browser()
    try:
        page = open_page(browser, server.url + "floor.html")
        page.wait_for("typeof window.startFloor === 'function'")
        page.eval(f"startFloor({rects!r}, 5000)")
        return measure(browser, page)
    finally:
        browser.close()


def main():
    import shutil
    import tempfile
    root = tempfile.mkdtemp(prefix="momiro-bench-")
    shutil.copytree(site_dir, os.path.join(root, "site"))
    shutil.copy(os.path.join(os.path.dirname(cdp.__file__), "floor.html"), os.path.join(root, "site"))
    server = cdp.Server(os.path.join(root, "site"))
    try:
        sizes = {n: (os.path.getsize(os.path.join(site_dir, n)),
                     len(gzip.compress(open(os.path.join(site_dir, n), "rb").read(), 9)))
                 for n in ("momiro.wasm", "momiro.js")}
        first, rects, page_cpu = run_page(server)
        floor_cpu = run_floor(server, rects)
    finally:
        server.close()
        shutil.rmtree(root, ignore_errors=True)
    total_gz = sum(g for _, g in sizes.values())
    for n, (raw, gz) in sizes.items():
        print(f"{n:12} {raw / 1024:7.0f} KB, {gz / 1024:5.0f} KB gzip")
    print(f"wasm + JS    {total_gz / 1024:7.0f} KB gzip (at most 600)")
    print(f"first frame  {first:7.0f} ms after the page began to load (at most 1000)")
    print(f"rectangles   {len(rects) / 5:7.1f} a second put by the program")
    print(f"CPU, {seconds:.0f} s, all chromium processes: page {page_cpu:.2f} %, floor {floor_cpu:.2f} %,"
          f" ratio {page_cpu / floor_cpu:.2f} (at most 1.5)")


main()
