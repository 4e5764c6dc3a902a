// The page's window for display_canvas.cpp (put before the program's own script): the
// canvas, the keys and clicks it turns into the toolkit's events, full screen, and the one
// wait of the event loop. A timer in a dedicated worker ends the waits: the browser slows a
// hidden page's own timers to one a second, which would make a recording of ten samples a
// second one of one; a message from a worker comes on time.
Module.momiroTimer = (() => {
  const pending = new Map();
  let next = 1, worker = null;
  try {
    if (typeof Worker !== "undefined" && typeof Blob !== "undefined") {
      const code = "const t = new Map();" +
        "onmessage = (e) => { const [id, ms] = e.data;" +
        " if (ms < 0) { clearTimeout(t.get(id)); t.delete(id); return; }" +
        " t.set(id, setTimeout(() => { t.delete(id); postMessage(id); }, ms)); };";
      worker = new Worker(URL.createObjectURL(new Blob([code], {type: "text/javascript"})));
      worker.onmessage = (e) => {
        const f = pending.get(e.data);
        pending.delete(e.data);
        if (f) f();
      };
    }
  } catch (e) {
    worker = null;  // the page's own timers, then
  }
  return {
    inWorker: () => worker !== null,
    after(ms, f) {
      const id = next++;
      if (worker) {
        pending.set(id, f);
        worker.postMessage([id, Math.max(0, ms)]);
      } else {
        pending.set(id, setTimeout(() => { pending.delete(id); f(); }, Math.max(0, ms)));
      }
      return id;
    },
    cancel(id) {
      if (!pending.has(id)) return;
      if (worker) worker.postMessage([id, -1]);
      else clearTimeout(pending.get(id));
      pending.delete(id);
    },
    sleep(ms) { return new Promise((resolve) => Module.momiroTimer.after(ms, resolve)); },
  };
})();

Module.momiroCanvas = (() => {
  // Kinds of event, as display_canvas.cpp reads them.
  const Key = 1, Text = 2, Mouse = 3;
  const Keys = {
    Enter: 13, Tab: 9, Escape: 27, Backspace: 8, ArrowLeft: 0x1000, ArrowRight: 0x1001,
    ArrowUp: 0x1002, ArrowDown: 0x1003, Home: 0x1004, End: 0x1005, Delete: 0x1006, F12: 0x1008,
  };
  const queue = [];
  let waiter = null, waitsForPort = false;
  let canvas = null, ctx = null;
  const c = {
    resized: true,
    open(fullscreen) {
      canvas = Module.canvas || document.getElementById("screen");
      ctx = canvas.getContext("2d", {alpha: false});
      new ResizeObserver(() => { c.resized = true; c.wake(1); }).observe(canvas);
      window.addEventListener("resize", () => { c.resized = true; c.wake(1); });
      window.addEventListener("keydown", keyDown, true);
      canvas.addEventListener("mousedown", (e) => {
        if (e.button !== 0) return;
        const r = canvas.getBoundingClientRect();
        push({kind: Mouse, x: Math.floor((e.clientX - r.left) * canvas.width / r.width),
              y: Math.floor((e.clientY - r.top) * canvas.height / r.height)});
        canvas.focus();
      });
      canvas.addEventListener("dblclick", () => c.toggleFullscreen());
      if (fullscreen) c.toggleFullscreen();
      canvas.focus();
    },
    // The canvas's size in device pixels, its backing store made to match.
    size() {
      c.resized = false;
      const r = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
      const w = Math.max(1, Math.round(r.width * ratio)), h = Math.max(1, Math.round(r.height * ratio));
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== h) canvas.height = h;
      return [w, h];
    },
    put(bytes, x, y, w, h) {
      ctx.putImageData(new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, w * h * 4), w, h), x, y);
      if (c.onFrame) c.onFrame();
    },
    clear() {
      ctx.fillStyle = "#000";
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    },
    title(text) { document.title = text; },
    toggleFullscreen() {
      const page = document.documentElement;
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else if (page.requestFullscreen) page.requestFullscreen().catch(() => {});
    },
    // 1: input (or a new size), 2: the port's bytes (only when asked for), 0: the time is up.
    wait(ms, forPort) {
      if (queue.length || c.resized) return Promise.resolve(1);
      if (forPort && Module.momiroSerial.ready()) return Promise.resolve(2);
      return new Promise((resolve) => {
        let timer = 0;
        waiter = (kind) => {
          waiter = null;
          Module.momiroTimer.cancel(timer);
          resolve(kind);
        };
        waitsForPort = forPort;
        if (ms >= 0) timer = Module.momiroTimer.after(ms, () => { if (waiter) waiter(0); });
      });
    },
    wake(kind) {
      if (waiter && (kind !== 2 || waitsForPort)) waiter(kind);
    },
    take() { return queue.shift(); },
    push,
  };
  function push(e) {
    queue.push(e);
    c.wake(1);
  }
  function keyDown(e) {
    const t = e.target;
    if (t && t !== canvas && t !== document.body && t.closest && t.closest("#panel, dialog")) return;
    if (e.isComposing) return;
    if (e.key === "F11") {
      e.preventDefault();
      c.toggleFullscreen();
      return;
    }
    if (e.ctrlKey || e.metaKey) return;  // the browser's own (copy, reload, ...)
    if (e.altKey && /^Key[A-Z]$/.test(e.code)) {
      e.preventDefault();
      push({kind: Key, key: e.code.charCodeAt(3), shift: e.shiftKey, alt: true});
      return;
    }
    if (Keys[e.key] !== undefined) {
      e.preventDefault();
      push({kind: Key, key: Keys[e.key], shift: e.shiftKey, alt: e.altKey});
      return;
    }
    if (!e.altKey && [...e.key].length === 1) {
      e.preventDefault();
      push({kind: Text, text: e.key});
    }
  }
  return c;
})();
