// A static file server for the built page, on 127.0.0.1 only.
//   node serve.mjs <page directory> [port] [/path/=directory ...]
// Each /path/=directory serves another folder at that path of the same
// site (the page at a subpath beside another site's page, say).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves `root` at / and each folder of `mounts` ({ '/path/': directory })
// at its path, on `port` (0: any free one); resolves to the server. With
// `gzip`, what a client takes gzipped goes gzipped, as most hosts send it
// (the pictures excepted: they are compressed already).
export function serve(root, port = 0, mounts = {}, { gzip = false } = {}) {
  // The longest path first, so that a folder inside another is its own.
  const at = Object.entries({ '/': root, ...mounts })
    .map(([p, dir]) => [p.endsWith('/') ? p : `${p}/`, path.resolve(dir)])
    .sort((a, b) => b[0].length - a[0].length);
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    // A folder's address without its slash is sent to the folder, as web
    // servers do, so that the page's relative addresses resolve inside it.
    if (at.some(([p]) => name === p.slice(0, -1) && p !== '/')) {
      res.writeHead(301, { location: `${name}/` }).end();
      return;
    }
    const [prefix, base] = at.find(([p]) => name.startsWith(p));
    name = name.slice(prefix.length - 1);
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(base, path.normalize(name));
    if (!file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      const headers = {
        'content-type': types[path.extname(file)] || 'application/octet-stream',
        'cache-control': 'no-store',
      };
      if (gzip && path.extname(file) !== '.png') {
        headers.vary = 'accept-encoding';
        if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
          headers['content-encoding'] = 'gzip';
          data = zlib.gzipSync(data);
        }
      }
      res.writeHead(200, headers);
      res.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// Serves `root` (and `mounts`, as serve() takes them) from a server process
// of its own; resolves to its address and stop(), which ends the process.
export async function serveApart(root, mounts = {}) {
  const args = Object.entries(mounts).map(([p, dir]) => `${p}=${dir}`);
  const child = spawn(process.execPath, [fileURLToPath(import.meta.url), root, '0', ...args],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  const gone = new Promise((done) => child.once('exit', done));
  let said = '';
  const url = await new Promise((resolve, reject) => {
    child.stderr.on('data', (d) => {
      said += d;
      const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(said);
      if (m) resolve(m[0]);
    });
    gone.then(() => reject(new Error(`the server ended: ${said}`)));
  });
  return { url, stop: async () => { if (child.exitCode === null) child.kill(); await gone; } };
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [root, port, ...more] = process.argv.slice(2);
  if (!root || more.some((m) => !/^\/.*=./.test(m))) {
    console.error('usage: node serve.mjs <page directory> [port] [/path/=directory ...]');
    process.exit(2);
  }
  const mounts = Object.fromEntries(more.map((m) => [m.slice(0, m.indexOf('=')), m.slice(m.indexOf('=') + 1)]));
  const server = await serve(root, Number(port || 8080), mounts);
  // Stopped (stop() of serveApart), it takes no new connection and ends
  // once the requests it has are answered: an answer is never cut off.
  process.once('SIGTERM', () => {
    server.close(() => process.exit(0));
    server.closeIdleConnections();
  });
  console.error(`zarngolf: serving ${root} at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
