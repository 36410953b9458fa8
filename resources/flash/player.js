// The movie alone, filling the view: the player page for one SWF named by ?swf=.
"use strict";

(() => {
  const params = new URLSearchParams(location.search);
  const swf = params.get("swf") || "";
  // Ruffle comes in two builds. The one with WebAssembly extensions starts slower in this
  // engine, and a web process that has run one build breaks running the other, so every page
  // here (embed.js too) takes the plain one. The engine still breaks now and then inside
  // Ruffle: a failed start comes back once.
  hideSimd();

  function hideSimd() {
    // The probe Ruffle runs to choose its build; failing it picks the plain one.
    const probe = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
                   0, 65, 0, 253, 15, 253, 98, 11];
    const validate = WebAssembly.validate.bind(WebAssembly);
    WebAssembly.validate = (bytes) => {
      const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      if (b.length === probe.length && probe.every((v, i) => b[i] === v)) return false;
      return validate(bytes);
    };
  }

  let retrying = false;
  function retryOnce() {
    if (params.has("retried")) return false;
    if (retrying) return true;
    retrying = true;
    params.set("retried", "1");
    location.replace(location.pathname + "?" + params.toString());
    return true;
  }

  // Ruffle cannot fetch file:// and most servers send no CORS headers, so the movie comes
  // through our own scheme: local files from the local player, http(s) through the web player.
  function internalUrl(address) {
    const url = new URL(address);
    if (url.protocol === "file:") return "zelmora-flash://local/file" + url.pathname;
    return "zelmora-ruffle://web/get/" + url.protocol.slice(0, -1) + "/" + url.host +
        url.pathname + url.search;
  }

  function readable(address) {
    try {
      return decodeURI(address);
    } catch (e) {
      return address;
    }
  }

  function showError(reason) {
    document.body.textContent = "";
    const main = document.createElement("main");
    main.id = "zelmora-flash-error";
    const title = document.createElement("h1");
    title.textContent = "无法播放这个 Flash 动画";
    const why = document.createElement("p");
    why.textContent = reason;
    const where = document.createElement("p");
    where.textContent = readable(swf);
    main.append(title, why, where);
    document.body.append(main);
    document.title = "无法播放 Flash 动画";
  }

  let url;
  try {
    url = internalUrl(swf);
  } catch (e) {
    showError("这不是一个 Flash 动画的地址。");
    return;
  }
  if (!window.RufflePlayer || !window.RufflePlayer.newest) {
    showError("播放器的文件不全。");
    return;
  }

  const player = window.RufflePlayer.newest().createPlayer();

  // Ruffle passes keys to the movie only after a focus event reaches it; the page may already
  // hold focus from before the movie was there, so move it away and back.
  function takeFocus() {
    const inner = player.shadowRoot && player.shadowRoot.activeElement;
    if (inner) inner.blur();
    player.focus();
  }
  player.id = "player";
  document.body.append(player);

  // Ruffle shows a panic screen of its own with links to its bug tracker; ours says what failed.
  const watch = new MutationObserver(() => {
    if (player.shadowRoot && player.shadowRoot.getElementById("panic")) {
      watch.disconnect();
      const body = player.shadowRoot.getElementById("panic-body");
      const text = body ? [...body.querySelectorAll("p")].map((p) => p.textContent.trim())
                              .filter(Boolean).join(" ") || body.textContent.trim() : "";
      failed(text);
    }
  });

  // A movie that is not there is said so plainly; Ruffle's own text would blame the page.
  async function failed(reason) {
    let status = 0;
    try {
      status = (await fetch(url, {method: "HEAD", cache: "no-store"})).status;
    } catch (e) {
      status = -1;
    }
    if (status < 0 || status >= 400) {
      showError(status > 0 ? `找不到这个文件（HTTP ${status}）。` : "无法下载这个文件。");
    } else if (!retryOnce()) {
      showError(reason || "Ruffle 无法播放这个文件。");
    }
  }
  // The engine's WebAssembly sometimes breaks inside Ruffle without its panic screen: that
  // counts as a failed start too, instead of a black screen for good. Ruffle's scripts come
  // from another origin, so what broke is hidden from this page (the error is null).
  let running = false;
  player.addEventListener("loadeddata", () => { running = true; });
  function engineFault(error) {
    const broken = error instanceof WebAssembly.RuntimeError || error instanceof RangeError ||
        (error == null && !running);
    if (!broken) return;
    watch.disconnect();
    failed(error ? String(error.message || error) : "Ruffle 没有启动。");
  }
  window.addEventListener("error", (event) => engineFault(event.error));
  window.addEventListener("unhandledrejection", (event) => engineFault(event.reason));

  if (player.shadowRoot) {
    watch.observe(player.shadowRoot, {childList: true, subtree: true});
  }

  player.addEventListener("loadedmetadata", () => {
    const metadata = player.ruffle().metadata;
    // A header Ruffle could not read leaves an empty stage and no error of its own.
    if (!metadata || !(metadata.width > 0) || !(metadata.height > 0)) {
      showError("这个文件不是有效的 Flash 动画。");
      return;
    }
    document.title = readable(swf.split("/").pop() || "Flash");
  });
  // Ruffle listens for focus only once the movie is running, after this event has fired.
  player.addEventListener("loadeddata", () => setTimeout(takeFocus, 0));

  // Back or forward to a page kept in memory would show Ruffle's "restored" notice; start
  // the movie afresh instead, as a plug-in did.
  window.addEventListener("pageshow", (event) => {
    if (event.persisted) location.reload();
  });

  const base = url.slice(0, url.lastIndexOf("/") + 1);
  player.ruffle().load({
    url,
    base,
    publicPath: "zelmora-ruffle://ruffle/",
    autoplay: "on",
    unmuteOverlay: "hidden",
    splashScreen: false,
    letterbox: "on",
    scale: "showAll",
    forceScale: true,
    backgroundColor: null,
    allowFullscreen: true,
    contextMenu: "rightClickOnly",
    showSwfDownload: false,
    warnOnUnsupportedContent: false,
    logLevel: "error",
    // Ruffle's own WebGL renderer: the wgpu one fails now and then in this engine's
    // WebAssembly while it checks its shaders.
    preferredRenderer: "webgl",
  }).catch((e) => failed(String(e && e.message || e)));
})();
