// Debian's WebKitGTK: its WebKitWebDriver drives MiniBrowser on a private
// X server (Xvfb), spoken to in the W3C WebDriver protocol over HTTP.
//
// That protocol has no console: the page is served here through a proxy that
// puts a small script at the top of index.html, which keeps the console's
// lines and the page's errors for the checks to read.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { waitFor } from './browser.mjs';

const MINIBROWSER = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser'];

// The console's log lines and the page's errors, kept from the first line on.
const PROBE = `<script>
window.zarnTest = { log: [], errors: [] };
// A page opened with the storage refused (open(url, { refuseStorage })).
if (/[?&]zarn-refuse-storage/.test(location.search)) {
  indexedDB.open = function () { throw new DOMException('refused for the test', 'SecurityError'); };
}
window.zarnFrameHashes = []; // the game keeps each presentation's hash here
(function () {
  var log = console.log, error = console.error;
  var text = function (a) { return Array.prototype.join.call(a, ' '); };
  console.log = function () { zarnTest.log.push(text(arguments)); return log.apply(console, arguments); };
  console.error = function () { zarnTest.errors.push('console: ' + text(arguments)); return error.apply(console, arguments); };
  addEventListener('error', function (e) { zarnTest.errors.push('page: ' + e.message); });
  addEventListener('unhandledrejection', function (e) { zarnTest.errors.push('page: ' + e.reason); });
})();
</script>`;

// WebDriver's codes for the keys the checks press.
const KEYS = { Enter: '\uE007', Escape: '\uE00C' };

const freePort = () => new Promise((resolve, reject) => {
  const s = net.createServer();
  s.once('error', reject);
  s.listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

// A process that is ended by `stop`, and whose ending before then is a fault.
function start(command, args, env) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  let out = '';
  let said = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { said += d; });
  const gone = new Promise((done) => child.once('exit', done));
  return {
    out: () => out,
    said: () => said,
    stop: async () => { if (child.exitCode === null && child.signalCode === null) child.kill(); await gone; },
  };
}

// The page of `upstream` (http://127.0.0.1:port/) with PROBE in its HTML.
function probeProxy(upstream) {
  const server = http.createServer(async (req, res) => {
    try {
      const r = await fetch(new URL(req.url, upstream));
      let body = Buffer.from(await r.arrayBuffer());
      const type = r.headers.get('content-type') || 'application/octet-stream';
      if (type.startsWith('text/html')) body = Buffer.from(body.toString('utf8').replace('<head>', `<head>\n${PROBE}`));
      res.writeHead(r.status, { 'content-type': type, 'cache-control': 'no-store' });
      res.end(body);
    } catch (e) {
      res.writeHead(502).end(String(e));
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Starts the X server, the driver and MiniBrowser; resolves to
// { open(url), close() }, open resolving to a tab for checks.mjs.
export async function launchWebKit(upstream) {
  const binary = process.env.MINIBROWSER || MINIBROWSER.find((b) => fs.existsSync(b));
  if (!binary) throw new Error(`no MiniBrowser in ${MINIBROWSER.join(' or ')}`);
  const stops = [];
  const close = async () => { for (const s of stops.reverse()) await s(); };
  try {
    const x = start('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp']);
    stops.push(x.stop);
    // -displayfd: it takes the first free display and says which.
    const display = await waitFor('Xvfb', () => /^(\d+)\n/.exec(x.out())?.[1], 20000)
      .catch((e) => { throw new Error(`${e.message}: ${x.said()}`); });
    const port = await freePort();
    const driver = start('WebKitWebDriver', [`--port=${port}`], { DISPLAY: `:${display}` });
    stops.push(driver.stop);
    const base = `http://127.0.0.1:${port}`;
    const call = async (method, where, body) => {
      const r = await fetch(base + where, {
        method, headers: { 'content-type': 'application/json' }, body: body && JSON.stringify(body),
      });
      const { value } = await r.json();
      if (value && value.error) {
        // A session that ended on its own: what the driver and the browser
        // it started said last.
        const said = value.error === 'invalid session id' ? driver.said().trim().slice(-800) : '';
        throw new Error(`WebDriver ${where}: ${value.error}: ${value.message}${said ? ` (the driver said: ${said})` : ''}`);
      }
      return value;
    };
    await waitFor('WebKitWebDriver', () => fetch(`${base}/status`).then((r) => r.ok, () => false), 20000);
    const proxy = await probeProxy(upstream);
    stops.push(() => new Promise((done) => proxy.close(done)));
    const { sessionId } = await call('POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    } } });
    const session = (method, where, body) => call(method, `/session/${sessionId}${where}`, body);
    stops.push(() => session('DELETE', '').catch(() => {}));
    const proxied = `http://127.0.0.1:${proxy.address().port}`;
    return {
      async open(url, { refuseStorage = false } = {}) {
        const u = new URL(url);
        // A word in the address for the probe, which the page passes over.
        if (refuseStorage) u.searchParams.append('zarn-refuse-storage', '');
        await session('POST', '/url', { url: proxied + u.pathname + u.search + u.hash });
        return webkitTab(session);
      },
      close,
    };
  } catch (e) {
    await close();
    throw e;
  }
}

function webkitTab(session) {
  const evaluate = (fn, arg) => session('POST', '/execute/sync',
    { script: `return (${fn}).apply(null, arguments);`, args: [arg ?? null] });
  return {
    label: 'WebKit',
    evaluate,
    async press(key) {
      const value = KEYS[key] || key;
      await session('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard',
        actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
    },
    wait: (ms) => new Promise((r) => setTimeout(r, ms)),
    lines: () => evaluate(() => window.zarnTest.log),
    errors: () => evaluate(() => window.zarnTest.errors),
  };
}
