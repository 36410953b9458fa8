// Injected into every page: where a page embeds a SWF with <embed> or <object>, load Ruffle to
// play it in place. Pages without Flash never load Ruffle.
(() => {
  "use strict";
  const RUFFLE = "zelmora-ruffle://ruffle/";
  if (window.__zelmoraFlash || location.protocol === "zelmora-ruffle:") return;
  // Escape closes Ruffle's right-click menu, as it closes any menu (the program's own menu closes
  // it too: see the web view). On the player page too, where this script goes no further.
  function closeRuffleMenus() {
    let closed = false;
    for (const player of document.querySelectorAll("ruffle-player, ruffle-embed, ruffle-object")) {
      const menu = player.shadowRoot && player.shadowRoot.getElementById("context-menu-overlay");
      if (menu && !menu.classList.contains("hidden")) {
        menu.classList.add("hidden");
        closed = true;
      }
    }
    return closed;
  }
  window.addEventListener("keydown", (event) => {
    // The key was the menu's: the movie and the program do not see it.
    if (event.key === "Escape" && closeRuffleMenus()) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }, true);
  if (location.protocol === "zelmora-flash:") return;
  window.__zelmoraFlash = true;
  const localPage = location.protocol === "file:";

  // Ruffle cannot fetch file://, so a local page's movies come through our local scheme. A name
  // made on Windows (D:\课程\1.swf, d:/课程/1.swf) is read by the URL parser as a scheme of one
  // letter: the program maps the drive, as for file:///D:/.
  function internal(value) {
    if (!value) return null;
    let url;
    try {
      url = new URL(value, document.baseURI);
    } catch (e) {
      return null;
    }
    if (url.protocol === "file:") return "zelmora-flash://local/file" + url.pathname;
    if (!/^[a-z]:$/i.test(url.protocol)) return null;
    const path = url.pathname.replace(/\\/g, "/");
    return "zelmora-flash://local/file/" + url.protocol.toUpperCase() +
        (path.startsWith("/") ? path : "/" + path);
  }

  // The movies a movie of a local page loads (loadMovie, Loader) by a local name go the same way
  // (a page is served movies only, so nothing else is sent there); the answer carries the
  // address the movie asked for, so its own relative names hold.
  function fetchThroughOurScheme() {
    const before = window.fetch;
    window.fetch = function (input, init) {
      const asked = input instanceof Request ? input.url : String(input);
      const inner = /\.swf$/i.test(asked.split(/[?#]/)[0]) ? internal(asked) : null;
      if (!inner) return before.call(this, input, init);
      return before.call(window, new Request(inner, input instanceof Request ? input : init))
          .then((response) => {
            Object.defineProperty(response, "url", {value: asked});
            return response;
          });
    };
  }

  function rewrite(element) {
    const tag = element.localName;
    const attributes = tag === "embed" ? ["src"] : tag === "object" ? ["data"] : [];
    for (const name of attributes) {
      const mapped = internal(element.getAttribute(name));
      if (mapped) element.setAttribute(name, mapped);
    }
    if (tag === "object") {
      for (const param of element.querySelectorAll("param")) {
        const name = (param.getAttribute("name") || "").toLowerCase();
        if (name === "movie" || name === "src") {
          const mapped = internal(param.getAttribute("value"));
          if (mapped) param.setAttribute("value", mapped);
        }
      }
    }
  }

  // The plain build of Ruffle, as in the player page: a web process that has run one build
  // breaks running the other. Only the probe Ruffle runs to choose is answered differently.
  function hideSimd() {
    const probe = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8,
                   0, 65, 0, 253, 15, 253, 98, 11];
    const validate = WebAssembly.validate.bind(WebAssembly);
    WebAssembly.validate = (bytes) => {
      const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      if (b.length === probe.length && probe.every((v, i) => b[i] === v)) return false;
      return validate(bytes);
    };
  }

  const QUALITY = "@ZELMORA_EMBED_QUALITY@";

  let loaded = false;
  function loadRuffle() {
    if (loaded) return;
    loaded = true;
    hideSimd();
    if (localPage) fetchThroughOurScheme();
    window.RufflePlayer = window.RufflePlayer || {};
    // Pages keep the engine's rule on sound: it starts with the first click on the movie.
    // Ruffle's overlay asking for that click would hide the movie until then.
    window.RufflePlayer.config = Object.assign({
      publicPath: RUFFLE,
      autoplay: "on",
      unmuteOverlay: "hidden",
      splashScreen: false,
      warnOnUnsupportedContent: false,
      showSwfDownload: false,
      logLevel: "error",
      // The renderer of the player page (see player.js): only the wgpu one draws every blend
      // mode and filter; Ruffle falls back on its own when it cannot start.
      preferredRenderer: "wgpu-webgl",
      // And its quality under software GL (the program fills it in): a page's own config, or a
      // movie's quality parameter, still has its way.
      ...(/^[a-z]+$/.test(QUALITY) ? {quality: QUALITY} : {}),
    }, window.RufflePlayer.config || {});
    const script = document.createElement("script");
    script.src = RUFFLE + "ruffle.js";
    (document.head || document.documentElement).append(script);
    watchFaults();
  }

  // The engine's WebAssembly breaks now and then inside Ruffle (see player.js): a start stops
  // with Ruffle's panic screen, or never gets going and leaves the box empty; a running movie
  // stands still, and what is left says so on the console on every tick. All the page's movies
  // share one instance of Ruffle's module, which a fault can leave broken for every later start,
  // so a fault loads the page again, as the player page starts again: at most RELOADS times in a
  // row for one address, counted for the tab's session, until its movies run. Where the count
  // cannot be kept, the movies are put back in the page once instead.
  const RELOADS = 2;
  // A start with nothing to show this long after its player was made, the movie not still
  // downloading, did not get going.
  const START_LIMIT_MS = 8000;
  const COUNT = "zelmora-flash-reloads " + location.href;

  let recovering = false;
  function fault(why) {
    if (recovering) return;
    recovering = true;
    let reloads = null;
    try {
      reloads = Number(sessionStorage.getItem(COUNT)) || 0;
      if (reloads < RELOADS) sessionStorage.setItem(COUNT, String(reloads + 1));
    } catch (e) {
      reloads = null;
    }
    if (reloads === null) {
      for (const player of players()) restartMovie(player);
    } else if (reloads < RELOADS) {
      console.warn(`zelmora: a movie broke (${why}); loading the page again`);
      location.reload();
    }
  }

  // Every movie of the page runs: the next fault has its reloads again.
  function running() {
    if (players().some((p) => p.readyState !== 2)) return;
    try {
      sessionStorage.removeItem(COUNT);
    } catch (e) {
      // nothing kept
    }
  }

  function watchFaults() {
    for (const level of ["log", "error"]) {
      const original = console[level];
      console[level] = function (...args) {
        if (args.some((a) => typeof a === "string" &&
                             /Unable to lock Ruffle core|panicked at/.test(a))) {
          setTimeout(() => fault("a stopped core"), 0);
        }
        return original.apply(this, args);
      };
    }
    // Each player Ruffle makes is watched until its movie runs.
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType !== Node.ELEMENT_NODE) continue;
          if (isPlayer(node)) watchStart(node);
          if (node.querySelectorAll) for (const p of node.querySelectorAll(PLAYERS)) watchStart(p);
        }
      }
    }).observe(document, {childList: true, subtree: true});
    for (const player of players()) watchStart(player);

    // Back or forward to a page the engine kept in memory: Ruffle would cover each movie with
    // its notice that the content was restored from a previous session. The movies start
    // afresh instead, as the plug-in's did.
    window.addEventListener("pageshow", (event) => {
      if (!event.persisted) return;
      recovering = false;
      for (const player of players()) restartMovie(player);
    });
  }

  const PLAYERS = "ruffle-embed, ruffle-object";
  const isPlayer = (node) => node.localName === "ruffle-embed" || node.localName === "ruffle-object";
  const players = () => [...document.querySelectorAll(PLAYERS)];
  const watched = new WeakSet();

  function watchStart(player) {
    if (watched.has(player)) return;
    watched.add(player);
    let started = false;
    player.addEventListener("loadeddata", () => {
      started = true;
      running();
    });
    // Ruffle's panic screen, at the start or later while the movie plays.
    const panicked = () => player.shadowRoot && player.shadowRoot.getElementById("panic");
    const watch = new MutationObserver(() => {
      if (!panicked()) return;
      watch.disconnect();
      fault("Ruffle's panic screen");
    });
    if (player.shadowRoot) watch.observe(player.shadowRoot, {childList: true, subtree: true});
    const since = performance.now();
    const check = () => {
      if (!player.isConnected) return watch.disconnect();
      if (started || panicked()) return;
      // Still reading the movie (Ruffle's Loading): a slow server is no broken start.
      if (player.readyState === 1 || performance.now() - since < START_LIMIT_MS) {
        setTimeout(check, 1000);
        return;
      }
      watch.disconnect();
      fault("a start that did not get going");
    };
    setTimeout(check, 1000);
  }

  // Replaces a player with the element the page had, which Ruffle then plays anew.
  function restartMovie(player) {
    if (!player.isConnected) return;
    const element = document.createElement(player.localName === "ruffle-embed" ? "embed" : "object");
    for (const attribute of player.attributes) element.setAttribute(attribute.name, attribute.value);
    for (const param of player.querySelectorAll(":scope > param")) element.append(param.cloneNode());
    if (localPage) rewrite(element);
    player.replaceWith(element);
  }

  function scan(root) {
    const found = root.querySelectorAll ? root.querySelectorAll("embed, object") : [];
    const self = root.localName === "embed" || root.localName === "object" ? [root] : [];
    for (const element of [...self, ...found]) {
      if (localPage) rewrite(element);
      loadRuffle();
    }
    // Ruffle watches remote pages itself; local pages need every new movie mapped.
    if (loaded && !localPage) observer.disconnect();
  }

  // Runs before the page's own elements exist: watch them being parsed and added later.
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (node.nodeType === Node.ELEMENT_NODE) scan(node);
      }
    }
  });
  observer.observe(document, {childList: true, subtree: true});
  document.addEventListener("DOMContentLoaded", () => scan(document));
})();
