#!/usr/bin/env python3
"""The page in headless chromium, with a fake serial port playing the box (fake_serial.js).

Usage: browser_test.py CASE SITE   (SITE: the page's folder, as tools/web.sh makes it)
  screens      Start, readings, the settings window, a dialog, unplug and re-plug, F12 and a
               stop: each screen the same as the desktop program's screenshot of the same
               scenario ($MOMIRO_NATIVE --script), 0 pixels differ.
  recovery     chromium killed (every process, SIGKILL) while recording ten samples a second:
               the page opened again offers the recording back, every line kept but those of
               the last second at most, and goes on in the same log.
  open_csv     a CSV dropped on the page (or picked: MOMIRO_WEB_PICK=1) opens as --open opens it,
               the same screen.
  scaled       a window of 1280 x 800: the desktop's F12 picture at scale 2, 0 pixels differ.
  chooser      no port granted yet: the desktop's port prompt; the first click opens the browser's
               chooser, and the prompt answered with the port granted connects as on the desktop.
  files        KIATU.TXT dropped on the page is kept and used (the desktop's screen with it); a
               recording downloaded from the menu is the log, and deleted stays deleted.
  hidden_rate  recording while the page is hidden behind another tab, then in a minimised window:
               ten samples a second, stamps a tenth apart within 0.15 s (MOMIRO_HIDDEN_S
               seconds each, default 20). With
               the page's own timers instead of the worker's, chromium gave one a second.
Exit status 77: chromium or the native program is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# The date the desktop's scenarios and the page's clock start at (UTC, as both run with TZ=UTC).
START_DATE = "2026-05-05 10:37"
START_MS = 1777977420000  # 2026-05-05 10:37:00 UTC

# Where the desktop program draws the controls (pixels of the 640 x 400 screen).
MAIN_SETUMEI, MAIN_SETTEI, MAIN_START = (572, 168), (572, 216), (572, 311)
FSETTEI_OWARU, FSETTEI_TENTH = (524, 343), (68, 327)


def native():
    path = os.environ.get("MOMIRO_NATIVE", "")
    return path if os.path.isfile(path) and os.access(path, os.X_OK) else None


def run_native(script, work, args=()):
    """The desktop program's scenario in work/, TZ=UTC; its output."""
    with open(os.path.join(work, "ref.script"), "w") as f:
        f.write(script)
    r = subprocess.run([native(), *args, "--script", "ref.script"], cwd=work, capture_output=True, text=True,
                       env=dict(os.environ, TZ="UTC"), timeout=300)
    if r.returncode != 0:
        raise AssertionError(f"the native scenario failed: {r.stderr}")
    return r.stdout


class Site:
    """The page's files and a folder of reference pictures, served on 127.0.0.1."""

    def __init__(self, site):
        self.root = tempfile.mkdtemp(prefix="momiro-web-test-")
        shutil.copytree(site, os.path.join(self.root, "site"))
        self.ref = os.path.join(self.root, "site", "ref")
        os.makedirs(self.ref)
        self.server = cdp.Server(os.path.join(self.root, "site"))
        self.url = self.server.url

    def close(self):
        self.server.close()
        shutil.rmtree(self.root, ignore_errors=True)


