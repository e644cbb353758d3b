// The browser side of the platform layer: the canvas, the keyboard, touch
// and pad queue, the wait for input, the clock for tests and the page's end
// and error screens, the course code in the address and a round's result.
// Called from sys_web.cpp and course_web.cpp; the page (web/page.js)
// supplies Module.onEnd, Module.onFatal, Module.onCourse and Module.onRound,
// and presses its on-screen buttons through Module.zarnPress.
mergeInto(LibraryManager.library, {
  $ZARN: {
    queue: [],    // [kind, code]: kind 1 a key (its code below), 2 a pad
                  // button, 3 a console button (buttons.h) pressed on screen
    pad: [],      // the pad buttons down at the last look
    buttons: {},  // the console's buttons by name, from sys_web.cpp
    wake: null,   // resumes the game's wait for input, while it waits
    // Queues an input and ends the game's wait for one, if it waits; the
    // game resumes once the event's handler is done.
    push: function (kind, code) {
      ZARN.queue.push([kind, code]);
      ZARN.resume();
    },
    resume: function () {
      var wake = ZARN.wake;
      ZARN.wake = null;
      if (wake) Promise.resolve().then(function () { wake(1); });
    },
    // The first connected pad the browser reports (it plays, as joystick 0
    // does), or null.
    firstPad: function () {
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      for (var i = 0; i < pads.length; i++)
        if (pads[i] && pads[i].connected) return pads[i];
      return null;
    },
    // A key's code for sys_web.cpp: a printable key as its lower-case
    // character, named keys as their ASCII control code, arrows below zero.
    keyCode: function (e) {
      var named = { Enter: 13, Escape: 27, Tab: 9, Backspace: 8,
                    ArrowUp: -1, ArrowDown: -2, ArrowLeft: -3, ArrowRight: -4 };
      if (e.key in named) return named[e.key];
      if (e.key.length === 1) {
        var c = e.key.toLowerCase().charCodeAt(0);
        if (c > 32 && c < 127) return c;
        if (c === 32) return 32;
      }
      return 0;
    },
    // Your rounds, read by the game's own reader (rounds_web.cpp) for the
    // page: each call gives the runs kept, [{name, bytes}], then asks.
    rounds: function () {
      var call = function (f) { return Module['_zarn_rounds_' + f]; };
      var give = function (runs) {
        call('clear')();
        runs.forEach(function (r) {
          var name = _malloc(lengthBytesUTF8(r.name) + 1);
          stringToUTF8(r.name, name, lengthBytesUTF8(r.name) + 1);
          var bytes = _malloc(r.bytes.length + 1);
          HEAPU8.set(r.bytes, bytes);
          call('add')(name, bytes, r.bytes.length);
          _free(name);
          _free(bytes);
        });
      };
      // Bytes the game gives: a pointer, and an int for their length.
      var taken = function (f) {
        var len = _malloc(4);
        var p = f(len);
        var out = HEAPU8.slice(p, p + HEAP32[len >> 2]);
        _free(len);
        return out;
      };
      return {
        // The list as `--rounds --json` gives it, today by the clock.
        list: function (runs) {
          give(runs);
          return JSON.parse(UTF8ToString(call('json')(Math.floor(Date.now() / 1000))));
        },
        // The link's fragment (#replay=…) of each run, by name.
        links: function (runs) {
          give(runs);
          var out = {};
          runs.forEach(function (r) {
            var name = _malloc(lengthBytesUTF8(r.name) + 1);
            stringToUTF8(r.name, name, lengthBytesUTF8(r.name) + 1);
            out[r.name] = UTF8ToString(call('link')(name));
            _free(name);
          });
          return out;
        },
        // One file with every run.
        archive: function (runs) {
          give(runs);
          return taken(function (len) { return call('archive')(len); });
        },
        // The runs an archive holds, or an Error saying why there are none.
        unarchive: function (bytes) {
          var p = _malloc(bytes.length + 1);
          HEAPU8.set(bytes, p);
          var n = call('unarchive')(p, bytes.length);
          _free(p);
          if (n < 0) return new Error(UTF8ToString(call('why')()));
          var runs = [];
          for (var i = 0; i < n; i++) {
            runs.push({ name: UTF8ToString(call('name')(i)),
                        bytes: taken(function (len) { return call('bytes')(i, len); }) });
          }
          return runs;
        },
      };
    },
    // The standard-layout buttons a pad holds down, the left stick read as
    // the d-pad (12 up, 13 down, 14 left, 15 right).
    padDown: function () {
      var p = ZARN.firstPad();
      var down = [];
      if (!p) return down;
      for (var b = 0; b < p.buttons.length && b < 17; b++)
        if (p.buttons[b].pressed) down[b] = true;
      if (p.axes.length >= 2) {
        if (p.axes[1] < -0.5) down[12] = true;
        if (p.axes[1] > 0.5) down[13] = true;
        if (p.axes[0] < -0.5) down[14] = true;
        if (p.axes[0] > 0.5) down[15] = true;
      }
      return down;
    },
  },

  // Sets up the canvas and the key listeners; returns the test clock from
  // the page's address (?clock=seconds), or -1 for the real one.
  zarn_web_start__deps: ['$ZARN', 'malloc', 'free'],
  zarn_web_start: function (w, h) {
    var canvas = Module.canvas || document.getElementById('screen');
    canvas.width = w;
    canvas.height = h;
    ZARN.ctx = canvas.getContext('2d');
    ZARN.image = ZARN.ctx.createImageData(w, h);
    Module.zarnFlips = 0;
    Module.zarnFlipTimes = [];
    Module.zarnPace = [];
    Module.zarnPolls = 0;
    if (!ZARN.listening) {
      ZARN.listening = true;
      window.addEventListener('keydown', function (e) {
        if (e.ctrlKey || e.altKey || e.metaKey) return;
        // Keys in the page's own panels are theirs.
        if (e.target && e.target.closest && e.target.closest('[data-keys="page"]')) return;
        var code = ZARN.keyCode(e);
        if (!code) return;
        e.preventDefault();
        // A held key gives one press, as the console's buttons do.
        if (!e.repeat) ZARN.push(1, code);
      });
      // A pad that turns up is looked at from the next poll on.
      window.addEventListener('gamepadconnected', ZARN.resume);
      Module.zarnPress = function (name) {
        if (name in ZARN.buttons) ZARN.push(3, ZARN.buttons[name]);
      };
      Module.zarnRounds = ZARN.rounds();
      if (Module.onRoundsReady) Module.onRoundsReady(Module.zarnRounds);
    }
    var m = /[?&]clock=(\d+)/.exec(location.search);
    return m ? Number(m[1]) : -1;
  },

  // The course code in the page's address (?course=…) into `text` (at most
  // `size` bytes with its end); returns its length in bytes, or -1 if the
  // address names none.
  zarn_web_course: function (text, size) {
    var code = new URLSearchParams(location.search).get('course');
    if (code === null) return -1;
    stringToUTF8(code, text, size);
    return lengthBytesUTF8(code);
  },

  // The game plays the course so named.
  zarn_web_playing: function (course) {
    if (Module.onCourse) Module.onCourse(UTF8ToString(course));
  },

  // A round on a course code is over: the course (the round's own code),
  // the strokes, the par and the handicap it was played with.
  zarn_web_round: function (course, shots, par, handicap) {
    if (Module.onRound)
      Module.onRound({ course: UTF8ToString(course), shots: shots, par: par,
                       handicap: handicap, net: shots - handicap });
  },

  // Names a console button for the page's on-screen controls.
  zarn_web_button__deps: ['$ZARN'],
  zarn_web_button: function (name, button) {
    ZARN.buttons[UTF8ToString(name)] = button;
  },

  // Waits for a key, a touch or a pad turning up, and returns 1; returns 0
  // at once if a pad is connected (it has to be looked at on the game's
  // schedule) or an input is already waiting.
  zarn_web_wait__deps: ['$ZARN'],
  zarn_web_wait: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      if (ZARN.queue.length || ZARN.firstPad()) wakeUp(0);
      else ZARN.wake = wakeUp;
    });
  },

  // Shows the part (x, y, w, h) of the RGBA picture at `ptr` that changed
  // (none if w is 0).
  zarn_web_present__deps: ['$ZARN'],
  zarn_web_present: function (ptr, x, y, w, h) {
    var img = ZARN.image, d = img.data, stride = img.width * 4;
    for (var row = y; row < y + h; row++) {
      var from = row * stride + x * 4;
      d.set(HEAPU8.subarray(ptr + from, ptr + from + w * 4), from);
    }
    if (w) ZARN.ctx.putImageData(img, 0, 0, x, y, w, h);
    // For the page's checks: how many presentations, and when the first few
    // went out.
    if (Module.zarnFlips < 16) Module.zarnFlipTimes.push(performance.now());
    Module.zarnFlips++;
  },

  // For the page's checks: each presentation's tick and the time it went
  // out, by the game's own clock, beside the page's clock at that moment;
  // `fresh` if its schedule started afresh there (the first, the first after
  // a wait, or after a stall of more than a second). The last 600 are kept.
  zarn_web_paced: function (due, now, fresh) {
    var pace = Module.zarnPace;
    if (pace.length >= 600) pace.splice(0, 300);
    pace.push({ flip: Module.zarnFlips, due: due, now: now, page: performance.now(), fresh: !!fresh });
  },

  // The next input: 0 for none, otherwise kind * 65536 + (code & 65535).
  zarn_web_next__deps: ['$ZARN'],
  zarn_web_next: function () {
    Module.zarnPolls++; // for the page's checks: a waiting game does not poll
    if (!ZARN.queue.length) {
      var down = ZARN.padDown();
      for (var b = 0; b < 17; b++)
        if (down[b] && !ZARN.pad[b]) ZARN.queue.push([2, b]);
      ZARN.pad = down;
    }
    var e = ZARN.queue.shift();
    return e ? e[0] * 65536 + (e[1] & 65535) : 0;
  },

  // The game has handed over, as it would to the console's menu.
  zarn_web_end: function () {
    if (Module.onEnd) Module.onEnd();
  },

  // The game cannot go on; `text` says why.
  zarn_web_fatal: function (text) {
    if (Module.onFatal) Module.onFatal(UTF8ToString(text));
  },

  // Replays (replay_web.cpp). The replay the page was given, for the game
  // to read: a file opened on the page (kept for the load that follows
  // the choice) or else the address's fragment #replay=…; its bytes into
  // memory at *data (the game frees them), their count at *len. Returns 2
  // for a file, 1 for a link, 0 for none.
  zarn_web_replay_given__deps: ['malloc'],
  zarn_web_replay_given: function (data, len) {
    var bytes = null, kind = 0;
    var file = null;
    try {
      file = sessionStorage.getItem('zarngolf-replay-file');
      sessionStorage.removeItem('zarngolf-replay-file');
    } catch (e) { /* no storage: no file */ }
    if (file !== null) {
      kind = 2;
      bytes = new Uint8Array(file.length);
      for (var i = 0; i < file.length; i++) bytes[i] = file.charCodeAt(i) & 255;
    } else if (location.hash.indexOf('#replay=') === 0) {
      kind = 1;
      bytes = new TextEncoder().encode(location.hash);
    }
    if (!kind) return 0;
    var p = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, p);
    HEAP32[data >> 2] = p;
    HEAP32[len >> 2] = bytes.length;
    return kind;
  },

  // The replay given could not be read: `why`, in one line.
  zarn_web_replay_bad: function (why) {
    if (Module.onReplayBad) Module.onReplayBad(UTF8ToString(why));
  },

  // Watching a replay: the speed (1, 2, 4, 8; 0 the fastest) and whether
  // it is paused. Module.zarnWatch(code) sends the page's watch controls:
  // 0 pause or go on, 1 2 4 8 a speed, 16 the fastest, 27 stop.
  zarn_web_replay_watching__deps: ['$ZARN'],
  zarn_web_replay_watching: function (speed, paused) {
    Module.zarnWatch = function (code) { ZARN.push(4, code); };
    if (Module.onWatch) Module.onWatch({ speed: speed, paused: !!paused });
  },

  // The run so far (or the replay being watched): the address's fragment
  // that plays it, and the file's bytes.
  zarn_web_replay_run: function (fragment, bytes, len) {
    var run = { fragment: UTF8ToString(fragment),
                bytes: HEAPU8.slice(bytes, bytes + len) };
    Module.zarnReplay = run;
    if (Module.onReplay) Module.onReplay(run);
  },

  // A round is over: its strokes, par and the handicap it was played with.
  zarn_web_replay_round: function (shots, par, handicap) {
    if (Module.onReplayRound)
      Module.onReplayRound({ shots: shots, par: par, handicap: handicap,
                             net: shots - handicap });
  },

  // Your rounds (rounds_web.cpp): the clock a run is named by, the page's
  // own number that keeps two pages' runs of the same millisecond apart,
  // and a run to keep under its name (a hole of it ended; again at each
  // hole's end after that).
  zarn_web_now_ms: function () { return Date.now(); },
  zarn_web_tab: function () {
    if (!ZARN.tab) {
      var n = new Uint32Array(1);
      if (window.crypto && crypto.getRandomValues) crypto.getRandomValues(n);
      else n[0] = Math.random() * 4294967296;
      ZARN.tab = n[0] || 1;
    }
    return ZARN.tab;
  },
  zarn_web_tab__deps: ['$ZARN'],
  zarn_web_keep: function (name, bytes, len) {
    if (Module.onKeep)
      Module.onKeep({ name: UTF8ToString(name), bytes: HEAPU8.slice(bytes, bytes + len) });
  },

  // For the page's checks: whether they keep each presentation's hash (in
  // window.zarnFrameHashes, set before the page loads), and one more.
  zarn_web_frame_hashes: function () {
    return Array.isArray(window.zarnFrameHashes) ? 1 : 0;
  },
  zarn_web_frame_hash: function (hex) {
    window.zarnFrameHashes.push(UTF8ToString(hex));
  },

  // The replay played to its end: its course's name ('' for a run on the
  // clock's seconds), and where it stopped matching its own results ('').
  zarn_web_replay_over: function (course, differs) {
    if (Module.onReplayOver)
      Module.onReplayOver({ course: UTF8ToString(course),
                            differs: UTF8ToString(differs) });
  },
});
