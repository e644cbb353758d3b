// Your rounds: every run the game keeps (from the end of its first hole on,
// and a replay watched here at its rounds' ends) goes into the browser's
// storage (IndexedDB) as it is handed over, one record a run under the run's
// own name, so two pages of the game never write over each other's. The
// panel lists them as `zarngolf --rounds` does, read by the game's own
// reader (Module.zarnRounds); each round can be watched, shared or deleted,
// and every round goes to one file (a tar of the runs' files, as a rounds
// folder holds them) and back. Where the browser keeps nothing, the rounds
// live in this page's memory and the page says so.
(function () {
  var panel = document.getElementById('rounds');
  var list = document.getElementById('rounds-list');
  var summary = document.getElementById('rounds-summary');
  var plot = document.getElementById('rounds-plot');
  var said = document.getElementById('rounds-said');
  var note = document.getElementById('rounds-note');
  var picker = document.getElementById('rounds-file');
  var base = location.origin + location.pathname;

  // --- Storage -------------------------------------------------------------
  var STORE = 'rounds';
  var memory = null; // name -> bytes, once the browser's storage is refused
  function refused(why) {
    if (memory) return;
    memory = new Map();
    note.hidden = false;
    console.warn('zarngolf: rounds kept only while the page is open: ' + why);
  }
  var opened = new Promise(function (resolve) {
    var req;
    try {
      req = indexedDB.open('zarngolf', 1);
    } catch (e) {
      refused(e && e.message || String(e));
      return resolve(null);
    }
    req.onupgradeneeded = function () {
      req.result.createObjectStore(STORE, { keyPath: 'name' });
    };
    req.onsuccess = function () {
      var db = req.result;
      // A newer page wants the storage changed: let it.
      db.onversionchange = function () { db.close(); };
      resolve(db);
    };
    req.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      refused(req.error ? req.error.message : 'no storage');
      resolve(null);
    };
  });
  // A transaction's work, resolving to what `body` asked for once it is
  // committed.
  function stored(mode, body) {
    return opened.then(function (db) {
      if (!db) return null;
      return new Promise(function (resolve, reject) {
        var t = db.transaction(STORE, mode);
        var asked = body(t.objectStore(STORE));
        t.oncomplete = function () { resolve(asked ? asked.result : null); };
        t.onerror = t.onabort = function () { reject(t.error); };
      });
    });
  }
  // A run whose write was refused once the storage had opened is in memory
  // and may have an older record stored: the one in memory is the run.
  function allRuns() {
    var inMemory = function (runs) {
      if (!memory) return runs;
      runs = runs.filter(function (r) { return !memory.has(r.name); });
      memory.forEach(function (bytes, name) { runs.push({ name: name, bytes: bytes }); });
      return runs;
    };
    return stored('readonly', function (s) { return s.getAll(); }).then(function (got) {
      return inMemory(got || []);
    }, function (e) {
      refused(e && e.message);
      return inMemory([]);
    });
  }
  // Another page of the game on this site kept or removed a run: a list
  // open here is drawn again, so that it never shows less than is kept.
  var others = typeof BroadcastChannel === 'function' ? new BroadcastChannel('zarngolf-rounds') : null;
  function tellOthers() { if (others) others.postMessage('changed'); }
  if (others) others.onmessage = function () { if (!panel.hidden) show(); };
  // Each run its own record: a write never reads another's first.
  function put(run) {
    return opened.then(function (db) {
      if (db) {
        return stored('readwrite', function (s) { s.put({ name: run.name, bytes: run.bytes }); })
          .then(function () {
            if (memory) memory.delete(run.name);
            tellOthers();
          }, function (e) {
            refused(e && e.message);
            memory.set(run.name, run.bytes);
          });
      }
      memory.set(run.name, run.bytes);
      return null;
    });
  }
  function remove(name) {
    if (memory) memory.delete(name);
    return stored('readwrite', function (s) { s.delete(name); }).then(tellOthers);
  }

  // The installed page asks the browser to keep its storage for good.
  try {
    if (navigator.storage && navigator.storage.persist &&
        (matchMedia('(display-mode: standalone)').matches || navigator.standalone))
      navigator.storage.persist().catch(function () { /* kept as the browser sees fit */ });
  } catch (e) { /* none to ask */ }

  // --- The game's reader -----------------------------------------------------
  var reader = new Promise(function (resolve) {
    if (Module.zarnRounds) return resolve(Module.zarnRounds);
    Module.onRoundsReady = resolve;
  });
  var same = function (a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  };
  var WATCHED = '-watched';
  // A run handed over to keep. A watched replay is the same round as a kept
  // run with the same link (the same presses): kept once, the fuller of the
  // two (more rounds played) under the name it has.
  var keeping = Promise.resolve();
  Module.onKeep = function (run) {
    keeping = keeping.then(function () {
      if (run.name.slice(-WATCHED.length) !== WATCHED) return put(run);
      return Promise.all([allRuns(), reader]).then(function (got) {
        var runs = got[0].filter(function (r) { return r.name !== run.name; });
        var links = got[1].links(runs.concat([run]));
        for (var i = 0; i < runs.length; i++) {
          if (links[runs[i].name] !== links[run.name]) continue;
          if (runs[i].name.slice(-WATCHED.length) !== WATCHED || runs[i].bytes.length >= run.bytes.length)
            return null;
          return put({ name: runs[i].name, bytes: run.bytes });
        }
        return put(run);
      });
    }).then(function () { if (!panel.hidden) return show(); }, function (e) {
      console.warn('zarngolf: a round was not kept: ' + (e && e.message));
    });
  };

  // --- The panel -------------------------------------------------------------
  var SVG = 'http://www.w3.org/2000/svg';
  function el(tag, text, attrs, ns) {
    var e = ns ? document.createElementNS(ns, tag) : document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = text;
    for (var k in attrs || {}) e.setAttribute(k, attrs[k]);
    return e;
  }
  var signed = function (v) { return v > 0 ? '+' + v : String(v); };
  var when = function (iso) { return iso.slice(0, 10) + ' ' + iso.slice(11, 16) + ' UTC'; };

  // Net against par, oldest on the left, a line at par; the text beside it
  // says the same for those who do not see it.
  function drawPlot(rounds) {
    var done = rounds.filter(function (r) { return r.net !== null; }).reverse();
    plot.textContent = '';
    if (!done.length) return;
    var w = 320, h = 120, pad = 12;
    var vals = done.map(function (r) { return r.net - r.par; });
    var hi = Math.max(2, Math.max.apply(null, vals)), lo = Math.min(-2, Math.min.apply(null, vals));
    var x = function (i) { return done.length === 1 ? w / 2 : pad + i * (w - 2 * pad) / (done.length - 1); };
    var y = function (v) { return pad + (hi - v) * (h - 2 * pad) / (hi - lo); };
    var words = 'Net against par, oldest first: ' + vals.map(signed).join(', ') + '.';
    var svg = el('svg', null, { viewBox: '0 0 ' + w + ' ' + h, role: 'img',
      'aria-labelledby': 'rounds-plot-words' }, SVG);
    svg.appendChild(el('line', null, { x1: 0, x2: w, y1: y(0), y2: y(0), class: 'par' }, SVG));
    svg.appendChild(el('polyline', null, { points: vals.map(function (v, i) { return x(i) + ',' + y(v); }).join(' ') }, SVG));
    vals.forEach(function (v, i) {
      svg.appendChild(el('circle', null, { cx: x(i), cy: y(v), r: 4,
        class: done[i].name.slice(-WATCHED.length) === WATCHED ? 'watched' : 'own' }, SVG));
    });
    plot.appendChild(svg);
    plot.appendChild(el('figcaption', words, { id: 'rounds-plot-words' }));
  }

  function share(link, words) {
    var url = base + link;
    var sheet = { title: 'Zarn Golf', text: words, url: url };
    var copied = function () { said.textContent = 'Copied the link: ' + url; };
    var byHand = function () { said.textContent = 'The link: ' + url; };
    if (navigator.share) {
      navigator.share(sheet).then(function () { said.textContent = 'Shared.'; }, function (e) {
        if (!e || e.name !== 'AbortError') byHand();
      });
    } else if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(url).then(copied, byHand);
    } else {
      byHand();
    }
  }

  function row(r, link) {
    var course = r.coded ? 'course ' + r.course : 'seconds ' + r.course;
    var words = r.strokes + ' strokes, par ' + r.par +
      (r.net === null ? '' : ', net ' + r.net) + ', ' + r.verdict;
    var li = el('li', null, { 'data-name': r.name, 'data-round': String(r.round) });
    li.appendChild(el('span', when(r.played) + ' · ' + course + (r.name.slice(-WATCHED.length) === WATCHED ? ' (watched)' : ''), { class: 'when' }));
    li.appendChild(el('span', words, { class: 'score' }));
    var what = 'the round of ' + when(r.played) + (r.round > 1 ? ', round ' + r.round : '');
    var buttons = el('span', null, { class: 'acts' });
    [['Watch', function () {
      history.replaceState(null, '', base + link);
      location.reload();
    }], ['Share', function () {
      share(link, 'Zarn Golf, ' + course + ': ' + words + '. Watch it:');
    }], ['Delete', function () {
      remove(r.name).then(show).then(function () { said.textContent = 'Deleted ' + what + '.'; });
    }]].forEach(function (b) {
      var button = el('button', b[0], { type: 'button', class: b[0].toLowerCase(),
        'aria-label': b[0] + ' ' + what });
      if (b[0] !== 'Delete' && !link) button.disabled = true;
      button.addEventListener('click', b[1]);
      buttons.appendChild(button);
    });
    li.appendChild(buttons);
    return li;
  }

  // The panel drawn afresh from what is kept.
  function show() {
    return Promise.all([allRuns(), reader]).then(function (got) {
      var runs = got[0], api = got[1];
      var t = api.list(runs);
      var links = api.links(runs);
      list.textContent = '';
      t.rounds.forEach(function (r) { list.appendChild(row(r, links[r.name])); });
      var watched = t.rounds.some(function (r) { return r.name.slice(-WATCHED.length) === WATCHED; });
      summary.textContent = t.rounds.length
        ? 'Rounds played: ' + t.played + '. Best against par: ' +
          (t.best === null ? 'none yet' : signed(t.best)) +
          '. Days in a row on the day\'s course: ' + t.streak + '.' +
          (watched ? ' Replays watched here are listed, not counted.' : '')
        : 'No rounds kept yet: a round is kept from the end of its first hole.';
      drawPlot(t.rounds);
    });
  }

  function download(bytes, name, type) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }

  // Taking in a file of rounds: a run already kept (the same name and
  // bytes) is not taken twice; the same run at another point keeps its
  // fuller record (more bytes: more of it played).
  function take(bytes) {
    return Promise.all([allRuns(), reader]).then(function (got) {
      var have = {};
      got[0].forEach(function (r) { have[r.name] = r.bytes; });
      var runs = got[1].unarchive(bytes);
      if (runs instanceof Error) {
        said.textContent = 'This file cannot be taken in: ' + runs.message + '.';
        return null;
      }
      var added = 0, there = 0;
      var writes = runs.map(function (r) {
        var kept = have[r.name];
        if (kept && (same(kept, r.bytes) || kept.length >= r.bytes.length)) {
          there++;
          return null;
        }
        added++;
        return put(r);
      });
      return Promise.all(writes).then(show).then(function () {
        said.textContent = 'Took in ' + added + (added === 1 ? ' run' : ' runs') +
          (there ? '; ' + there + ' already kept' : '') + '.';
      });
    });
  }

  function open() {
    panel.hidden = false;
    said.textContent = '';
    show().then(function () { document.getElementById('rounds-title').focus(); });
  }
  var openers = document.querySelectorAll('.rounds-open');
  for (var i = 0; i < openers.length; i++) openers[i].addEventListener('click', open);
  document.getElementById('rounds-close').addEventListener('click', function () {
    panel.hidden = true;
  });
  document.getElementById('rounds-export').addEventListener('click', function () {
    Promise.all([allRuns(), reader]).then(function (got) {
      download(got[1].archive(got[0]), 'zarngolf-rounds.tar', 'application/x-tar');
      said.textContent = 'Exported ' + got[0].length + (got[0].length === 1 ? ' run.' : ' runs.');
    });
  });
  document.getElementById('rounds-import').addEventListener('click', function () { picker.click(); });
  picker.addEventListener('change', function () {
    var f = picker.files && picker.files[0];
    if (!f) return;
    f.arrayBuffer().then(function (b) { return take(new Uint8Array(b)); }).then(function () {
      picker.value = '';
    });
  });
})();
