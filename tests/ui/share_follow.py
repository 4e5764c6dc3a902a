#!/usr/bin/python3
"""The pupil's page follows the teacher's screen: a headless chromium page, driven over the
DevTools protocol, beside the program's window under Xvfb. At each step the page's canvas
must at some moment equal the program's own F12 picture of that step, pixel for pixel (the
screen moves on ten times a second while recording, so each page keeps the hashes of its
last frames and the picture is looked for among them).

Usage: share_follow.py DEVTOOLS_PORT URL WINDOW_X WINDOW_Y PICTURE_FOLDER
(the window at scale 1, its picture at WINDOW_X, WINDOW_Y of the X screen)."""
import base64, glob, json, os, subprocess, sys, time, urllib.request
import websocket

devtools, url, wx, wy, pictures = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]

# FNV-1a over the R, G, B bytes of every pixel, the same in the page and here.
HOOK = r"""
(() => {
  const ctx = momiro.source.getContext("2d");
  window.seen = [];
  const hash = () => {
    const d = ctx.getImageData(0, 0, 640, 400).data;
    let h = 0x811c9dc5;
    for (let i = 0; i < d.length; i += 4)
      for (let k = 0; k < 3; k++) h = Math.imul(h ^ d[i + k], 16777619) >>> 0;
    return h;
  };
  momiro.onframe = () => { seen.push(hash()); if (seen.length > 400) seen.shift(); };
  if (momiro.frames() > 0) momiro.onframe();
  window.pixelsOf = () => Array.from(ctx.getImageData(0, 0, 640, 400).data);
  return true;
})()
"""

def fnv(rgb):
    h = 0x811c9dc5
    for b in rgb:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h

class Page:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=30, suppress_origin=True)
        self.n = 0
    def call(self, method, **params):
        self.n += 1
        self.ws.send(json.dumps({"id": self.n, "method": method, "params": params}))
        while True:
            m = json.loads(self.ws.recv())
            if m.get("id") == self.n:
                if "error" in m:
                    raise RuntimeError(m["error"])
                return m["result"]
    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(r["exceptionDetails"])
        return r["result"].get("value")

def targets():
    with urllib.request.urlopen(f"http://127.0.0.1:{devtools}/json/list") as r:
        return json.load(r)

def open_page(first=False):
    if first:
        for _ in range(100):
            pages = [t for t in targets() if t["type"] == "page" and t["url"].startswith(url)]
            if pages:
                break
            time.sleep(0.1)
        ws_url = pages[0]["webSocketDebuggerUrl"]
    else:
        req = urllib.request.Request(f"http://127.0.0.1:{devtools}/json/new?{url}", method="PUT")
        with urllib.request.urlopen(req) as r:
            ws_url = json.load(r)["webSocketDebuggerUrl"]
    page = Page(ws_url)
    wait(lambda: page.eval("typeof momiro !== 'undefined' && momiro.connected() && momiro.frames() > 0"), "the page's first frame")
    page.eval(HOOK)
    return page

def wait(condition, what, seconds=15):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return
        time.sleep(0.05)
    raise SystemExit(f"FAIL: waited {seconds} s for {what}")

def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)

def click(x, y):
    xdo("mousemove", "--sync", str(wx + x), str(wy + y), "click", "1")

def key(name):
    xdo("key", name)

