// The page around the game: the canvas at a whole number of device pixels
// per game pixel, the console's controls on touch screens, the end screen in
// place of the console's menu, errors shown as well as logged, the screen
// kept on while playing, and the service worker that keeps the page for
// offline play.
(function () {
  var canvas = document.getElementById('screen');
  var stage = document.getElementById('stage');
  var errors = document.getElementById('error');
  var controls = document.getElementById('controls');
  var buttons = controls.querySelectorAll('button');
  var touch = matchMedia('(pointer: coarse)');
  var ended = false;
  // A replay given to the page (the address's #replay=, or a file just
  // opened) is watched: its controls show from the start (the page's own
  // script in its head decides), in place of the console's.
  var watchBar = document.getElementById('watch');
  var watching = document.documentElement.classList.contains('watching');
  watchBar.hidden = !watching;

  // Where each control sits, in CSS pixels: [left, top, width] by its
  // console name; all are `size` high.
  function place(at, size) {
    for (var i = 0; i < buttons.length; i++) {
      var b = buttons[i];
      var p = at[b.dataset.button];
      b.style.left = p[0] + 'px';
      b.style.top = p[1] + 'px';
      b.style.width = (p[2] || size) + 'px';
      b.style.height = size + 'px';
    }
  }

  // The stick as a cross and the face buttons as a diamond (Y top, X left,
  // B right, A bottom, as a pad's face buttons by position), each in a
  // square 3 buttons wide with its top-left corner at (x, y).
  function cross(at, x, y, s, g, names) {
    at[names[0]] = [x + s + g, y];
    at[names[1]] = [x, y + s + g];
    at[names[2]] = [x + 2 * (s + g), y + s + g];
    at[names[3]] = [x + s + g, y + 2 * (s + g)];
  }
  var STICK = ['STICK UP', 'STICK LEFT', 'STICK RIGHT', 'STICK DOWN'];
  var FACE = ['Y', 'X', 'B', 'A'];
  var m = 8, g = 8; // margin round the screen's edge, gap between controls

  // The room left for the canvas beside controls `s` CSS pixels across,
  // [width, height]. Upright: the canvas at the top, below it L, SELECT and
  // R, then the cross and the diamond side by side. On its side: the canvas
  // in the middle, L, the cross and SELECT on its left, R and the diamond
  // on its right.
  function room(w, h, s) {
    if (h >= w) return [w - 2 * m, h - 2 * m - (4 * s + 4 * g)];
    return [w - 2 * (3 * s + 2 * g + 2 * m), h - 2 * m];
  }
  // Device pixels per game pixel: whole, so that every game pixel is a
  // sharp square on the screen itself.
  function scale(r, dpr) {
    return Math.max(1, Math.floor(Math.min(r[0] * dpr / 320, r[1] * dpr / 240)));
  }

  function fit() {
    var dpr = window.devicePixelRatio || 1;
    var w = window.innerWidth, h = window.innerHeight;
    var on = touch.matches && !ended && !watching;
    controls.hidden = !on;
    document.body.classList.toggle('touch', on);
    var k, s = 44, upright = h >= w;
    if (!on) {
      // As large as the screen's box (page.css) holds, with a hair of slack
      // for the box's own rounding.
      var box = stage.getBoundingClientRect().width;
      k = Math.max(1, Math.floor(box * dpr / 320 + 0.01));
    } else {
      // The canvas as large as the smallest controls allow, then the
      // controls as large as that canvas allows (all at least 44 across).
      k = scale(room(w, h, s), dpr);
      while (s < 72 && scale(room(w, h, s + 1), dpr) === k &&
             (upright ? 6 * (s + 1) + 5 * g + 2 * m <= w
                      : 5 * (s + 1) + 4 * g + 2 * m <= h)) s++;
    }
    var cw = 320 * k / dpr, ch = 240 * k / dpr;
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
    canvas.style.visibility = 'visible';
    if (!on) {
      canvas.style.left = canvas.style.top = '';
      return;
    }
    // On a whole device pixel, so the scale stays exact.
    var snap = function (v) { return Math.round(v * dpr) / dpr; };
    var cx = snap((w - cw) / 2), cy = snap(upright ? m : (h - ch) / 2);
    canvas.style.left = cx + 'px';
    canvas.style.top = cy + 'px';
    var at = {};
    var block = 3 * s + 2 * g, wide = Math.round(1.5 * s);
    if (upright) {
      var row = cy + ch + g;
      at.L = [m, row, wide];
      at.SELECT = [(w - wide) / 2, row, wide];
      at.R = [w - m - wide, row, wide];
      var top = Math.max(row + s + g, (row + s + h - m - block) / 2);
      cross(at, m, top, s, g, STICK);
      cross(at, w - m - block, top, s, g, FACE);
    } else {
      at.L = [m, m, wide];
      at.R = [w - m - wide, m, wide];
      at.SELECT = [m + (block - wide) / 2, h - m - s, wide];
      var mid = (h - block) / 2;
      cross(at, m, mid, s, g, STICK);
      cross(at, w - m - block, mid, s, g, FACE);
    }
    place(at, s);
  }

  // The scale follows the window, the pointer and the device's pixels.
  window.addEventListener('resize', fit);
  touch.addEventListener('change', fit);
  (function watchPixels() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
      .addEventListener('change', function () { fit(); watchPixels(); }, { once: true });
  })();
  fit();

  // The screen stays on from a press until the round is over (the browser
  // lets go of the lock when the page is hidden; the next press takes it
  // again).
  var lock = null;
  function keepAwake() {
    if (lock || ended || document.hidden || !navigator.wakeLock) return;
    lock = navigator.wakeLock.request('screen');
    lock.then(function (l) {
      lock = l;
      l.addEventListener('release', function () { if (lock === l) lock = null; });
      if (ended) l.release();
    }, function () { lock = null; });
  }
  window.addEventListener('keydown', keepAwake);

  // A control presses its button as the finger goes down: one press a
  // touch however long it stays, each finger its own.
  function press(b) {
    if (window.Module && Module.zarnPress) Module.zarnPress(b.dataset.button);
    keepAwake();
  }
  for (var i = 0; i < buttons.length; i++) {
    buttons[i].addEventListener('pointerdown', function (e) {
      e.preventDefault();
      press(this);
      this.classList.add('down');
      // A short buzz, where the device has one and the page may use it.
      if (navigator.vibrate && (!navigator.userActivation || navigator.userActivation.hasBeenActive))
        navigator.vibrate(15);
    });
    // A screen reader's or a keyboard's click has no finger going down.
    buttons[i].addEventListener('click', function (e) {
      if (e.detail === 0) press(this);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (type) {
      buttons[i].addEventListener(type, function () { this.classList.remove('down'); });
    });
  }
  controls.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  function showError(text) {
    errors.hidden = false;
    errors.textContent += text.replace(/\n?$/, '\n');
  }
  window.addEventListener('error', function (e) { showError(String(e.message)); });

  // Play again: a new build the service worker has waiting takes over now,
  // between two games, and the page loads afresh from it.
  document.getElementById('again').addEventListener('click', function () {
    if (playNext !== null) history.replaceState(null, '', base + playNext);
    var sw = navigator.serviceWorker;
    if (!sw || !sw.controller) return location.reload();
    sw.getRegistration().then(function (r) {
      if (!r || !r.waiting) return location.reload();
      sw.addEventListener('controllerchange', function () { location.reload(); });
      r.waiting.postMessage('take over');
    }, function () { location.reload(); });
  });

  // Courses. "Course of the day" opens today's course by its date (UTC),
  // so that the address names the course; the date is taken afresh as the
  // link is followed. After a round played on a code the page shows the
  // course and the result, and Share hands a short text and a link to that
  // course to the system's share sheet, or else copies them: the page
  // itself sends nothing anywhere.
  var dailies = document.querySelectorAll('#daily, a.daily');
  function today() { return new Date().toISOString().slice(0, 10); }
  for (var d = 0; d < dailies.length; d++) {
    var toToday = function () { this.href = '?course=' + today(); };
    toToday.call(dailies[d]);
    ['click', 'focus', 'pointerenter'].forEach(function (type) {
      dailies[d].addEventListener(type, toToday);
    });
  }
  var result = document.getElementById('result');
  var shared = document.getElementById('shared');
  var sharing = null;
  function courseLink(code) {
    return location.origin + location.pathname + '?course=' + encodeURIComponent(code);
  }
  function courseWords(code) {
    return (/^\d{4}-\d\d-\d\d$/.test(code) ? 'the course of ' : 'course ') + code;
  }
  function onCourse(code) {
    var playing = document.getElementById('playing');
    playing.textContent = '· playing ' + courseWords(code);
    playing.hidden = false;
  }
  function onRound(r) {
    coded = true;
    document.getElementById('share').hidden = false;
    var said = r.shots + ' strokes, par ' + r.par + ', net ' + r.net;
    document.getElementById('result-text').textContent =
      'Round over on ' + courseWords(r.course) + ': ' + said + '.';
    sharing = {
      title: 'Zarn Golf',
      text: 'Zarn Golf, ' + courseWords(r.course) + ': ' + said + '. Play the same nine holes:',
      url: courseLink(r.course),
    };
    shared.textContent = '';
    result.hidden = false;
  }
  function copy() {
    var words = sharing.text + ' ' + sharing.url;
    var said = function () { shared.textContent = 'Copied: paste it wherever you like.'; };
    var byHand = function () { shared.textContent = words; };
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(words).then(said, byHand);
    else byHand();
  }
  document.getElementById('share').addEventListener('click', function () {
    if (!sharing) return;
    if (navigator.share) {
      navigator.share(sharing).then(function () {
        shared.textContent = 'Shared.';
      }, function (e) {
        // The player closing the sheet is no failure; a sheet that cannot
        // be had is: copy instead.
        if (!e || e.name !== 'AbortError') copy();
      });
    } else {
      copy();
    }
  });
  document.getElementById('result-close').addEventListener('click', function () {
    result.hidden = true;
  });

  // Replays. Every run is recorded; at a round's end (and the run's) the
  // page has it as the fragment of an address that plays it and as a file.
  // "Watch again" loads the page at that address; the link is the same
  // address to copy; "Save replay" downloads the file; "Open a replay…"
  // takes a file and loads the page to play it. The game reads both, the
  // page only carries their bytes.
  var base = location.origin + location.pathname;
  var replayLink = document.getElementById('replay-link');
  var note = document.getElementById('replay-note');
  var run = null;
  var coded = false; // the round over was on a course code (Share is shown)
  function showReplay(yes) {
    var parts = document.querySelectorAll('.replay');
    for (var i = 0; i < parts.length; i++) parts[i].hidden = !yes;
  }
  function load(address) {
    history.replaceState(null, '', address);
    location.reload();
  }
  function watchAgain() { if (run) load(base + run.fragment); }
  function save() {
    if (!run) return;
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([run.bytes], { type: 'application/x-zarngolf-replay' }));
    a.download = 'zarngolf.zarnreplay';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }
  var buttonsOf = function (c) { return document.querySelectorAll(c); };
  [['.watch-again', watchAgain], ['.save', save]].forEach(function (b) {
    var all = buttonsOf(b[0]);
    for (var i = 0; i < all.length; i++) all[i].addEventListener('click', b[1]);
  });
  function onReplay(r) {
    run = r;
    replayLink.href = base + r.fragment;
    showReplay(true);
  }
  function onReplayRound(r) {
    var share = document.getElementById('share');
    share.hidden = !coded;
    if (!coded) {
      document.getElementById('result-text').textContent =
        'Round over: ' + r.shots + ' strokes, par ' + r.par + ', net ' + r.net + '.';
      shared.textContent = '';
      result.hidden = false;
    }
    coded = false;
  }
  // A link or a file that cannot be played: one line, and the game starts
  // as usual.
  function onReplayBad(why) {
    watching = false;
    watchBar.hidden = true;
    note.textContent = 'This replay cannot be played: ' + why + '.';
    note.hidden = false;
    fit();
  }
  var pause = document.getElementById('watch-pause');
  var speeds = watchBar.querySelectorAll('[data-speed]');
  function onWatch(w) {
    pause.setAttribute('aria-pressed', String(w.paused));
    pause.textContent = w.paused ? 'Go on' : 'Pause';
    for (var i = 0; i < speeds.length; i++)
      speeds[i].setAttribute('aria-pressed',
        String(Number(speeds[i].dataset.speed) === (w.speed || 16)));
  }
  function watchControl(code) {
    if (window.Module && Module.zarnWatch) Module.zarnWatch(code);
  }
  pause.addEventListener('click', function () { watchControl(0); });
  document.getElementById('watch-stop').addEventListener('click', function () { watchControl(27); });
  for (var sp = 0; sp < speeds.length; sp++)
    speeds[sp].addEventListener('click', function () { watchControl(Number(this.dataset.speed)); });
  // The replay has played: what became of it, and the course to play.
  var playNext = null;
  function onReplayOver(r) {
    over();
    watchBar.hidden = true;
    document.getElementById('end-text').textContent = r.differs
      ? 'The replay stopped matching its own results at ' + r.differs + '.'
      : 'The replay is over.';
    var again = document.getElementById('again');
    again.textContent = r.course ? 'Play ' + courseWords(r.course) : 'Play';
    playNext = r.course ? '?course=' + encodeURIComponent(r.course) : '';
    document.getElementById('end').hidden = false;
    again.focus();
  }
  // A replay's address opened over this page plays it.
  window.addEventListener('hashchange', function () {
    if (location.hash.indexOf('#replay=') === 0) location.reload();
  });
  var picker = document.getElementById('open-file');
  document.getElementById('open').addEventListener('click', function () { picker.click(); });
  picker.addEventListener('change', function () {
    var f = picker.files && picker.files[0];
    if (!f) return;
    f.arrayBuffer().then(function (b) {
      var bytes = new Uint8Array(b), text = '';
      for (var i = 0; i < bytes.length; i += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      try {
        sessionStorage.setItem('zarngolf-replay-file', text);
      } catch (e) {
        showError('zarngolf: cannot keep the replay ' + f.name + ': ' + e.message);
        return;
      }
      load(base);
    });
  });

  function over() {
    ended = true;
    stage.hidden = true;
    fit();
    if (lock && lock.release) lock.release();
  }

  window.Module = {
    canvas: canvas,
    // The game's log goes to the console, a line at a time.
    print: function (line) { console.log(line); },
    printErr: function (line) { console.error(line); showError(line); },
    onFatal: over,
    onCourse: onCourse,
    onRound: onRound,
    onReplay: onReplay,
    onReplayRound: onReplayRound,
    onReplayBad: onReplayBad,
    onReplayOver: onReplayOver,
    onWatch: onWatch,
    onEnd: function () {
      over();
      document.getElementById('end').hidden = false;
      document.getElementById('again').focus();
    },
    // Once the wasm and the pictures are in, the game starts in a task of
    // its own, not in the one that put the pictures in place: the load
    // holds the browser for less at a time.
    monitorRunDependencies: function (left) {
      if (left !== 0 || startDeferred) return;
      startDeferred = true;
      Module.addRunDependency('zarngolf-start');
      setTimeout(function () { Module.removeRunDependency('zarngolf-start'); }, 0);
    },
  };
  var startDeferred = false;
  if (!touch.matches) canvas.focus();

  // Keeps every file of the page for play without a network: the worker
  // beside the page, over the page's folder and nothing above it.
  if (navigator.serviceWorker) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js', { scope: './' }).catch(function (e) {
        console.warn('zarngolf: no offline play: ' + e.message);
      });
    });
  }
})();
