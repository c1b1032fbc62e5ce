// Gives the page script its bridge object. Runs in the app's own script world beside
// qwebchannel.js, so the chat site's scripts never see either. Calls made before the web channel
// is connected wait in a queue and go out in order once it is.
//
// Every call is turned into text the moment the page makes it: what the page changes afterwards
// (a list it empties for the next answer) is not what it posted, however long the call waits.
//
// The program reads each channel message's JSON on its UI thread, so a call whose JSON text is
// longer than `pieceChars` goes as pieces of that text instead, which the program gathers and
// reads aside. The pieces name this document, whose id the program learns first: they are
// dropped only once another document has taken its place. Shorter calls go as they are.
(function (bridgeName, pieceChars) {
  'use strict';
  if (window[bridgeName]) return;
  // Taken before any other script of this world can replace them.
  var stringify = JSON.stringify, parse = JSON.parse, slice = Array.prototype.slice;
  var later = setTimeout, min = Math.min;
  var documentId = slice.call(crypto.getRandomValues(new Uint32Array(4))).map(function (word) {
    return word.toString(16);
  }).join('-');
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
    later(pump, 0);
  }

  function post(sendOne) {
    if (pumping) {
      outbox.push(sendOne);
      return;
    }
    sendOne();
  }

  // `call`: the handler's name and the JSON text of its arguments.
  function send(call) {
    var name = call[0], text = call[1];
    if (text.length <= pieceChars) {
      var copy = parse(text); // its own, which no page code holds
      post(function () { endpoint.callHandler(name, copy); });
      return;
    }
    var pieces = [];
    for (var at = 0; at < text.length;) {
      var end = min(text.length, at + pieceChars);
      var last = text.charCodeAt(end - 1);
      if (end < text.length && last >= 0xd800 && last <= 0xdbff) end--; // a surrogate pair stays whole
      pieces.push(text.slice(at, end));
      at = end;
    }
    text = null;
    var id = nextId++;
    pieces.forEach(function (piece, i) {
      outbox.push(function () {
        endpoint.callHandlerPiece(name, documentId, id, i, pieces.length, piece);
        pieces[i] = null;
      });
    });
    if (!pumping) {
      pumping = true;
      pump();
    }
  }

  window[bridgeName] = Object.freeze({
    callHandler: function (handlerName) {
      var call = [String(handlerName), stringify(slice.call(arguments, 1))];
      if (endpoint) send(call);
      else queue.push(call);
    }
  });

  new QWebChannel(qt.webChannelTransport, function (channel) {
    endpoint = channel.objects.pageBridge;
    endpoint.openDocument(documentId);
    var waiting = queue;
    queue = [];
    waiting.forEach(send);
  });
})
