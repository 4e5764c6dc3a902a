// The page around the program (index.html): what the browser asks of a page and the desktop
// gets from its system. The command line from the address (?demo, ?demo=cooling, ?open=FILE),
// the browser's port chooser at the first click, the screen kept on while recording, the
// recordings kept in the browser's storage to download or delete, files picked or dropped,
// F12's pictures downloaded, and one page of the program at a time.
"use strict";
const momiroQuery = new URLSearchParams(location.search);

function momiroArguments() {
  const args = [];
  if (momiroQuery.has("demo")) args.push(momiroQuery.get("demo") ? "--demo=" + momiroQuery.get("demo") : "--demo");
  if (momiroQuery.get("open")) args.push("--open", momiroQuery.get("open"));
  return args;
}

var Module = {
  arguments: momiroArguments(),
  canvas: document.getElementById("screen"),
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  preRun: [() => {
    // One page of the program at a time: two would write into the same logs.
    if (!navigator.locks) return;
    addRunDependency("momiro-one-page");
    navigator.locks.request("momiro", {ifAvailable: true}, (lock) => {
      if (!lock) {
        momiroPage.note("このプログラムはほかのタブですでに開いています。そのタブを使ってください。", true);
        return;  // the program does not start here
      }
      removeRunDependency("momiro-one-page");
      return new Promise(() => {});  // held while the page lives
    });
  }],
  onRuntimeInitialized: () => momiroPage.started(),
  // Chromium reads no file of a folder opened as file:// for the page (the program's wasm
  // included), unless it was started with --allow-file-access-from-files.
  onAbort: (what) => momiroPage.cannotLoad(what),
};
window.addEventListener("unhandledrejection", (e) => momiroPage.cannotLoad(e.reason));
// A failure of a file:// page's scripts is not told to the page (its errors are muted): a
// program not started within seconds there has failed.
if (location.protocol === "file:") setTimeout(() => momiroPage.cannotLoad("file://"), 4000);