def picture():
    """F12, and the new picture's RGB bytes."""
    before = set(glob.glob(os.path.join(pictures, "*.png")))
    key("F12")
    new = []
    def came():
        nonlocal new
        new = sorted(set(glob.glob(os.path.join(pictures, "*.png"))) - before)
        return bool(new)
    wait(came, "F12's picture")
    time.sleep(0.2)  # written on a thread of its own: its file appears before its last byte
    size = subprocess.run(["identify", "-format", "%wx%h", new[0]], capture_output=True, text=True).stdout
    if size != "640x400":
        raise SystemExit(f"FAIL: F12's picture is {size}, the window is not at scale 1")
    return subprocess.run(["convert", new[0], "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout

def newest():
    return max(glob.glob(os.path.join(pictures, "*.png")), key=os.path.getmtime)

def same(pages, step):
    """Each page's canvas equals the program's picture of this moment, at some frame."""
    # The pages get at most five frames a second, the screen changes up to ten times: a
    # picture of a moment between two of the page's frames is taken again.
    for attempt in range(12):
        rgb = picture()
        h = fnv(rgb)
        ok = True
        for page in pages:
            end = time.time() + 1.5
            while time.time() < end and not page.eval(f"seen.includes({h})"):
                time.sleep(0.05)
            if not page.eval(f"seen.includes({h})"):
                ok = False
        if ok:
            print(f"{step}: the page's canvas equals the program's picture (0 pixels differ)")
            shots = os.environ.get("SHARE_SHOTS")  # where to keep each step's pictures, to look at
            if shots:
                name = step.split(" (")[0].replace(" ", "_").replace(",", "")
                with open(os.path.join(shots, name + ".png"), "wb") as f:
                    f.write(base64.b64decode(pages[-1].call("Page.captureScreenshot")["data"]))
                subprocess.run(["cp", newest(), os.path.join(shots, name + "-f12.png")])
            return
    page = pages[-1]
    px = page.eval("pixelsOf()")
    differ = sum(1 for i in range(640 * 400) if tuple(px[4 * i:4 * i + 3]) != tuple(rgb[3 * i:3 * i + 3]))
    raise SystemExit(f"FAIL: {step}: the page never showed the program's picture ({differ} pixels differ from its latest)")

# The window's buttons, at the middle of each (the main window at column 63, 8 x 16 cells).
def cell(col, row):
    return (col * 8 + 4, row * 16 + 8)
START, RESET, SETTINGS, EXPLAIN = cell(71, 18), cell(71, 15), cell(71, 12), cell(71, 9)
CANCEL = cell(5 + 38 + 6, 2 + 17 + 1)  # the settings window's キャンセル

first = open_page(first=True)
pages = [first]
same(pages, "before Start")
click(*START)
time.sleep(1.5)
same(pages, "recording")
time.sleep(1)
same(pages, "more samples")
click(*SETTINGS)
time.sleep(0.5)
same(pages, "the settings window (palette dimmed)")
click(*CANCEL)
time.sleep(0.5)
same(pages, "the settings window closed")
click(*EXPLAIN)
time.sleep(0.5)
same(pages, "the explanation box")
key("Return")
time.sleep(0.5)
same(pages, "the explanation box closed")
click(*START)
time.sleep(0.5)
same(pages, "stopped")
# The recording so far, as the page downloads it: the log's header and lines (a stop has put
# them all on the disk); each line's fields as the log has them, its date-time to the second
# the same (the two stamps are taken a few microseconds apart and may round to different
# tenths).

with urllib.request.urlopen(url + "kiroku.csv") as r:
    csv = r.read().decode("utf-8-sig").split("\r\n")
logs = glob.glob(os.path.join(pictures, "*.csv"))
with open(logs[0], "rb") as f:
    log = f.read().decode("utf-8-sig").split("\r\n")
if len(csv) != len(log) or csv[0] != log[0] or len(log) < 20:
    raise SystemExit(f"FAIL: the page's CSV has {len(csv)} lines, the log {len(log)}")
for a, b in zip(csv[1:-1], log[1:-1]):
    def seconds(line):
        day, clock = line.split(",")[0].split(" ")
        h, m, sec = clock.split(":")
        return int(day[8:10]) * 86400 + int(h) * 3600 + int(m) * 60 + float(sec)
    if a.split(",")[1:] != b.split(",")[1:] or abs(seconds(a) - seconds(b)) > 0.15:
        raise SystemExit(f"FAIL: the page's CSV has '{a}' where the log has '{b}'")
print(f"the recording as CSV: the log's {len(log) - 2} lines")
click(*RESET)
time.sleep(0.5)
same(pages, "the reset question")
key("y")
time.sleep(0.5)
same(pages, "reset")
late = open_page()
pages.append(late)
same(pages, "a page opened late, with the first")
click(*START)
time.sleep(1)
same(pages, "recording again, both pages")
print("the pages followed every step")
