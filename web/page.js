// The page around the game: the canvas at a whole-number scale, the end
// screen in place of the console's menu, and errors shown as well as logged.
(function () {
  var canvas = document.getElementById('screen');
  var errors = document.getElementById('error');

  function fit() {
    var room = Math.min((window.innerWidth - 16) / 320,
                        (window.innerHeight - 80) / 240);
    var scale = Math.max(1, Math.floor(room));
    canvas.style.width = 320 * scale + 'px';
    canvas.style.height = 240 * scale + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  function showError(text) {
    errors.hidden = false;
    errors.textContent += text.replace(/\n?$/, '\n');
  }
  window.addEventListener('error', function (e) { showError(String(e.message)); });

  document.getElementById('again').addEventListener('click', function () {
    location.reload();
  });

  window.Module = {
    canvas: canvas,
    // The game's log goes to the console, a line at a time.
    print: function (line) { console.log(line); },
    printErr: function (line) { console.error(line); showError(line); },
    onFatal: function () { canvas.hidden = true; },
    onEnd: function () {
      canvas.hidden = true;
      document.getElementById('end').hidden = false;
      document.getElementById('again').focus();
    },
  };
  canvas.focus();
})();
