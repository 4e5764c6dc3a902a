// Put into the test page before its own scripts: a navigator.serial whose one port is the
// box (the opening zeros, the identification, readings of the bytes the test sets), which the
// test can unplug and plug again, and a clock that starts at the date the desktop's scenario
// starts at, so that both draw the same graph. window.__box is the test's handle.
(() => {
  const options = window.__boxOptions || {};
  const box = {temp: 120, press: 130, id: "MOMIRO", plugged: true, granted: options.granted !== false,
               sent: [], requested: 0, port: null, listeners: [], opened: null};
  window.__box = box;
  class FakePort {
    constructor() { this.readable = null; this.writable = null; this.ctl = null; }
    async open(o) {
      if (!box.plugged || box.port !== this) throw new DOMException("The device has been lost.", "NetworkError");
      if (this.readable) throw new DOMException("The port is already open.", "InvalidStateError");
      box.opened = o;
      const port = this;
      this.readable = new ReadableStream({start(c) { port.ctl = c; }});
      this.writable = new WritableStream({write(chunk) { for (const b of chunk) port.answer(b); }});
    }
    answer(b) {
      box.sent.push(b);
      if (!box.plugged || box.port !== this) return;
      let reply = [];
      if (b === 0xFF) reply = [...box.id].map((c) => c.charCodeAt(0));
      else if (b === 0xF2) reply = [box.temp];
      else if (b === 0xF3) reply = [box.press];
      if (reply.length) setTimeout(() => { try { this.ctl.enqueue(new Uint8Array(reply)); } catch (e) {} }, 2);
    }
    async close() { this.readable = null; this.writable = null; }
    getInfo() { return {usbVendorId: 0x0403, usbProductId: 0x6001}; }
    async setSignals() {}
    async getSignals() { return {clearToSend: true, dataCarrierDetect: false, dataSetReady: true, ringIndicator: false}; }
  }
  box.port = new FakePort();
  box.unplug = () => {
    box.plugged = false;
    const port = box.port;
    try { if (port.ctl) port.ctl.error(new DOMException("The device has been lost.", "NetworkError")); } catch (e) {}
    for (const f of box.listeners) if (f.type === "disconnect") f.cb({type: "disconnect", target: port});
  };
  box.plug = () => {
    box.port = new FakePort();  // the browser makes a new port object for the device
    box.plugged = true;
    for (const f of box.listeners) if (f.type === "connect") f.cb({type: "connect", target: box.port});
  };
  const serial = {
    async getPorts() { return box.plugged && box.granted ? [box.port] : []; },
    async requestPort() {
      box.requested++;
      box.granted = true;
      return box.port;
    },
    addEventListener(type, cb) { box.listeners.push({type, cb}); },
    removeEventListener() {},
  };
  Object.defineProperty(navigator, "serial", {value: serial, configurable: true});
  if (options.date) {
    const start = options.date, t0 = performance.now(), RealDate = Date;
    class FixedDate extends RealDate {
      constructor(...a) { if (a.length === 0) super(start + performance.now() - t0); else super(...a); }
      static now() { return start + performance.now() - t0; }
    }
    window.Date = FixedDate;
  }
})();
