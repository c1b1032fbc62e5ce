// Gives the page script its bridge object. Runs in the app's own script world beside
// qwebchannel.js, so the chat site's scripts never see either. Calls made before the web channel
// is connected wait in a queue and go out in order once it is.
(function (bridgeName) {
  'use strict';
  if (window[bridgeName]) return;
  var endpoint = null;
  var queue = [];

  window[bridgeName] = Object.freeze({
    callHandler: function (handlerName) {
      var call = [String(handlerName), Array.prototype.slice.call(arguments, 1)];
      if (endpoint) endpoint.callHandler(call[0], call[1]);
      else queue.push(call);
    }
  });

  new QWebChannel(qt.webChannelTransport, function (channel) {
    endpoint = channel.objects.pageBridge;
    var waiting = queue;
    queue = [];
    waiting.forEach(function (call) { endpoint.callHandler(call[0], call[1]); });
  });
})
