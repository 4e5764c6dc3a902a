// The page's serial port for serial_webserial.cpp (put before the program's own script): COMn
// is the nth port the user granted this page. A read stays under way on the open port and
// keeps what comes; the program takes the bytes and waits for them here. A port that fails
// (the adapter pulled out: the read fails, or the browser says "disconnect") is gone until it
// is opened again, as the desktop's driver reports a pulled adapter.
Module.momiroSerial = (() => {
  const ErrBadFileName = 52, ErrDeviceUnavailable = 68;
  // Errors of the line itself, after which reading goes on.
  const LineErrors = new Set(["BreakError", "FramingError", "ParityError", "BufferOverrunError"]);
  let waiter = null;
  const s = {
    reason: "",
    port: null,
    writer: null,
    reader: null,
    bytes: [],
    gone: false,
    closing: Promise.resolve(),
    available: () => typeof navigator !== "undefined" && !!navigator.serial,
    async open(n) {
      await s.closing;
      if (!s.available()) {
        s.reason = "this browser has no Web Serial (open the page in Chrome or Edge)";
        return ErrBadFileName;
      }
      const ports = await navigator.serial.getPorts();
      const port = ports[n - 1];
      if (!port) {
        // Worded as the desktop's drivers word a missing port, so that the port prompt says it
        // in the same Japanese (ui/words.cpp).
        s.reason = ports.length === 0 ? "no such device (no serial port chosen for this page yet: click the page to choose one)"
                                      : `no such port (this page was granted ${ports.length} serial port(s) only)`;
        return ErrBadFileName;
      }
      try {
        await port.open({baudRate: 9600, dataBits: 8, stopBits: 1, parity: "none", flowControl: "none"});
      } catch (e) {
        s.reason = e && e.name === "InvalidStateError" ? "busy (already open)"
                 : e && e.name === "NotFoundError" ? "no such device (is the adapter plugged in?)"
                 : "busy (another program uses it)";
        return e && e.name === "NotFoundError" ? ErrBadFileName : ErrDeviceUnavailable;
      }
      try {
        if (port.setSignals) await port.setSignals({dataTerminalReady: true, requestToSend: true});
      } catch (e) {
        // an adapter without modem lines
      }
      s.port = port;
      s.bytes = [];
      s.gone = false;
      s.writer = port.writable.getWriter();
      readLoop(port);
      return 0;
    },
    send(byte) {
      if (!s.writer || s.gone) return -1;
      s.writer.write(new Uint8Array([byte])).catch(() => lost(s.port));
      return 0;
    },
    // Up to cap bytes into the program's memory: how many, or -1 when the port is gone.
    take(at, cap) {
      if (s.bytes.length === 0) return s.gone ? -1 : 0;
      const n = Math.min(cap, s.bytes.length);
      HEAPU8.set(s.bytes.splice(0, n), at);
      return n;
    },
    ready: () => s.bytes.length > 0 || s.gone,
    // 1 when bytes have come (or the port is gone), 0 when the time ran out first.
    wait(ms) {
      if (s.ready()) return Promise.resolve(1);
      return new Promise((resolve) => {
        const timer = Module.momiroTimer.after(ms, () => { waiter = null; resolve(0); });
        waiter = () => {
          waiter = null;
          Module.momiroTimer.cancel(timer);
          resolve(1);
        };
      });
    },
    // 1 clear to send, 0 not, -1 the port cannot tell.
    async clearToSend() {
      if (!s.port || !s.port.getSignals) return -1;
      try {
        return (await s.port.getSignals()).clearToSend ? 1 : 0;
      } catch (e) {
        return -1;
      }
    },
    // Nothing is sent: the box must not take a closing byte for a command.
    close() {
      const port = s.port, reader = s.reader, writer = s.writer;
      s.port = s.reader = s.writer = null;
      s.bytes = [];
      s.gone = false;
      if (!port) return;
      s.closing = (async () => {
        try { if (reader) await reader.cancel(); } catch (e) {}
        try { if (writer) writer.releaseLock(); } catch (e) {}
        try { await port.close(); } catch (e) {}
      })();
    },
  };
  function woke() {
    if (waiter) waiter();
    if (Module.momiroCanvas) Module.momiroCanvas.wake(2);
  }
  function lost(port) {
    if (port !== s.port || !port) return;
    s.gone = true;
    woke();
  }
  async function readLoop(port) {
    while (s.port === port && port.readable) {
      const reader = s.reader = port.readable.getReader();
      try {
        for (;;) {
          const {value, done} = await reader.read();
          if (done || s.port !== port) return;
          for (const b of value) s.bytes.push(b);
          woke();
        }
      } catch (e) {
        if (!LineErrors.has(e && e.name)) {
          lost(port);
          return;
        }
      } finally {
        try { reader.releaseLock(); } catch (e) {}
      }
    }
    lost(port);
  }
  if (s.available()) navigator.serial.addEventListener("disconnect", (e) => lost(e.target === s.port ? s.port : null));
  return s;
})();
