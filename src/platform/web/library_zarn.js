// The browser side of the platform layer: the canvas, the keyboard and pad
// queue, the clock for tests and the page's end and error screens. Called
// from sys_web.cpp; the page (web/index.html) supplies Module.onEnd and
// Module.onFatal.
mergeInto(LibraryManager.library, {
  $ZARN: {
    queue: [],    // [kind, code]: kind 1 a key (its code below), 2 a pad button
    pad: [],      // the pad buttons down at the last look
    ctx: null,
    image: null,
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
    // The standard-layout buttons a pad holds down, the left stick read as
    // the d-pad (12 up, 13 down, 14 left, 15 right).
    padDown: function () {
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      var down = [];
      for (var i = 0; i < pads.length; i++) {
        var p = pads[i];
        if (!p || !p.connected) continue;
        for (var b = 0; b < p.buttons.length && b < 17; b++)
          if (p.buttons[b].pressed) down[b] = true;
        if (p.axes.length >= 2) {
          if (p.axes[1] < -0.5) down[12] = true;
          if (p.axes[1] > 0.5) down[13] = true;
          if (p.axes[0] < -0.5) down[14] = true;
          if (p.axes[0] > 0.5) down[15] = true;
        }
        break; // the first pad plays, as joystick 0 does
      }
      return down;
    },
  },

  // Sets up the canvas and the key listeners; returns the test clock from
  // the page's address (?clock=seconds), or -1 for the real one.
  zarn_web_start__deps: ['$ZARN'],
  zarn_web_start: function (w, h) {
    var canvas = Module.canvas || document.getElementById('screen');
    canvas.width = w;
    canvas.height = h;
    ZARN.ctx = canvas.getContext('2d');
    ZARN.image = ZARN.ctx.createImageData(w, h);
    Module.zarnFlips = 0;
    Module.zarnFlipTimes = [];
    if (!ZARN.listening) {
      ZARN.listening = true;
      window.addEventListener('keydown', function (e) {
        if (e.ctrlKey || e.altKey || e.metaKey) return;
        var code = ZARN.keyCode(e);
        if (!code) return;
        e.preventDefault();
        // A held key gives one press, as the console's buttons do.
        if (!e.repeat) ZARN.queue.push([1, code]);
      });
    }
    var m = /[?&]clock=(\d+)/.exec(location.search);
    return m ? Number(m[1]) : -1;
  },

  // Shows the RGBA picture at `ptr` on the canvas.
  zarn_web_present__deps: ['$ZARN'],
  zarn_web_present: function (ptr) {
    var img = ZARN.image;
    img.data.set(HEAPU8.subarray(ptr, ptr + img.data.length));
    ZARN.ctx.putImageData(img, 0, 0);
    // For the page's checks: how many presentations, and when the first few
    // went out.
    if (Module.zarnFlips < 16) Module.zarnFlipTimes.push(performance.now());
    Module.zarnFlips++;
  },

  // The next input: 0 for none, otherwise kind * 65536 + (code & 65535).
  zarn_web_next__deps: ['$ZARN'],
  zarn_web_next: function () {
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
});
