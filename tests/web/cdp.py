"""Headless chromium for the page's tests, driven through the DevTools protocol (Debian's
python3-websocket), and the page's files served on 127.0.0.1."""
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Server:
    """The folder on http://127.0.0.1:PORT/ (a secure context, as the page needs)."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class Browser:
    """One chromium with its own profile (kept across a kill when profile is given)."""

    def __init__(self, profile=None, extra=()):
        self.own_profile = profile is None  # removed at the close; a given one is the caller's
        self.profile = profile or tempfile.mkdtemp(prefix="momiro-chromium-")
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)
        # Its temporary files in the profile too: killed, it leaves a folder in TMPDIR.
        temp = os.path.join(self.profile, "tmp")
        os.makedirs(temp, exist_ok=True)
        env = dict(os.environ, TZ="UTC", TMPDIR=temp)
        self.proc = subprocess.Popen(
            [find_chromium(), "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
             "--window-size=640,400", *extra, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, start_new_session=True)
        deadline = time.time() + 60
        while not os.path.exists(port_file) or len(open(port_file).read().split()) < 2:
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
        self.port = int(open(port_file).read().split()[0])

    def page(self):
        for t in json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list")):
            if t["type"] == "page":
                return Page(t["webSocketDebuggerUrl"])
        raise RuntimeError("no page")

    def new_page(self):
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}/json/new?about:blank", method="PUT")
        t = json.load(urllib.request.urlopen(req))
        return Page(t["webSocketDebuggerUrl"]), t["id"]

    def activate(self, target_id):
        urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/activate/{target_id}")

    def kill(self):
        """Every process of this chromium, at once (SIGKILL), as a crash or power cut would."""
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()

    def close(self):
        self.kill()
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, suppress_origin=True, timeout=120)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            m = json.loads(self.ws.recv())
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError(f"{method}: {m['error']}")
                return m["result"]
            self.events.append(m)

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def wait_for(self, expression, timeout=60, what=None):
        """Until expression is true in the page (looked at every 20 ms), at most timeout s."""
        deadline = time.time() + timeout
        while True:
            value = self.eval(expression)
            if value:
                return value
            if time.time() > deadline:
                raise AssertionError(f"waited {timeout} s for {what or expression}")
            time.sleep(0.02)

    def wait_event(self, method, timeout=30):
        """The next event of that name (already come, or coming within timeout s)."""
        deadline = time.time() + timeout
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == method:
                    return self.events.pop(i)
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError(f"waited {timeout} s for {method}")
            self.ws.settimeout(left)
            try:
                self.events.append(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                pass
            finally:
                self.ws.settimeout(120)

    def answer_dialog(self, accept=True, timeout=30):
        """Answers the page's next confirm(); its text."""
        e = self.wait_event("Page.javascriptDialogOpening", timeout)
        self.call("Page.handleJavaScriptDialog", accept=accept)
        return e["params"]["message"]

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def key(self, name, code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=name, code=name, windowsVirtualKeyCode=code)
