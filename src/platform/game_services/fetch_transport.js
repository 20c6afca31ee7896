// The browser's way to the server for fetch_transport.cpp: one fetch per
// request, answered through pfand_fetch_answered between frames. A request
// that gets no answer in time is aborted, so that no exchange waits forever.
mergeInto(LibraryManager.library, {
  pfand_fetch__deps: ['malloc', 'free', 'pfand_fetch_answered'],
  pfand_fetch: function(id, url, method, headers, body, bodyLength, timeoutMs) {
    var init = {
      method: UTF8ToString(method),
      headers: JSON.parse(UTF8ToString(headers)),
      mode: 'cors',
      credentials: 'omit',
      cache: 'no-store',
      redirect: 'error',
    };
    if (bodyLength > 0) init.body = HEAPU8.slice(body, body + bodyLength);
    var controller = new AbortController();
    init.signal = controller.signal;
    var timer = setTimeout(function() { controller.abort(); }, timeoutMs);
    // Strings and bytes go to the heap for the call; the C side copies them.
    function answer(status, headerText, bytes, problem) {
      clearTimeout(timer);
      var headerPtr = stringToNewUTF8Heap(headerText);
      var problemPtr = stringToNewUTF8Heap(problem);
      var bodyPtr = _malloc(bytes.length || 1);
      HEAPU8.set(bytes, bodyPtr);
      try {
        _pfand_fetch_answered(id, status, headerPtr, bodyPtr, bytes.length, problemPtr);
      } finally {
        _free(headerPtr);
        _free(problemPtr);
        _free(bodyPtr);
      }
    }
    function stringToNewUTF8Heap(text) {
      var size = lengthBytesUTF8(text) + 1;
      var ptr = _malloc(size);
      stringToUTF8(text, ptr, size);
      return ptr;
    }
    fetch(UTF8ToString(url), init).then(function(response) {
      return response.arrayBuffer().then(function(buffer) {
        var headerText = '';
        response.headers.forEach(function(value, name) { headerText += name + ': ' + value + '\n'; });
        answer(response.status, headerText, new Uint8Array(buffer), '');
      });
    }).catch(function(error) {
      answer(0, '', new Uint8Array(0), controller.signal.aborted ? 'no answer in time' : String(error));
    });
  },
});
