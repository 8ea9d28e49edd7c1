// The page's side of the browser platform (platform/web): what the game asks of the browser.
// Linked with --js-library; the C++ side declares these functions extern "C".
mergeInto(LibraryManager.library, {
  // Runtime functions the self-built SDL needs but does not pull in by itself: its audio resumes
  // the page's sound on the first touch, and it calls back into the game through dynCall.
  tessera_web_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  tessera_web_runtime: function() {},

  // ---- storage: the data folder in IndexedDB ----
  tessera_web_mount_storage: function(dir) {
    var path = UTF8ToString(dir);
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function(err) {
      if (err) console.error('tessera: the saved data could not be read', err);
      Module['_tessera_storage_loaded']();
    });
  },
  // One write-back at a time; a request during one runs once it is done.
  tessera_web_sync_storage: function() {
    if (Module.tesseraSyncing) {
      Module.tesseraSyncAgain = true;
      return;
    }
    Module.tesseraSyncing = true;
    var done = function(err) {
      if (err) console.error('tessera: the data could not be stored', err);
      if (Module.tesseraSyncAgain) {
        Module.tesseraSyncAgain = false;
        FS.syncfs(false, done);
        return;
      }
      Module.tesseraSyncing = false;
      Module.tesseraSyncs = (Module.tesseraSyncs || 0) + 1;
    };
    FS.syncfs(false, done);
  },
  tessera_web_syncs: function() { return Module.tesseraSyncs || 0; },
  tessera_web_syncing: function() { return Module.tesseraSyncing ? 1 : 0; },
  tessera_web_watch_visibility: function() {
    document.addEventListener('visibilitychange', function() {
      Module['_tessera_page_hidden'](document.hidden ? 1 : 0);
    });
    window.addEventListener('pagehide', function() { Module['_tessera_page_hidden'](1); });
  },
  tessera_web_page_width: function() { return window.innerWidth; },
  tessera_web_page_height: function() { return window.innerHeight; },
  tessera_web_report_failure: function(text) {
    if (Module.tesseraFailed) Module.tesseraFailed(UTF8ToString(text));
  },

  // ---- device services ----
  // The page's dialog (index.html styles it); its buttons report back through
  // tessera_alert_closed. A newer dialog closes an older one with its second button.
  tessera_web_show_dialog: function(id, title, message, first, second) {
    var old = document.getElementById('tessera-dialog');
    if (old) old.tesseraClose(false);
    var box = document.createElement('div');
    box.id = 'tessera-dialog';
    box.setAttribute('role', 'alertdialog');
    var card = document.createElement('div');
    card.className = 'card';
    var h = document.createElement('h2');
    h.textContent = UTF8ToString(title);
    var p = document.createElement('p');
    p.textContent = UTF8ToString(message);
    var row = document.createElement('div');
    row.className = 'buttons';
    var closed = false;
    box.tesseraClose = function(pickedFirst) {
      if (closed) return;
      closed = true;
      box.remove();
      Module['_tessera_alert_closed'](id, pickedFirst ? 1 : 0);
    };
    var buttons = [{label: UTF8ToString(second), first: false}, {label: UTF8ToString(first), first: true}];
    buttons.forEach(function(button) {
      if (!button.label) return;
      var b = document.createElement('button');
      b.textContent = button.label;
      if (button.first) b.className = 'primary';
      b.addEventListener('click', function() { box.tesseraClose(button.first); });
      row.appendChild(b);
    });
    card.append(h, p, row);
    box.appendChild(card);
    document.body.appendChild(box);
  },
  tessera_web_vibrate: function(ms) {
    return typeof navigator.vibrate === 'function' && navigator.vibrate(ms) ? 1 : 0;
  },
  tessera_web_open_tab: function(url) {
    return window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer') ? 1 : 0;
  },
  tessera_web_clipboard: function(text) {
    if (!window.isSecureContext || !navigator.clipboard) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function() {});
    return 1;
  },
  // The picture leaves the page's memory file system as a file for the share sheet, or as a
  // download where the browser cannot share files.
  tessera_web_share: function(path, message) {
    var bytes;
    try {
      bytes = FS.readFile(UTF8ToString(path));
    } catch (e) {
      return 0;
    }
    var name = UTF8ToString(path).split('/').pop();
    var text = UTF8ToString(message);
    var type = /\.gif$/i.test(name) ? 'image/gif' : 'image/png';
    var file = new File([bytes], name, {type: type});
    var download = function() {
      var a = document.createElement('a');
      a.href = URL.createObjectURL(file);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function() { URL.revokeObjectURL(a.href); }, 10000);
    };
    if (navigator.canShare && navigator.canShare({files: [file]})) {
      navigator.share({files: [file], text: text}).catch(function(e) {
        if (e && e.name !== 'AbortError') download();
      });
    } else {
      download();
    }
    Module.tesseraShared = (Module.tesseraShared || 0) + 1;
    return 1;
  },

  // ---- files: the browser's picker, and files dropped on the page ----
  // Either way the file is copied into the memory file system (one at a time: the last one is
  // removed) under a name that cannot leave its folder, and its path goes to tessera_file_chosen.
  tessera_web_watch_files__deps: ['$tesseraHandFile'],
  tessera_web_watch_files: function() {
    var input = document.getElementById('tessera-file');
    if (!input) {
      input = document.createElement('input');
      input.type = 'file';
      input.id = 'tessera-file';
      input.hidden = true;
      document.body.appendChild(input);
    }
    input.addEventListener('change', function() {
      var file = input.files && input.files[0];
      if (file) tesseraHandFile(file, 1);
      else Module['ccall']('tessera_file_chosen', null, ['string', 'number'], ['', 1]);
      input.value = '';
    });
    input.addEventListener('cancel', function() {
      Module['ccall']('tessera_file_chosen', null, ['string', 'number'], ['', 1]);
    });
    var canvas = Module['canvas'];
    canvas.addEventListener('dragover', function(e) {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    });
    canvas.addEventListener('drop', function(e) {
      e.preventDefault();
      var file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
      if (file) tesseraHandFile(file, 0);
    });
  },
  $tesseraHandFile: function(file, fromPicker) {
    var MAX_BYTES = 256 * 1024 * 1024;
    var dir = '/imported';
    var name = String(file.name).split(/[\\/]/).pop().replace(/[^A-Za-z0-9._ -]/g, '_').slice(-120);
    if (!name || name[0] === '.') name = 'model' + name;
    var path = dir + '/' + name;
    var hand = function() { Module['ccall']('tessera_file_chosen', null, ['string', 'number'], [path, fromPicker]); };
    try {
      FS.mkdirTree(dir);
      FS.readdir(dir).forEach(function(old) {
        if (old !== '.' && old !== '..') FS.unlink(dir + '/' + old);
      });
    } catch (e) {}
    // Too big to copy: the game is told of a file it cannot read, and says so.
    if (file.size > MAX_BYTES) return hand();
    file.arrayBuffer().then(function(bytes) {
      FS.writeFile(path, new Uint8Array(bytes));
      hand();
    }, function(e) {
      console.error('tessera: the file could not be read', e);
      hand();
    });
  },
  tessera_web_choose_file: function(accept) {
    var input = document.getElementById('tessera-file');
    if (!input) return;
    input.accept = UTF8ToString(accept);
    input.value = '';
    Module.tesseraPickerOpened = (Module.tesseraPickerOpened || 0) + 1;
    // A tap's release is what lets a page open the picker; the game asks a frame later, within
    // the time browsers allow for that.
    input.click();
  },
});
