// The worker that keeps the page's folder in the browser's private storage (web_files.js
// sends it every change in order). Each file written is held by a sync access handle, and
// every write is flushed before the next change is taken: what the program wrote is on the
// disk when the next line comes, also if the browser is killed. A handle is given back when
// the program closes its file.
let root = null;
const handles = new Map();  // path -> FileSystemSyncAccessHandle
let chain = Promise.resolve();

function parts(path) {
  const p = path.split("/").filter((x) => x && x !== ".");
  return {folders: p.slice(0, -1), name: p[p.length - 1]};
}
async function folder(names, create) {
  let d = root;
  for (const n of names) d = await d.getDirectoryHandle(n, {create});
  return d;
}
async function handle(path) {
  let h = handles.get(path);
  if (!h) {
    const {folders, name} = parts(path);
    const file = await (await folder(folders, true)).getFileHandle(name, {create: true});
    h = await file.createSyncAccessHandle();
    handles.set(path, h);
  }
  return h;
}
function letGo(path) {
  const h = handles.get(path);
  if (h) {
    h.flush();
    h.close();
    handles.delete(path);
  }
}
async function load(d, prefix, out) {
  for await (const [name, entry] of d.entries()) {
    const path = prefix + name;
    if (entry.kind === "directory") {
      out.push([path, null]);
      await load(entry, path + "/", out);
    } else {
      out.push([path, new Uint8Array(await (await entry.getFile()).arrayBuffer())]);
    }
  }
  return out;
}

const ops = {
  async load() {
    if (!navigator.storage || !navigator.storage.getDirectory) throw new Error("no private storage in this browser");
    root = await navigator.storage.getDirectory();
    postMessage({loaded: await load(root, "", [])});
  },
  async write(m) {
    const h = await handle(m.path);
    h.write(m.data, {at: m.at});
    h.flush();
  },
  async truncate(m) {
    const h = await handle(m.path);
    h.truncate(m.size);
    h.flush();
  },
  async create(m) { await handle(m.path); },
  async close(m) { letGo(m.path); },
  async unlink(m) {
    letGo(m.path);
    const {folders, name} = parts(m.path);
    await (await folder(folders, false)).removeEntry(name);
  },
  async rename(m) {
    letGo(m.path);
    letGo(m.to);
    const from = parts(m.path), to = parts(m.to);
    const target = await folder(to.folders, true);
    const file = await (await folder(from.folders, false)).getFileHandle(from.name);
    if (file.move) {
      await file.move(target, to.name);
    } else {
      const data = new Uint8Array(await (await file.getFile()).arrayBuffer());
      const h = await handle(m.to);
      h.truncate(0);
      h.write(data, {at: 0});
      h.flush();
      letGo(m.to);
      await (await folder(from.folders, false)).removeEntry(from.name);
    }
  },
  async mkdir(m) { await folder(parts(m.path + "/x").folders, true); },
  async rmdir(m) {
    const {folders, name} = parts(m.path);
    await (await folder(folders, false)).removeEntry(name);
  },
  async settle(m) { postMessage({done: m.id}); },
};

onmessage = (e) => {
  const m = e.data;
  chain = chain.then(() => ops[m.op](m)).catch((err) => {
    if (m.op === "load") postMessage({failed: String(err && err.message || err)});
    else postMessage({error: `${m.op} ${m.path || ""}: ${err && err.message || err}`});
  });
};
