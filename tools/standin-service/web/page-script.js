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

  // --- entities in the chat box -------------------------------------------------------------
  var CONTENT_RE = /\[\[([^\]\n]+)\]\] is a (?:file\.|folder and its structure is )/g;
  // A whole file block or folder structure, from its opening reference to its closing label.
  var BLOCK_RE = /\[\[[^\]\n]+\]\] is a (?:file\.|folder and its structure is )[\s\S]*?The label is \[\[[^\]\n]*\]\]/g;
  var REF_RE = /\[\[([^\]]+)\]\]/g;

  function entities(text) {
    var content = [], paths = [];
    var m;
    CONTENT_RE.lastIndex = 0;
    while ((m = CONTENT_RE.exec(text)) !== null) content.push(m[1]);
    // Only what lies outside the blocks can be a path reference: a file's own text may hold "[[...]]".
    var outside = text.replace(BLOCK_RE, '\n');
    REF_RE.lastIndex = 0;
    while ((m = REF_RE.exec(outside)) !== null) {
      var after = outside.substr(m.index + m[0].length, 12);
      if (after.indexOf(' is a file.') === 0 || after.indexOf(' is a folder') === 0) continue;
      m[1].split('\n').forEach(function (p) { if (p.trim()) paths.push(p.trim()); });
    }
    return { content: content, paths: paths };
  }

  function notifyTextarea() {
    var t = textarea();
    if (!t) return;
    var e = entities(t.value);
    post({ event: 'textarea_value_is_changed', inserted_entity_content: e.content, inserted_entity_path: e.paths });
  }

  window.checkIfInjected = function () { post({ event: 'check_injected' }); };

  window.pasteContentIntoTextarea = function (args) {
    var t = textarea();
    if (!t) return;
    var text = String(args && args.text || '');
    if (args && args.appendToEnd) {
      t.value = t.value + text;
    } else {
      var at = typeof t.selectionStart === 'number' ? t.selectionStart : t.value.length;
      t.value = t.value.slice(0, at) + text + t.value.slice(at);
      t.selectionStart = t.selectionEnd = at + text.length;
    }
    t.dispatchEvent(new Event('input', { bubbles: true }));
    t.focus();
  };

  function escapeRe(s) { return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }

  window._updateInsertedEntityOfTextArea = function (list) {
    var t = textarea();
    if (!t || !Array.isArray(list)) return;
    var value = t.value;
    list.forEach(function (item) {
      var p = escapeRe(String(item.deletedEntityPath));
      if (item.deleteUtilTavrelune) {
        // A file block or folder structure: from its opening reference to its closing label.
        var block = new RegExp('\\n?\\[\\[' + p + '\\]\\] is a (?:file\\.|folder and its structure is )[\\s\\S]*?The label is \\[\\[[^\\]\\n]*\\]\\]\\n?');
        value = value.replace(block, '');
      } else {
        value = value.replace(new RegExp('\\[\\[' + p + '\\]\\]\\n?'), '');
        value = value.replace(new RegExp('(\\[\\[[^\\]]*?)(?:^|\\n)' + p + '(?=\\n|\\]\\])'), '$1');
      }
    });
    t.value = value;
    t.dispatchEvent(new Event('input', { bubbles: true }));
  };

  // --- answers -------------------------------------------------------------------------------
  var lastAnswerPost = 0;
  var MIN_GAP_MS = 3200; // the program takes at most one answer event every 3 seconds

  function postAnswer(message) {
    var wait = Math.max(0, lastAnswerPost + MIN_GAP_MS - Date.now());
    lastAnswerPost = Date.now() + wait;
    setTimeout(function () { post(message); }, wait);
  }

  function lastUserPrompt() {
    var users = document.querySelectorAll('.message.user');
    return users.length ? users[users.length - 1].textContent : '';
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
    document.addEventListener('input', function (e) { if (e.target === textarea()) notifyTextarea(); }, true);
    scan();
  }
  window.checkIfInjected();
})();
