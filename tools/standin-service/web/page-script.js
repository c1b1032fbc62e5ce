// The page script the stand-in service delivers for its demo chat page. It runs in the program's
// isolated script world, next to the bridge object, and talks to the program only through it.
// The program replaces the two placeholders per tab before injecting it.
var browserID = 0;
var tavreluneHandler = "ping-pong";

(function () {
  'use strict';
  var BRIDGE = 'tavreluneBridge';

  function post(message) {
    message.browser_id = browserID;
    var bridge = window[BRIDGE];
    if (bridge && typeof bridge.callHandler === 'function') bridge.callHandler(tavreluneHandler, message);
  }

  function textarea() { return document.getElementById('prompt'); }

  // Pasted texts the chat site keeps beside its box, in order, before the box's own text.
  function attachedTexts() {
    var box = document.getElementById('attachments');
    return box ? Array.prototype.slice.call(box.querySelectorAll('.attachment-text')) : [];
  }

  // --- entities in the chat box -------------------------------------------------------------
  // A chat box can hold tens of megabytes: it is read in one pass of plain searches, never copied
  // piece by piece, and only when the user has paused (at most once a second while typing on).
  var CONTENT_HEADS = [' is a file.', ' is a folder and its structure is '];
  var CLOSING = 'The label is [[';
  var SCAN_PAUSE_MS = 250;
  var SCAN_MAX_WAIT_MS = 1000;

  function contentHeadAt(text, at) {
    for (var i = 0; i < CONTENT_HEADS.length; i++) {
      if (text.startsWith(CONTENT_HEADS[i], at)) return true;
    }
    return false;
  }

  // Calls visit(kind, path, start, end) for each entity in order: 'content' for a whole file block
  // or folder structure (from its opening reference to its closing label), 'paths' for a path
  // reference (path then holds its lines). Only what lies outside the blocks can be a path
  // reference: a file's own text may hold "[[...]]".
  function eachEntity(text, visit) {
    var pos = 0;
    for (;;) {
      var open = text.indexOf('[[', pos);
      if (open < 0) return;
      var close = text.indexOf(']]', open + 2);
      if (close < 0) return;
      var inner = text.slice(open + 2, close);
      if (inner.length === 0 || inner.indexOf(']') >= 0 || inner.indexOf('[[') >= 0) {
        pos = open + 2;
        continue;
      }
      if (inner.indexOf('\n') < 0 && contentHeadAt(text, close + 2)) {
        var label = text.indexOf(CLOSING, close + 2);
        var labelEnd = label < 0 ? -1 : text.indexOf(']]', label + CLOSING.length);
        // A block without its label yet: the rest of the text is its content.
        visit('content', inner, open, labelEnd < 0 ? -1 : labelEnd + 2);
        if (labelEnd < 0) return;
        pos = labelEnd + 2;
        continue;
      }
      visit('paths', inner, open, close + 2);
      pos = close + 2;
    }
  }

  function entities(text) {
    var content = [], paths = [];
    eachEntity(text, function (kind, inner) {
      if (kind === 'content') content.push(inner);
      else inner.split('\n').forEach(function (p) { if (p.trim()) paths.push(p.trim()); });
    });
    return { content: content, paths: paths };
  }

  var lastPosted = null;
  var scanTimer = null;
  var firstUnscanned = 0;

  function notifyTextarea() {
    scanTimer = null;
    firstUnscanned = 0;
    var t = textarea();
    if (!t) return;
    var texts = attachedTexts().map(function (el) { return el.textContent; });
    texts.push(t.value);
    var e = entities(texts.join('\n'));
    // Only a change is worth a message: the program tests every path it is sent.
    var key = JSON.stringify(e);
    if (key === lastPosted) return;
    lastPosted = key;
    post({ event: 'textarea_value_is_changed', inserted_entity_content: e.content, inserted_entity_path: e.paths });
  }

  function textareaChanged() {
    var now = Date.now();
    if (!firstUnscanned) firstUnscanned = now;
    if (scanTimer) clearTimeout(scanTimer);
    scanTimer = setTimeout(notifyTextarea, Math.max(0, Math.min(SCAN_PAUSE_MS, firstUnscanned + SCAN_MAX_WAIT_MS - now)));
  }

  window.checkIfInjected = function () { post({ event: 'check_injected' }); };

  // The chat box first, as a paste the site may take (the demo chat keeps a big paste as an
  // attachment, as chat sites do); what it leaves is put into the box itself.
  window.pasteContentIntoTextarea = function (args) {
    var t = textarea();
    if (!t) return;
    var text = String(args && args.text || '');
    if (args && args.appendToEnd) t.setSelectionRange(t.textLength, t.textLength);
    var data = new DataTransfer();
    data.setData('text/plain', text);
    var paste = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    data = null;
    if (t.dispatchEvent(paste)) {
      // setRangeText changes the chat box in place, without building its whole value in the script.
      var at = typeof t.selectionStart === 'number' ? t.selectionStart : t.textLength;
      t.setRangeText(text, at, t.selectionEnd >= at ? t.selectionEnd : at, 'end');
      t.dispatchEvent(new Event('input', { bubbles: true }));
    }
    t.focus();
  };

  // Removes the first occurrence of each listed entity, all in one pass over the chat box: a file
  // block or folder structure with the line feeds around it, a path reference, or one line of a
  // reference that names several paths.
  window._updateInsertedEntityOfTextArea = function (list) {
    var t = textarea();
    if (!t || !Array.isArray(list) || !list.length) return;
    var wanted = { content: new Map(), paths: new Map() };
    list.forEach(function (item) {
      var kind = item && item.deleteUtilTavrelune ? wanted.content : wanted.paths;
      var p = String(item && item.deletedEntityPath);
      kind.set(p, (kind.get(p) || 0) + 1);
    });
    var take = function (map, p) {
      var n = map.get(p);
      if (!n) return false;
      if (n === 1) map.delete(p); else map.set(p, n - 1);
      return true;
    };
    var changed = false;
    attachedTexts().forEach(function (el) {
      var left = cutEntities(el.textContent, wanted, take);
      if (left === null) return;
      changed = true;
      if (left.trim()) el.textContent = left;
      else if (el.parentNode) el.parentNode.remove(); // nothing of it is left: the whole attachment goes
    });
    var left = cutEntities(t.value, wanted, take);
    if (left !== null) {
      changed = true;
      t.value = left;
    }
    if (changed) t.dispatchEvent(new Event('input', { bubbles: true }));
  };

  // The text without the wanted entities, or null when it holds none of them.
  function cutEntities(value, wanted, take) {
    var cuts = []; // [start, end, replacement]
    eachEntity(value, function (kind, inner, start, end) {
      if (kind === 'content') {
        if (end < 0 || !take(wanted.content, inner)) return;
        if (value.charAt(start - 1) === '\n') start -= 1;
        if (value.charAt(end) === '\n') end += 1;
        cuts.push([start, end, '']);
        return;
      }
      if (!wanted.paths.size) return;
      var lines = inner.split('\n');
      var kept = lines.filter(function (line) { return !take(wanted.paths, line.trim()); });
      if (kept.length === lines.length) return;
      if (kept.length === 0 || !kept.some(function (line) { return line.trim(); })) {
        if (value.charAt(end) === '\n') end += 1;
        cuts.push([start, end, '']);
      } else {
        cuts.push([start, end, '[[' + kept.join('\n') + ']]']);
      }
    });
    if (!cuts.length) return null;
    var pieces = [];
    var from = 0;
    cuts.forEach(function (cut) {
      pieces.push(value.slice(from, cut[0]), cut[2]);
      from = cut[1];
    });
    pieces.push(value.slice(from));
    return pieces.join('');
  }

  // --- answers -------------------------------------------------------------------------------
  var lastAnswerPost = 0;
  var MIN_GAP_MS = 3200; // the program takes at most one answer event every 3 seconds

  function postAnswer(message) {
    var wait = Math.max(0, lastAnswerPost + MIN_GAP_MS - Date.now());
    lastAnswerPost = Date.now() + wait;
    setTimeout(function () { post(message); }, wait);
  }

  // The last message sent: its attachments, then what was typed.
  function lastUserPrompt() {
    var users = document.querySelectorAll('.message.user');
    if (!users.length) return '';
    var user = users[users.length - 1];
    var typed = user.querySelector('.message-text');
    if (!typed) return user.textContent;
    var parts = Array.prototype.map.call(user.querySelectorAll('.attachment-text'), function (el) { return el.textContent; });
    if (typed.textContent || !parts.length) parts.push(typed.textContent);
    return parts.join('\n');
  }

  function blockOf(code) {
    var lines = code.textContent.split('\n');
    var first = lines[0] || '';
    var m = /\[\[([^\]]+)\]\]/.exec(first);
    if (!m) return null;
    var body = lines.slice(1);
    if (body.length && /\[\[[^\]]*\]\]/.test(body[body.length - 1])) body.pop();
    if (body.length && body[body.length - 1] === '') body.pop(); // the blank line before the label
    return { filePath: m[1], targetString: body.join('\n'), url: location.href };
  }

  function addButtons(pre, block) {
    if (pre.dataset.tavreluneButtons) return;
    pre.dataset.tavreluneButtons = '1';
    var bar = document.createElement('div');
    bar.style.cssText = 'display:flex;gap:6px;margin:4px 0 10px';
    [['Save', 'save_button'], ['Diff', 'diff_button']].forEach(function (pair) {
      var b = document.createElement('button');
      b.type = 'button';
      b.textContent = pair[0];
      b.className = 'tavrelune-' + pair[1];
      b.style.cssText = 'padding:4px 12px;border-radius:4px;border:0;background:#64b5f6;color:#30373c;cursor:pointer';
      b.addEventListener('click', function (event) {
        // Only the user's own click: the chat page's scripts must not press it for them.
        if (!event.isTrusted) return;
        post({ event: pair[1], filePath: block.filePath, targetString: block.targetString, url: block.url });
      });
      bar.appendChild(b);
    });
    pre.parentNode.insertBefore(bar, pre.nextSibling);
  }

  function onAssistant(el) {
    var state = el.classList.contains('answering') ? 'answering' : el.classList.contains('done') ? 'done' : '';
    if (!state || el.dataset.tavreluneState === state) return;
    el.dataset.tavreluneState = state;
    if (state === 'answering') {
      postAnswer({ event: 'answering_or_answered', answering_status: false, user_prompt: lastUserPrompt(), blocks: [] });
      return;
    }
    var blocks = [];
    el.querySelectorAll('pre > code').forEach(function (code) {
      var b = blockOf(code);
      if (b) {
        blocks.push(b);
        addButtons(code.parentNode, b);
      }
    });
    postAnswer({ event: 'answering_or_answered', answering_status: true, user_prompt: lastUserPrompt(), blocks: blocks });
  }

  function scan() {
    document.querySelectorAll('.message.assistant').forEach(onAssistant);
  }

  // Injected again at every load and by the watchdog: set up the watchers only once per document.
  if (!window.__tavreluneWatching) {
    window.__tavreluneWatching = true;
    new MutationObserver(scan).observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    document.addEventListener('input', function (e) { if (e.target === textarea()) textareaChanged(); }, true);
    // An attachment added or removed beside the box changes what the box holds.
    var attached = document.getElementById('attachments');
    if (attached) new MutationObserver(textareaChanged).observe(attached, { childList: true });
    scan();
  }
  window.checkIfInjected();
})();
