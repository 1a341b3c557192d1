// Tells the renderer each time a request of the page finishes, so that it
// waits for the page to settle before its final picture.
(function () {
  if (window.__zeltoAjaxHandler) return;
  window.__zeltoAjaxHandler = true;
  function post(kind, url) {
    try {
      window.webkit.messageHandlers.callbackHandler.postMessage({kind: kind, url: String(url || "")});
    } catch (e) {}
  }
  var open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url) {
    this.addEventListener("loadend", function () { post("xhr", url); });
    return open.apply(this, arguments);
  };
  if (window.fetch) {
    var fetch = window.fetch;
    window.fetch = function (input) {
      var url = input && input.url ? input.url : input;
      return fetch.apply(this, arguments).then(
        function (response) { post("fetch", url); return response; },
        function (error) { post("fetch", url); throw error; });
    };
  }
})();
