// The page's files (put before the program's own script). The program works on emscripten's
// file system in memory, in the folder /momiro, with the POSIX file code of the desktop; every
// change there is also sent, in order, to a worker (momiro-storage.js) that keeps the folder
// in the browser's private storage (the origin private file system) through sync access
// handles, each write flushed as it comes: a log line is on the disk before the next one is
// written. Before the program starts, the folder is read back from that storage, so a
// recording cut off by a crash of the tab or the browser is there to be recovered.
Module.momiroFiles = (() => {
  const Root = "/momiro";
  let worker = null, kept = false, loadWait = null;
  const f = {
    Root,
    kept: () => kept,  // the folder is kept in the browser's storage
    why: "",           // why not
    post(op) { if (worker) worker.postMessage(op); },
    // The folder's files from the storage: [path, bytes] pairs.
    load() {
      return new Promise((resolve, reject) => {
        try {
          worker = new Worker(Module.locateFile ? Module.locateFile("momiro-storage.js", "") : "momiro-storage.js");
        } catch (e) {
          reject(e);
          return;
        }
        worker.onerror = (e) => { e.preventDefault(); reject(new Error(e.message || "the storage worker did not start")); };
        worker.onmessage = (e) => {
          const m = e.data;
          if (m.loaded) resolve(m.loaded);
          else if (m.failed) reject(new Error(m.failed));
          else if (m.error && f.onError) f.onError(m.error);
          else if (m.done && loadWait) loadWait(m.done);
        };
        worker.postMessage({op: "load"});
      });
    },
    // Resolves when the worker has done every change sent so far.
    settled() {
      if (!worker) return Promise.resolve();
      return new Promise((resolve) => {
        const id = Math.random();
        loadWait = (done) => { if (done === id) { loadWait = null; resolve(); } };
        worker.postMessage({op: "settle", id});
      });
    },
  };
  function relative(path) {
    if (path.startsWith(Root + "/")) return path.slice(Root.length + 1);
    return null;
  }
  function absolute(path) {
    return PATH.normalize(path.startsWith("/") ? path : FS.cwd() + "/" + path);
  }
  // Every change of the folder goes to the worker too.
  function mirror() {
    const write = FS.write, truncate = FS.truncate, unlink = FS.unlink, rename = FS.rename;
    const mkdir = FS.mkdir, rmdir = FS.rmdir, mknod = FS.mknod, close = FS.close;
    FS.write = function (stream, buffer, offset, length, position) {
      const n = write.apply(FS, arguments);
      const path = stream.path && relative(stream.path);
      if (path !== null && n > 0) {
        const at = typeof position !== "undefined" ? position : stream.position - n;
        f.post({op: "write", path, at, data: buffer.slice(offset, offset + n)});
      }
      return n;
    };
    FS.truncate = function (target, size) {
      const r = truncate.apply(FS, arguments);
      const path = relative(typeof target === "string" ? absolute(target) : FS.getPath(target));
      if (path !== null) f.post({op: "truncate", path, size});
      return r;
    };
    FS.mknod = function (path, mode) {
      const r = mknod.apply(FS, arguments);
      const rel = relative(absolute(path));
      if (rel !== null && FS.isFile(mode)) f.post({op: "create", path: rel});
      return r;
    };
    FS.unlink = function (path) {
      const r = unlink.apply(FS, arguments);
      const rel = relative(absolute(path));
      if (rel !== null) f.post({op: "unlink", path: rel});
      return r;
    };
    FS.rename = function (from, to) {
      const r = rename.apply(FS, arguments);
      const a = relative(absolute(from)), b = relative(absolute(to));
      if (a !== null && b !== null) f.post({op: "rename", path: a, to: b});
      return r;
    };
    FS.mkdir = function (path) {
      const r = mkdir.apply(FS, arguments);
      const rel = relative(absolute(path));
      if (rel !== null) f.post({op: "mkdir", path: rel});
      return r;
    };
    FS.rmdir = function (path) {
      const r = rmdir.apply(FS, arguments);
      const rel = relative(absolute(path));
      if (rel !== null) f.post({op: "rmdir", path: rel});
      return r;
    };
    FS.close = function (stream) {
      const path = stream.path && relative(stream.path);
      const written = (stream.flags & 3) !== 0;
      const r = close.apply(FS, arguments);
      if (path !== null && written) {
        f.post({op: "close", path});
        if (f.onClosed) f.onClosed(path);
      }
      return r;
    };
  }
  // Before main: the folder made, made current and filled from the storage.
  function preRun() {
    if (typeof window === "undefined") return;  // node: the real file system (NODERAWFS)
    FS.mkdir(Root);
    FS.chdir(Root);
    addRunDependency("momiro-files");
    f.load().then((files) => {
      for (const entry of files) {
        const path = entry[0], data = entry[1];  // (the build's optimiser takes no pattern here)
        const full = Root + "/" + path;
        if (data === null) FS.mkdirTree(full);
        else {
          FS.mkdirTree(PATH.dirname(full));
          FS.writeFile(full, data);
        }
      }
      kept = true;
    }).catch((e) => {
      worker = null;
      f.why = String(e && e.message || e);
    }).finally(() => {
      mirror();
      removeRunDependency("momiro-files");
    });
  }
  Module.preRun = [].concat(Module.preRun || [], [preRun]);
  return f;
})();
