// Injected into every page: where a page embeds a SWF with <embed> or <object>, load Ruffle to
// play it in place. Pages without Flash never load Ruffle.
(() => {
  "use strict";
  const RUFFLE = "zelmora-ruffle://ruffle/";
  if (window.__zelmoraFlash || location.protocol === "zelmora-flash:" ||
      location.protocol === "zelmora-ruffle:") {
    return;
  }
  window.__zelmoraFlash = true;
  const localPage = location.protocol === "file:";

  // Ruffle cannot fetch file://, so a local page's movies come through our local scheme.
  function internal(value) {
    if (!value) return null;
    let url;
    try {
      url = new URL(value, document.baseURI);
    } catch (e) {
      return null;
    }
    return url.protocol === "file:" ? "zelmora-flash://local/file" + url.pathname : null;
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

  let loaded = false;
  function loadRuffle() {
    if (loaded) return;
    loaded = true;
    hideSimd();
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
    }, window.RufflePlayer.config || {});
    const script = document.createElement("script");
    script.src = RUFFLE + "ruffle.js";
    (document.head || document.documentElement).append(script);
    watchFaults();
  }

  // The engine's WebAssembly breaks now and then inside Ruffle (see player.js); what is left says
  // so on the console on every tick. Which movie broke is hidden from the page, so each movie of
  // the page is put back once as the page had it, and Ruffle starts it afresh.
  function watchFaults() {
    let restarted = false;
    for (const level of ["log", "error"]) {
      const original = console[level];
      console[level] = function (...args) {
        if (!restarted && args.some((a) => typeof a === "string" &&
                                            /Unable to lock Ruffle core|panicked at/.test(a))) {
          restarted = true;
          setTimeout(restartMovies, 0);
        }
        return original.apply(this, args);
      };
    }
  }

  function restartMovies() {
    for (const player of document.querySelectorAll("ruffle-embed, ruffle-object")) {
      const element = document.createElement(player.localName === "ruffle-embed" ? "embed" : "object");
      for (const attribute of player.attributes) element.setAttribute(attribute.name, attribute.value);
      for (const param of player.querySelectorAll(":scope > param")) element.append(param.cloneNode());
      if (localPage) rewrite(element);
      player.replaceWith(element);
    }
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