const momiroPage = (() => {
  const $ = (id) => document.getElementById(id);
  const SettingsFiles = ["KIATU.TXT", "EKION.CSV", "KION.CSV", "KIATU1.CSV", "KIATU2.CSV"];
  let recording = false, wakeLock = null, firstFrameMs = -1;
  const page = {
    note(text, keep) {
      const n = $("note");
      n.textContent = text;
      n.hidden = false;
      if (!keep) setTimeout(() => { if (n.textContent === text) n.hidden = true; }, 15000);
    },
    showFatal(line) { page.note(line, true); },
    cannotLoad(what) {
      if (page.running) return;
      page.note(location.protocol === "file:"
        ? "フォルダから直接 (file://) は開けません。ウェブサーバーか localhost から開いてください (使い方を見てください)。"
        : "プログラムを読み込めませんでした: " + what, true);
    },
    // The screen stays on while recording (keepAwake(true) from the program's Start).
    keepAwake(on) {
      recording = on;
      if (!("wakeLock" in navigator)) return false;
      if (on) requestWakeLock();
      else if (wakeLock) { wakeLock.release().catch(() => {}); wakeLock = null; }
      return true;
    },
    firstFrameMs: () => firstFrameMs,
    started() {
      page.running = true;
      // The first frame on the canvas, in ms since the page began to load (the benchmark's).
      Module.momiroCanvas.onFrame = () => {
        if (firstFrameMs < 0) firstFrameMs = performance.now();
        Module.momiroCanvas.onFrame = null;
      };
      const files = Module.momiroFiles;
      if (!files.kept()) {
        page.note("記録をこのブラウザに保存できません (" + files.why + ")。記録はタブを閉じると消えます。" +
                  (location.protocol === "file:" ? " ウェブサーバーか localhost から開いてください。" : ""), true);
      } else if (navigator.storage && navigator.storage.persist) {
        navigator.storage.persist().then((granted) => {
          page.persisted = granted;
          if (!granted) page.note("ブラウザが記録の保存を約束しませんでした。空き容量が少なくなると、" +
                                  "保存した記録が消されることがあります。記録はこまめにダウンロードしてください。", true);
        });
      }
      files.onClosed = (path) => {
        if (/\.png$/i.test(path)) download(path);  // F12's picture
        listRecordings();
      };
      files.onError = (why) => page.note("記録の保存に失敗しました: " + why, true);
      listRecordings();
    },
  };
  function requestWakeLock() {
    if (!recording || document.visibilityState !== "visible") return;
    navigator.wakeLock.request("screen").then((lock) => { wakeLock = lock; }).catch(() => {});
  }
  document.addEventListener("visibilitychange", requestWakeLock);
  // A tab closed while recording: the browser asks first (the log is kept all the same).
  window.addEventListener("beforeunload", (e) => {
    if (recording) { e.preventDefault(); e.returnValue = ""; }
  });

  // The browser's chooser, at the first click or key where no port was granted yet: it must
  // open inside the user's own event, so it is asked for there at once.
  if (!momiroQuery.has("demo") && !navigator.serial)
    page.note("このブラウザは Web Serial を使えません。Chrome か Edge で開いてください (デモはメニューから)。", true);
  let asked = false, portsGranted = false;
  if (navigator.serial) navigator.serial.getPorts().then((p) => { portsGranted = p.length > 0; });
  window.addEventListener("pointerdown", requestNow, true);
  window.addEventListener("keydown", requestNow, true);
  function requestNow(e) {
    if (asked || momiroQuery.has("demo") || !navigator.serial || portsGranted) return;
    if (e.target && e.target.closest && e.target.closest("#panel, #menu")) return;
    asked = true;
    navigator.serial.requestPort().then(() => { portsGranted = true; }).catch(() => {
      asked = false;
      page.note("ポートが選ばれませんでした。もう一度クリックすると選べます。");
    });
  }

  // The recordings kept, to download or delete.
  function logFolder() { return Module.momiroFiles.Root + "/kiroku"; }
  function download(path) {
    const full = path.startsWith("/") ? path : Module.momiroFiles.Root + "/" + path;
    const data = FS.readFile(full);
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([data], {type: /\.png$/i.test(full) ? "image/png" : "text/csv"}));
    a.download = full.split("/").pop();
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }
  function listRecordings() {
    const list = $("recordings");
    list.textContent = "";
    let names = [];
    try { names = FS.readdir(logFolder()).filter((n) => /\.(csv|png)$/i.test(n)).sort(); } catch (e) {}
    if (names.length === 0) list.textContent = "まだありません";
    for (const name of names) {
      const li = document.createElement("li");
      const get = document.createElement("button");
      get.textContent = "ダウンロード";
      get.onclick = () => download(logFolder() + "/" + name);
      const del = document.createElement("button");
      del.textContent = "削除";
      del.onclick = () => {
        if (!confirm(name + " をこのブラウザから削除します。よろしいですか？")) return;
        try { FS.unlink(logFolder() + "/" + name); } catch (e) {}
        listRecordings();
      };
      li.append(name + " ", get, " ", del);
      list.appendChild(li);
    }
    const kept = SettingsFiles.filter((n) => { try { FS.stat(Module.momiroFiles.Root + "/" + n); return true; } catch (e) { return false; } });
    $("settings-files").textContent = kept.length ? "保存している設定: " + kept.join(", ") : "";
  }

  // Files picked or dropped: KIATU.TXT and the tables are kept for the next start, a CSV
  // opens as a recording (the page starts again with it, as the desktop opens a file
  // dropped on the program).
  async function takeFiles(files) {
    let settings = [], open = null;
    for (const file of files) {
      const data = new Uint8Array(await file.arrayBuffer());
      const upper = file.name.toUpperCase();
      if (SettingsFiles.includes(upper)) {
        FS.writeFile(Module.momiroFiles.Root + "/" + upper, data);
        settings.push(upper);
      } else if (/\.CSV$/.test(upper)) {
        try { FS.mkdir(Module.momiroFiles.Root + "/opened"); } catch (e) {}
        const name = file.name.replace(/[^\w.\-]/g, "_");
        FS.writeFile(Module.momiroFiles.Root + "/opened/" + name, data);
        open = "opened/" + name;
      } else {
        page.note(file.name + ": KIATU.TXT・校正表 (EKION.CSV など)・記録の CSV のどれでもありません。");
      }
    }
    listRecordings();
    if (open || settings.length) {
      await Module.momiroFiles.settled();
      const what = open ? open.slice(7) + " を開きます" : settings.join(", ") + " を保存しました。使うにはページを開き直します";
      if (recording && !confirm(what + "。記録中の測定は止まります (記録は残ります)。よろしいですか？")) return;
      if (!open && !recording && !confirm(what + "。よろしいですか？")) return;
      recording = false;
      location.search = open ? "?open=" + encodeURIComponent(open) : location.search;
      if (!open) location.reload();
    }
  }
  $("pick").addEventListener("change", (e) => takeFiles([...e.target.files]));
  let dragDepth = 0;
  window.addEventListener("dragenter", (e) => { e.preventDefault(); dragDepth++; $("drop").hidden = false; });
  window.addEventListener("dragleave", () => { if (--dragDepth <= 0) { dragDepth = 0; $("drop").hidden = true; } });
  window.addEventListener("dragover", (e) => e.preventDefault());
  window.addEventListener("drop", (e) => {
    e.preventDefault();
    dragDepth = 0;
    $("drop").hidden = true;
    takeFiles([...e.dataTransfer.files]);
  });
  $("note").addEventListener("click", () => { $("note").hidden = true; });
  $("menu").addEventListener("click", () => { $("panel").hidden = !$("panel").hidden; listRecordings(); });
  $("full").addEventListener("click", () => Module.momiroCanvas.toggleFullscreen());
  return page;
})();
Module.momiroPage = momiroPage;
