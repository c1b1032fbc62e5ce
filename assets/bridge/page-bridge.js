// Gives the page script its bridge object. Runs in the app's own script world beside
// qwebchannel.js, so the chat site's scripts never see either. Calls made before the web channel
// is connected wait in a queue and go out in order once it is.
//
// The program reads each channel message's JSON on its UI thread, so a call whose JSON text is
// longer than `pieceChars` goes as pieces of that text instead, which the program gathers and
// reads aside. Shorter calls go as they are.
(function (bridgeName, pieceChars) {
  'use strict';
  if (window[bridgeName]) return;
  var endpoint = null;
  var queue = [];
  var nextId = 1;
  // Sends waiting behind a long call's pieces, which go one a task so the program takes them in
  // turns; what comes after waits for them, to keep the page's order.
  var outbox = [];
  var pumping = false;

  function pump() {
    if (!outbox.length) {
      pumping = false;
      return;
    }
    outbox.shift()();
    setTimeout(pump, 0);
  }

  function post(sendOne) {
    if (pumping) {
      outbox.push(sendOne);
      return;
    }
    sendOne();
  }

  function send(call) {
    var text = JSON.stringify(call[1]);
    if (typeof text !== 'string' || text.length <= pieceChars) {
      post(function () { endpoint.callHandler(call[0], call[1]); });
      return;
    }
    var pieces = [];
    for (var at = 0; at < text.length;) {
      var end = Math.min(text.length, at + pieceChars);
      var last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end--; // a surrogate pair stays whole
      pieces.push(text.slice(at, end));
      at = end;
    }
    var id = nextId++;
    pieces.forEach(function (piece, i) {
      outbox.push(function () { endpoint.callHandlerPiece(call[0], id, i, pieces.length, piece); });
    });
    if (!pumping) {
      pumping = true;
      pump();
    }
  }

  window[bridgeName] = Object.freeze({
    callHandler: function (handlerName) {
      var call = [String(handlerName), Array.prototype.slice.call(arguments, 1)];
      if (endpoint) send(call);
      else queue.push(call);
    }
  });

  new QWebChannel(qt.webChannelTransport, function (channel) {
    endpoint = channel.objects.pageBridge;
    var waiting = queue;
    queue = [];
    waiting.forEach(send);
  });
})
