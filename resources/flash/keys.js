// Runs in a script world of the program's own, beside every page: which link the user moved the
// focus to with Tab, so Enter on it opens a movie as the user's click on it does. The page's
// scripts share the elements but not this script, and cannot post as it does.
(() => {
  "use strict";
  const handler = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.zelmoraFlashKeys;
  if (!handler) return;
  let tab = null;      // the user's Tab while it is being handled
  let focused = null;  // [link, its address then] the user's Tab moved the focus to
  addEventListener("keydown", (event) => {
    if (!event.isTrusted) return;
    if (event.key === "Tab") {
      tab = event;
      setTimeout(() => {
        if (tab === event) tab = null;
      }, 0);
    } else if (event.key === "Enter") {
      const link = document.activeElement;
      if (focused && link === focused[0] && link.href === focused[1]) handler.postMessage(link.href);
    }
  }, true);
  // Focus moved by the key's own default action, after all its handlers ran (the event is no
  // longer dispatched) and none prevented it; a page's focus() inside its handler is not.
  addEventListener("focusin", (event) => {
    const link = event.target;
    const byTab = tab && tab.eventPhase === 0 && !tab.defaultPrevented;
    focused = byTab && link && typeof link.href === "string" && link.href ? [link, link.href] : null;
  }, true);
})();