def open_page(browser, site, query="", options="{}", page=None, size=(640, 400)):
    page = page or browser.page()
    with open(os.path.join(HERE, "fake_serial.js")) as f:
        fake = f.read()
    page.call("Page.enable")
    page.call("Page.addScriptToEvaluateOnNewDocument", source=f"window.__boxOptions = {options};\n{fake}")
    page.call("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1], deviceScaleFactor=1, mobile=False)
    page.call("Page.navigate", url=site.url + "index.html" + query)
    page.wait_for("typeof Module !== 'undefined' && Module.momiroPage && Module.momiroPage.firstFrameMs() >= 0",
                  what="the first frame")
    return page


def differing_pixels(page, ref_name, width=640, height=400):
    """Pixels of the canvas unlike the reference picture, which is scaled to width x height
    pixel for pixel where it is smaller (a 640 x 400 screenshot against the page at scale 2)."""
    return page.eval(f"""(async () => {{
      const blob = await (await fetch('ref/{ref_name}?' + Math.random())).blob();
      const bmp = await createImageBitmap(blob, {{colorSpaceConversion: 'none', premultiplyAlpha: 'none'}});
      const off = new OffscreenCanvas({width}, {height}), x = off.getContext('2d');
      x.imageSmoothingEnabled = false;
      x.drawImage(bmp, 0, 0, {width}, {height});
      const a = x.getImageData(0, 0, {width}, {height}).data;
      const screen = document.getElementById('screen');
      if (screen.width !== {width} || screen.height !== {height}) return -1;
      const b = screen.getContext('2d').getImageData(0, 0, {width}, {height}).data;
      let n = 0;
      for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
      return n;
    }})()""")


def expect_screen(page, site, ref_name, timeout=30, width=640, height=400):
    """Waits until the canvas equals the reference picture; fails with the count that differs."""
    deadline = time.time() + timeout
    while True:
        n = differing_pixels(page, ref_name, width, height)
        if n == 0:
            print(f"ok   {ref_name}: 0 pixels differ")
            return
        if time.time() > deadline:
            shot = page.call("Page.captureScreenshot", format="png")["data"]
            out = os.path.join(tempfile.gettempdir(), "momiro-web-" + ref_name)
            import base64
            with open(out, "wb") as f:
                f.write(base64.b64decode(shot))
            raise AssertionError(f"{ref_name}: {n} pixels differ from the desktop's (the page: {out})")
        time.sleep(0.05)


def wait_started(page, site, width=640, height=400):
    """Waits until the page shows the desktop's screen after its start-up (the box identified,
    the first readings shown): the point where a scenario's first click comes. Input sooner
    reaches a program still starting, as a click would on the desktop: lost before the main
    window is there, or a Start before the start-up's recovery question."""
    if not os.path.exists(os.path.join(site.ref, "started.png")):
        work = tempfile.mkdtemp(prefix="momiro-native-")
        try:
            run_native(f"date {START_DATE}\nbox temp 120\nbox press 130\nstart\nscreenshot {site.ref}/started.png\n", work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    expect_screen(page, site, "started.png", width=width, height=height)


def case_screens(site):
    work = tempfile.mkdtemp(prefix="momiro-native-")
    run_native(f"""date {START_DATE}
box temp 120
box press 130
start
screenshot {site.ref}/start.png
click Momiro.Start
wait 3000
screenshot {site.ref}/readings.png
click Momiro.Settei
screenshot {site.ref}/settings.png
click Fsettei.Owaru
click Momiro.Setumei
screenshot {site.ref}/dialog.png
key Enter
box unplug
wait 15000
screenshot {site.ref}/unplugged.png
box plug
wait 15000
screenshot {site.ref}/replugged.png
key F12
click Momiro.Start
screenshot {site.ref}/stopped.png
""", work)
    browser = cdp.Browser()
    try:
        page = open_page(browser, site, options=f"{{date: {START_MS}}}")
        downloads = os.path.join(work, "downloads")  # removed with the case's folder
        os.makedirs(downloads)
        page.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        expect_screen(page, site, "start.png")
        # The box was granted on an earlier visit: opened at once, identified by the opening.
        sent = page.eval("window.__box.sent.slice(0, 4)")
        assert sent == [0, 0, 0, 0xFF], f"the opening sequence: {sent}"
        opened = page.eval("window.__box.opened")
        assert opened == {"baudRate": 9600, "dataBits": 8, "stopBits": 1, "parity": "none", "flowControl": "none"}, opened
        page.click(*MAIN_START)
        expect_screen(page, site, "readings.png")
        page.click(*MAIN_SETTEI)
        expect_screen(page, site, "settings.png")
        page.click(*FSETTEI_OWARU)
        page.click(*MAIN_SETUMEI)
        expect_screen(page, site, "dialog.png")
        page.key("Enter", 13)
        title = page.eval("document.title")
        page.eval("window.__box.unplug()")
        page.wait_for(f"document.title !== {title!r}", what="the title of a box that is gone")
        print("ok   unplugged: title", page.eval("document.title"))
        expect_screen(page, site, "unplugged.png")
        page.eval("window.__box.plug()")
        page.wait_for(f"document.title === {title!r}", what="the title of the box found again")
        expect_screen(page, site, "replugged.png")
        page.key("F12", 123)
        deadline = time.time() + 30
        while not [n for n in os.listdir(downloads) if n.endswith(".png")]:
            if time.time() > deadline:
                raise AssertionError("F12 downloaded no picture")
            time.sleep(0.05)
        print("ok   F12 downloaded", os.listdir(downloads))
        page.click(*MAIN_START)
        expect_screen(page, site, "stopped.png")
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


def case_scaled(site):
    """A window of 1280 x 800 (full screen on such a display): the picture at scale 2, the
    desktop's F12 picture at that scale, 0 pixels differ."""
    work = tempfile.mkdtemp(prefix="momiro-native-")
    run_native(f"date {START_DATE}\nbox temp 120\nbox press 130\nstart\nclick Momiro.Start\nwait 3000\nkey F12\n", work,
               ["--scale", "2"])
    picture = [n for n in os.listdir(os.path.join(work, "kiroku")) if n.endswith(".png")][0]
    shutil.copy(os.path.join(work, "kiroku", picture), os.path.join(site.ref, "scale2.png"))
    browser = cdp.Browser()
    try:
        page = open_page(browser, site, options=f"{{date: {START_MS}}}", size=(1280, 800))
        wait_started(page, site, 1280, 800)
        page.click(MAIN_START[0] * 2, MAIN_START[1] * 2)
        expect_screen(page, site, "scale2.png", width=1280, height=800)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


def log_lines(page):
    """The lines of the newest log of the page's folder (in the program's memory)."""
    return page.eval("""(() => {
      let names = [];
      try { names = FS.readdir('/momiro/kiroku').filter((n) => n.endsWith('.csv')).sort(); } catch (e) { return null; }
      if (!names.length) return null;
      const text = new TextDecoder().decode(FS.readFile('/momiro/kiroku/' + names[names.length - 1]));
      return [names[names.length - 1], text.split('\\n').filter((l) => l).length, text];
    })()""")


def start_tenth(page, site):
    wait_started(page, site)
    page.click(*MAIN_SETTEI)
    page.click(*FSETTEI_TENTH)
    page.click(*FSETTEI_OWARU)
    page.click(*MAIN_START)


def case_recovery(site):
    profile = tempfile.mkdtemp(prefix="momiro-profile-")
    browser = cdp.Browser(profile)
    try:
        page = open_page(browser, site, options=f"{{date: {START_MS}}}")
        start_tenth(page, site)
        page.wait_for("(() => { try { return FS.readdir('/momiro/kiroku').length > 0; } catch (e) { return false; } })()",
                      what="the log")
        deadline = time.time() + 60
        while (log_lines(page) or [0, 0])[1] < 40:
            if time.time() > deadline:
                raise AssertionError("the log did not grow")
            time.sleep(0.05)
        # Killed without warning: what the program had written a moment before is on the disk,
        # all but the lines of the last second at most (ten a second).
        name, kept, text = log_lines(page)
        browser.kill()
        print(f"ok   killed chromium with {kept} lines of {name} written")
        browser = cdp.Browser(profile)
        page = browser.page()
        page = open_page(browser, site, options=f"{{date: {START_MS}}}", page=page)
        again = log_lines(page)
        assert again and again[0] == name, f"the log after the kill: {again and again[0]}"
        assert again[1] >= kept - 10, f"{again[1]} lines after the kill, {kept} written before it"
        common = min(len(text), len(again[2]))
        assert again[2][:common].rsplit("\n", 1)[0] == text[:common].rsplit("\n", 1)[0], \
            "the lines kept are not the lines written"
        print(f"ok   the page opened again holds {again[1]} lines ({kept - again[1]} of the last moment lost)")
        # The recovery question, as the desktop program asks it about the same log.
        work = tempfile.mkdtemp(prefix="momiro-native-")
        os.makedirs(os.path.join(work, "kiroku"))
        marker = page.eval("FS.readdir('/momiro/kiroku').filter((n) => FS.isFile(FS.stat('/momiro/kiroku/' + n).mode))")
        for n in marker:
            data = page.eval(f"Array.from(FS.readFile('/momiro/kiroku/{n}'))")
            with open(os.path.join(work, "kiroku", n), "wb") as f:
                f.write(bytes(data))
        ksettings = page.eval("(() => { try { return Array.from(FS.readFile('/momiro/KIATU.TXT')); } catch (e) { return null; } })()")
        if ksettings:
            with open(os.path.join(work, "KIATU.TXT"), "wb") as f:
                f.write(bytes(ksettings))
        run_native(f"date {START_DATE}\nbox temp 120\nbox press 130\nstart\nscreenshot {site.ref}/recovery.png\n", work)
        expect_screen(page, site, "recovery.png")
        # Yes, then Start: the recording goes on in the same log, as on the desktop.
        page.key("y", 89)
        page.click(*MAIN_START)
        page.wait_for("document.title.includes('kiroku/')", what="the recording going on")
        page.wait_for(f"(() => {{ const t = new TextDecoder().decode(FS.readFile('/momiro/kiroku/{name}'));"
                      f" return t.split('\\n').filter((l) => l).length > {again[1]} + 10; }})()",
                      what="the recovered recording going on")
        print("ok   the recording goes on in", name)
        shutil.rmtree(work, ignore_errors=True)
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


def case_open_csv(site):
    work = tempfile.mkdtemp(prefix="momiro-native-")
    # A recording of the desktop program's, to open on the page.
    run_native(f"date {START_DATE}\nbox temp 120\nbox press 130\nstart\nclick Momiro.Start\nwait 300000\n"
               "click Momiro.Start\n", work)
    csv = sorted(n for n in os.listdir(os.path.join(work, "kiroku")) if n.endswith(".csv"))[0]
    path = os.path.join(work, csv)
    shutil.copy(os.path.join(work, "kiroku", csv), path)
    shutil.rmtree(os.path.join(work, "kiroku"))
    run_native(f"date {START_DATE}\nstart\nscreenshot {site.ref}/opened.png\n", work, ["--open", csv])
    browser = cdp.Browser()
    try:
        page = open_page(browser, site, options=f"{{date: {START_MS}}}")
        if os.environ.get("MOMIRO_WEB_PICK"):  # the file picker of the menu instead of a drop
            page.eval("document.getElementById('menu').click()")
            doc = page.call("DOM.getDocument")
            pick = page.call("DOM.querySelector", nodeId=doc["root"]["nodeId"], selector="#pick")
            page.call("DOM.setFileInputFiles", files=[path], nodeId=pick["nodeId"])
        else:
            data = {"items": [], "files": [path], "dragOperationsMask": 1}
            for kind in ("dragEnter", "dragOver", "drop"):
                page.call("Input.dispatchDragEvent", type=kind, x=300, y=200, data=data)
        # Nothing is recorded: the page starts again with the file at once.
        page.wait_for("location.search.includes('open=')", what="the page opened with the file")
        page.wait_for("typeof Module !== 'undefined' && Module.momiroPage && Module.momiroPage.firstFrameMs() >= 0",
                      what="the first frame")
        expect_screen(page, site, "opened.png")
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


def case_chooser(site):
    """No port granted yet: the program's port prompt, and the first click opens the chooser."""
    work = tempfile.mkdtemp(prefix="momiro-native-")
    run_native(f"date {START_DATE}\nbox port 2\nbox temp 120\nbox press 130\nstart\nscreenshot {site.ref}/prompt.png\n"
               f"type 2\nkey Enter\nscreenshot {site.ref}/connected.png\n", work)
    browser = cdp.Browser()
    try:
        page = open_page(browser, site, options=f"{{date: {START_MS}, granted: false}}")
        expect_screen(page, site, "prompt.png")
        assert page.eval("window.__box.requested") == 0, "the chooser opened before the user did anything"
        page.click(300, 200)
        page.wait_for("window.__box.requested === 1", what="the browser's chooser at the first click")
        print("ok   the first click opened the chooser")
        # The prompt answered with the port granted (the page's COM1; the desktop's box was on 2).
        page.key("1", 49)
        page.key("Enter", 13)
        expect_screen(page, site, "connected.png")
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


def drop(page, path):
    data = {"items": [], "files": [path], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        page.call("Input.dispatchDragEvent", type=kind, x=300, y=200, data=data)


def case_files(site):
    """KIATU.TXT dropped and kept; a recording downloaded and deleted."""
    work = tempfile.mkdtemp(prefix="momiro-native-")
    settings = os.path.join(work, "KIATU.TXT")
    shutil.copy(os.path.join(HERE, "..", "scenarios", "alarm.KIATU.TXT"), settings)
    run_native(f"date {START_DATE}\nbox temp 120\nbox press 130\nstart\nscreenshot {site.ref}/settings_file.png\n", work)
    profile = tempfile.mkdtemp(prefix="momiro-profile-")
    browser = cdp.Browser(profile)
    try:
        page = open_page(browser, site, options=f"{{date: {START_MS}}}")
        page.eval("window.__before = true")
        drop(page, settings)
        question = page.answer_dialog()
        assert "KIATU.TXT" in question, question
        page.wait_for("!window.__before && typeof Module !== 'undefined' && Module.momiroPage"
                      " && Module.momiroPage.running && Module.momiroPage.firstFrameMs() >= 0", what="the page opened again")
        expect_screen(page, site, "settings_file.png")
        kept = page.eval("Array.from(FS.readFile('/momiro/KIATU.TXT'))")
        assert bytes(kept) == open(settings, "rb").read(), "KIATU.TXT is not kept byte for byte"
        # A recording, downloaded and deleted from the menu.
        downloads = os.path.join(work, "downloads")  # removed with the case's folder
        os.makedirs(downloads)
        page.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
        page.click(*MAIN_START)
        page.wait_for("(() => { try { return FS.readdir('/momiro/kiroku').some((n) => n.endsWith('.csv')); }"
                      " catch (e) { return false; } })()", what="the log")
        page.click(*MAIN_START)
        name, _, text = log_lines(page)
        page.eval("document.getElementById('menu').click()")
        page.eval(f"[...document.querySelectorAll('#recordings li')].find((li) => li.textContent.startsWith({name!r}))"
                  ".querySelector('button').click()")
        deadline = time.time() + 30
        while not os.path.exists(os.path.join(downloads, name)):
            if time.time() > deadline:
                raise AssertionError("the recording was not downloaded")
            time.sleep(0.05)
        log = bytes(page.eval(f"Array.from(FS.readFile('/momiro/kiroku/{name}'))"))
        got = open(os.path.join(downloads, name), "rb").read()
        assert got == log, f"the download differs from the log: {got[:200]!r} / {log[:200]!r}"
        print("ok   downloaded", name)
        page.eval(f"setTimeout(() => [...document.querySelectorAll('#recordings li')]"
                  f".find((li) => li.textContent.startsWith({name!r})).querySelectorAll('button')[1].click(), 0)")
        assert name in page.answer_dialog()
        page.wait_for(f"!FS.readdir('/momiro/kiroku').includes({name!r})", what="the recording deleted")
        page.eval("Module.momiroFiles.settled()")
        page.eval("window.__before = true")
        page.call("Page.reload")
        page.wait_for("!window.__before && typeof Module !== 'undefined' && Module.momiroPage && Module.momiroPage.running",
                      what="the page opened again")
        assert not page.eval(f"FS.readdir('/momiro/kiroku').includes({name!r})"), "the deleted recording came back"
        assert page.eval("FS.readdir('/momiro').includes('KIATU.TXT')"), "KIATU.TXT was not kept"
        print("ok   deleted for good; KIATU.TXT kept")
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


def stamps(text):
    """The seconds of the log's lines (date-time in the first field, yyyy/mm/dd hh:mm:ss.s)."""
    out = []
    for line in text.split("\n")[1:]:
        m = re.match(r"\s*\d{4}[-/]\d\d[-/]\d\d[ T](\d\d):(\d\d):(\d\d(?:\.\d+)?)", line)
        if m:
            out.append(int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3)))
    return out


def check_rate(page, how, seconds):
    """Ten samples a second for seconds s while the page stays hidden (how: for the message)."""
    before = len(stamps(log_lines(page)[2]))
    since = time.time()
    while time.time() - since < seconds:
        time.sleep(0.5)
        assert page.eval("document.visibilityState") == "hidden", f"the page came back while {how}"
    # The log takes a second's lines at a time: the samples are counted over the span of their
    # own stamps.
    got = stamps(log_lines(page)[2])[before:]
    gaps = [b - a for a, b in zip(got, got[1:])]
    bad = [g for g in gaps if abs(g - 0.1) > 0.15]
    span = got[-1] - got[0]
    rate = (len(got) - 1) / span
    print(f"{how} {seconds:.0f} s: {len(got)} samples over {span:.1f} s ({rate:.2f} a second), gaps"
          f" {min(gaps):.2f}..{max(gaps):.2f} s, {len(bad)} off by more than 0.15 s")
    assert span >= seconds - 2, f"the samples of {seconds:.0f} s {how} span {span:.1f} s only"
    assert rate >= 9.5, f"{rate:.2f} samples a second {how}"
    assert not bad, f"gaps off a tenth by more than 0.15 s while {how}: {bad[:10]}"


def case_hidden_rate(site):
    seconds = float(os.environ.get("MOMIRO_HIDDEN_S", "20"))
    browser = cdp.Browser()
    try:
        page = open_page(browser, site, options=f"{{date: {START_MS}}}")
        start_tenth(page, site)
        page.wait_for("(() => { try { return FS.readdir('/momiro/kiroku').length > 0; } catch (e) { return false; } })()",
                      what="the log")
        page_id = page.call("Target.getTargetInfo")["targetInfo"]["targetId"]
        other, other_id = browser.new_page()
        browser.activate(other_id)
        page.wait_for("document.visibilityState === 'hidden'", what="the page hidden behind the other tab")
        check_rate(page, "behind another tab", seconds)
        browser.activate(page_id)
        page.wait_for("document.visibilityState === 'visible'", what="the page in front again")
        window = page.call("Browser.getWindowForTarget")["windowId"]
        page.call("Browser.setWindowBounds", windowId=window, bounds={"windowState": "minimized"})
        page.wait_for("document.visibilityState === 'hidden'", what="the page hidden in a minimised window")
        check_rate(page, "minimised", seconds)
    finally:
        browser.close()


def main():
    case, site_dir = sys.argv[1], sys.argv[2]
    if not cdp.find_chromium() or not native():
        print("chromium or the native program ($MOMIRO_NATIVE) is missing: skipped")
        sys.exit(77)
    site = Site(site_dir)
    try:
        globals()["case_" + case](site)
    finally:
        site.close()
    print(f"1 passed, 0 failed")


main()
