// The movie alone, filling the view: the player page for one SWF named by ?swf=.
"use strict";

(() => {
  // Where a start's time goes, in ms since the page was asked for, for the debug log.
  const marks = {script: performance.now()};
  const params = new URLSearchParams(location.search);
  const swf = params.get("swf") || "";
  // Set by the program when it serves the page: a local movie that keeps to its files opens no
  // address and talks to no page script, on top of what the page's policy stops.
  const sandboxTag = document.querySelector('meta[name="zelmora-sandbox"]');
  const keptToFiles = !!sandboxTag && sandboxTag.content === "local-with-filesystem";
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

  // Set once Ruffle has its module in hand and makes its instance of it (see start()).
  let instantiating = () => {};

  // Ruffle's 14 MB WebAssembly module is the longest wait of a start: Ruffle asks for it only
  // once ruffle.js and its core script have run, and the engine hands a custom scheme's
  // answers over 8 KB at a time. So this script, at the top of the page, fetches the gzip copy
  // (a third of the size) and compiles it while the rest loads; Ruffle's own request for the
  // module is answered with an empty stand-in, and its instantiation takes the compiled module.
  // Should that fail, Ruffle's request goes out as it was.
  const early = compileEarly();
  if (early) answerRuffleWith(early);
  else watchInstantiation();

  function watchInstantiation() {
    const original = WebAssembly.instantiateStreaming;
    if (typeof original !== "function") return;
    WebAssembly.instantiateStreaming = (source, imports) => {
      instantiating();
      return original.call(WebAssembly, source, imports);
    };
  }

  function compileEarly() {
    const tag = document.querySelector('meta[name="zelmora-ruffle-module"]');
    if (!tag || typeof DecompressionStream !== "function" ||
        typeof WebAssembly.compileStreaming !== "function") {
      return null;
    }
    const url = new URL(tag.content).href;
    const compiled = fetch(url + ".gz").then((response) => {
      if (!response.ok || !response.body) throw new Error(`HTTP ${response.status}`);
      const body = response.body.pipeThrough(new DecompressionStream("gzip"));
      return WebAssembly.compileStreaming(
          new Response(body, {headers: {"Content-Type": "application/wasm"}}));
    }).then((module) => {
      marks.compiled = performance.now();
      return module;
    }, (error) => {
      note(`flash: Ruffle's module was not compiled ahead (${error}); Ruffle fetches it itself`);
      return null;
    });
    return {url, compiled, asked: false};
  }

  function answerRuffleWith(early) {
    const STAND_IN = "X-Zelmora-Module";
    const fetchOriginal = window.fetch;
    window.fetch = function (input, init) {
      const asked = input instanceof Request ? input.url : String(input);
      if (early.asked || asked !== early.url) return fetchOriginal.call(this, input, init);
      early.asked = true;
      return early.compiled.then((module) => module
          ? new Response(new Uint8Array(0),
                         {headers: {"Content-Type": "application/wasm", [STAND_IN]: "compiled"}})
          : fetchOriginal.call(window, input, init));
    };
    const instantiateOriginal = WebAssembly.instantiateStreaming;
    WebAssembly.instantiateStreaming = async (source, imports) => {
      const response = await source;
      instantiating();
      // Ruffle reads the stand-in through a stream of its own (for its progress bar) and
      // hands over a new response with its headers.
      if (!(response instanceof Response) || response.headers.get(STAND_IN) !== "compiled") {
        return instantiateOriginal.call(WebAssembly, response, imports);
      }
      const module = await early.compiled;
      const instance = await WebAssembly.instantiate(module, imports);
      note("flash: Ruffle runs the module compiled while its page loaded");
      return {module, instance};
    };
  }

  // Into the program's debug log, when it listens.
  function note(text) {
    const handler = window.webkit && window.webkit.messageHandlers &&
        window.webkit.messageHandlers.zelmoraFlash;
    if (handler) handler.postMessage(String(text).slice(0, 300));
  }

  // The rest needs the whole page: Ruffle (deferred) has run by then, and the program's tag
  // about the movie at its end is there.
  document.addEventListener("DOMContentLoaded", start, {once: true});

  function start() {
    // Ruffle's renderers, best first, each with the one a failed start moves on to. Only its wgpu
    // renderer draws every movie as the Flash player did: gradients (focal ones, repeated
    // ratios, the drawing API's), the non-zero winding rule, every blend mode and filter, video
    // with alpha. Its WebGL one draws no filters and most blend modes as normal; its canvas one
    // gets all of those wrong. Which a movie needs cannot be read off its tags (a script draws
    // later what it likes), so every movie takes wgpu, and the others only stand in when it
    // cannot start. Ruffle itself moves on to the next one when a renderer cannot be made.
    const NEXT = {"webgpu": "wgpu-webgl", "wgpu-webgl": "webgl", "webgl": "canvas", "canvas": null};
    const page = document.documentElement.dataset;
    // Or the one the program was told to take (ZELMORA_FLASH_RENDERER), to compare them.
    const forced = page.renderer;
    const [renderer, chosenFor] = chooseRenderer();

    function chooseRenderer() {
      const known = (name) => typeof name === "string" && Object.hasOwn(NEXT, name);
      if (known(params.get("renderer"))) return [params.get("renderer"), "the start before failed"];
      if (known(forced)) return [forced, "ZELMORA_FLASH_RENDERER"];
      return ["wgpu-webgl", `it draws every movie, GL: ${page.gl || "?"}`];
    }

    // The stage quality the program starts movies at (low under software GL); a movie that sets
    // its own still gets it.
    const quality = page.quality || undefined;

    // What Ruffle says about the renderer it took, or one that failed, goes to the debug log.
    for (const level of ["log", "warn", "error"]) {
      const original = console[level].bind(console);
      console[level] = (...args) => {
        const text = args.map(String).join(" ");
        const used = /Used renderer: ([\w-]+)/.exec(text);
        if (used) {
          note(`flash: Ruffle draws with its ${used[1]} renderer (asked for ${renderer}): ` +
               `${chosenFor}; quality ${quality || "high"}`);
        }
        else if (level !== "log" && /render|shader|wgpu|webgl|naga|panicked/i.test(text)) {
          note("flash: " + text);
        }
        // What is left of Ruffle after the engine's WebAssembly broke inside one of its ticks:
        // the error itself is hidden from this page, but every later tick says this.
        if (/Unable to lock Ruffle core/.test(text)) queueMicrotask(() => coreLost(text));
        original(...args);
      };
    }

    // A start that failed comes back on the same renderer: the engine's faults come and go (in
    // this engine, now and then, inside Ruffle's ticks or in the wgpu renderer's shader validator,
    // more often in a web process that has run Ruffle before). A second failure moves on to the
    // next renderer, and each after that too; when none is left, the error shows. The loading
    // screen stays up meanwhile. ?retried= counts the starts before this one.
    let retrying = false;
    function retry(reason) {
      if (retrying) return true;
      const before = Number(params.get("retried")) || 0;
      const next = before === 0 ? renderer : NEXT[renderer];
      if (!next || before >= 6) return false;
      params.set("retried", String(before + 1));
      params.set("renderer", next);
      retrying = true;
      note(`flash: the start on the ${renderer} renderer failed (${reason}); once more on ${next}`);
      location.replace(location.pathname + "?" + params.toString());
      return true;
    }

    // A start that hangs: Ruffle has its module, and no instance of it comes, so the movie is
    // never asked for. Ruffle's wgpu start takes 2 s under software GL on a busy machine.
    const HANG_MS = 8000;
    let instanceMade = false;
    instantiating = () => {
      if (marks.instantiating !== undefined) return;
      marks.instantiating = performance.now();
      setTimeout(() => {
        if (!instanceMade && !running) failed(`Ruffle 在 ${HANG_MS / 1000} 秒内没有启动。`);
      }, HANG_MS);
    };

    // A movie made on Windows names its files D:\课程\a.xml or d:/课程/a.xml, which the URL
    // parser reads as a scheme of one letter: the program maps the drive, as for file:///D:/.
    const isDrive = (url) => /^[a-z]:$/i.test(url.protocol);
    const drivePathOf = (url) => {
      const path = url.pathname.replace(/\\/g, "/");
      return "/" + url.protocol.toUpperCase() + (path.startsWith("/") ? path : "/" + path);
    };

    // Ruffle cannot fetch file:// and most servers send no CORS headers, so the movie comes
    // through our own scheme, from this page's own origin (the movie's store): local files
    // from the local player, http(s) of the movie's server through the web player.
    const here = location.protocol + "//" + location.host;
    function internalUrl(address) {
      const url = new URL(address);
      if (url.protocol === "file:") return here + "/file" + url.pathname;
      if (isDrive(url)) return here + "/file" + drivePathOf(url);
      return here + "/get/" + url.protocol.slice(0, -1) + "/" + url.host + url.pathname +
          url.search;
    }

    // Ruffle is told the movie's real address, so its rules by address (which SharedObject a
    // movie may open, where relative addresses lead) are the ones the movie was made for. What
    // it fetches of the movie's own place goes through our scheme instead, and the answer
    // carries the address Ruffle asked for.
    function ownPlace(address) {
      let url;
      try {
        url = new URL(address);
      } catch (e) {
        return null;
      }
      const movie = new URL(swf);
      const local = location.protocol === "zelmora-flash:";
      if (local ? url.protocol === "file:" || isDrive(url) : url.origin === movie.origin) {
        return internalUrl(url.href);
      }
      return null;
    }
    // Each download is named, and the program told every MB how far it was read: it gives out
    // no more than a few MB ahead of that, so a fast server never piles up in the program.
    let downloads = 0;
    function readAlong(response, id) {
      const handler = window.webkit && window.webkit.messageHandlers &&
          window.webkit.messageHandlers.zelmoraFlashRead;
      if (!handler || !response.body) return response;
      const reader = response.body.getReader();
      let read = 0;
      let told = 0;
      const body = new ReadableStream({
        async pull(controller) {
          const {done, value} = await reader.read();
          if (done) {
            controller.close();
            return;
          }
          read += value.byteLength;
          if (read - told >= 1 << 20) {
            told = read;
            handler.postMessage(`${id} ${read}`);
          }
          controller.enqueue(value);
        },
        cancel(reason) {
          return reader.cancel(reason);
        },
      });
      return new Response(body, {status: response.status, statusText: response.statusText,
                                 headers: response.headers});
    }
    function fetchThroughOurScheme() {
      const before = window.fetch;
      window.fetch = function (input, init) {
        const asked = input instanceof Request ? input.url : String(input);
        const inner = ownPlace(asked);
        if (!inner) return before.call(this, input, init);
        // Local files come from the disk as they are read: only downloads are paced.
        const paced = location.protocol !== "zelmora-flash:";
        const id = String(++downloads);
        const request = new Request(inner, input instanceof Request ? input : init);
        if (paced) request.headers.set("X-Zelmora-Read", id);
        return before.call(window, request).then((answer) => {
          const response = paced ? readAlong(answer, id) : answer;
          Object.defineProperty(response, "url", {value: asked});
          return response;
        });
      };
    }

    function readable(address) {
      try {
        return decodeURI(address);
      } catch (e) {
        return address;
      }
    }

    function showError(reason) {
      beatDone();
      note(`flash: the error page: ${reason}`);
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

    // Until the movie or the error shows, the program hears from the page every second: a start
    // that stands still on the page's own thread stops that, where no timer of the page runs.
    note("beat:alive");
    const beat = setInterval(() => note("beat:alive"), 1000);
    const beatDone = () => {
      clearInterval(beat);
      note("beat:done");
    };

    // The program ended the start before, which stood still where no script of the page ran.
    if (document.querySelector('meta[name="zelmora-stalled"]')) {
      if (!retry("Ruffle 停住了，页面没有响应")) showError("Ruffle 停住了，页面没有响应。");
      return;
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

    // The loading screen stays until the movie's first frame is drawn: the page's own black, the
    // stage in the movie's background colour once Ruffle has read it, the file's name. The player
    // is there from the start, but seen only once it has drawn, so no empty or broken frame of
    // it shows; the stage's colour stays under it for the moment a resize clears its canvas.
    const loading = document.getElementById("zelmora-flash-loading");
    const stage = document.getElementById("zelmora-flash-stage");
    const name = document.getElementById("zelmora-flash-name");
    if (name) name.textContent = readable(swf.split("/").pop() || "");

    function showStage(width, height, colour) {
      if (!stage) return;
      stage.style.width = `min(100vw, ${width / height} * 100vh)`;
      stage.style.height = `min(100vh, ${height / width} * 100vw)`;
      if (!/^#[0-9a-f]{6}$/i.test(colour || "")) return;
      stage.style.background = colour;
      const [r, g, b] = [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16));
      if (loading && 0.299 * r + 0.587 * g + 0.114 * b > 140) loading.classList.add("light");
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
      // 413: the program refused the movie for its size; a retry would only fetch it again.
      if (status === 413) {
        showError("这个文件太大了，不能播放。");
      } else if (status === 409) {
        // The user's 停止: no other start, which would fetch the movie anew.
        showError("已停止下载这个动画。");
      } else if (status < 0 || status >= 400) {
        showError(status > 0 ? `找不到这个文件（HTTP ${status}）。` : "无法下载这个文件。");
      } else if (!retry(reason || "no reason given")) {
        showError(reason || "Ruffle 无法播放这个文件。");
      }
    }
    // The engine's WebAssembly sometimes breaks inside Ruffle without its panic screen: that
    // counts as a failed start too, instead of a black screen for good. Ruffle's scripts come
    // from another origin, so what broke is hidden from this page (the error is null).
    let running = false;
    player.addEventListener("loadeddata", () => {
      running = true;
      marks.running = performance.now();
      revealWhenDrawn();
    });

    // The player is shown on the animation frame after Ruffle first drew into its canvas. A
    // canvas shown before that is blank, and in this engine blank is white. The drawing calls
    // are watched only until then.
    function revealWhenDrawn() {
      const watched = [];
      let drawn = false;
      const spy = (proto, names) => {
        for (const name of names) {
          const original = proto && proto[name];
          if (typeof original !== "function") continue;
          watched.push([proto, name, original]);
          proto[name] = function (...args) {
            drawn = true;
            return original.apply(this, args);
          };
        }
      };
      spy(window.WebGL2RenderingContext && WebGL2RenderingContext.prototype,
            ["drawArrays", "drawElements", "drawArraysInstanced", "drawElementsInstanced",
             "blitFramebuffer"]);
      spy(window.WebGLRenderingContext && WebGLRenderingContext.prototype,
            ["drawArrays", "drawElements"]);
      spy(CanvasRenderingContext2D.prototype, ["fill", "fillRect", "drawImage", "putImageData"]);
      const since = performance.now();
      const reveal = () => {
        for (const [proto, name, original] of watched) proto[name] = original;
        player.classList.add("shown");
        if (loading) loading.classList.add("done");
        beatDone();
        noteTimes();
      };
      const tick = () => {
        // A movie that never draws is shown anyway after a while, so it is never hidden for good.
        if (drawn || performance.now() - since > 5000) requestAnimationFrame(reveal);
        else requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    }
    // The engine broke inside a tick of a running movie, which then stands still for good: it
    // starts again, as a broken start does.
    let lost = false;
    function coreLost(text) {
      if (lost) return;
      lost = true;
      watch.disconnect();
      const detail = text.replace(/%c/g, "").replace(/\s*color:.*$/, "").trim();
      failed(`Ruffle 在播放中出错，停住了（${detail}）。`);
    }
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

    function noteTimes() {
      const at = (t) => (t === undefined ? "?" : Math.round(t));
      note(`flash: on screen ${at(performance.now())} ms after the page was asked for: its ` +
           `script ran at ${at(marks.script)}, Ruffle's module was compiled at ${at(marks.compiled)}, ` +
           `Ruffle had read the movie at ${at(marks.metadata)} and ran it at ${at(marks.running)}`);
    }

    player.addEventListener("loadedmetadata", () => {
      marks.metadata = performance.now();
      const metadata = player.ruffle().metadata;
      // A header Ruffle could not read leaves an empty stage and no error of its own.
      if (!metadata || !(metadata.width > 0) || !(metadata.height > 0)) {
        showError("这个文件不是有效的 Flash 动画。");
        return;
      }
      document.title = readable(swf.split("/").pop() || "Flash");
      showStage(metadata.width, metadata.height, metadata.backgroundColor);
    });
    // Ruffle listens for focus only once the movie is running, after this event has fired.
    player.addEventListener("loadeddata", () => setTimeout(takeFocus, 0));

    // Back or forward to a page kept in memory would show Ruffle's "restored" notice; start
    // the movie afresh instead, as a plug-in did.
    window.addEventListener("pageshow", (event) => {
      if (event.persisted) location.reload();
    });

    fetchThroughOurScheme();
    player.ruffle().load({
      url: swf,
      base: new URL(".", swf).href,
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
      allowScriptAccess: false,
      allowNetworking: keptToFiles ? "internal" : "all",
      preferredRenderer: renderer,
      ...(quality ? {quality} : {}),
    }).then(() => {
      // Ruffle has built its instance and asks for the movie now.
      instanceMade = true;
    }, (e) => failed(String(e && e.message || e)));
  }
})();
