// The page's service worker between two builds, on a copy of the page served
// from a server process of its own:
// - a new build with a file that fails to fetch, or fetches with other
//   bytes than its hash, does not install: no new worker waits or takes
//   over, no cache of it is left, and the old build goes on playing, online
//   and then offline;
// - while a new build waits, reloading the open page (with and without a
//   query) gives every file of the old build, and once no page of the old
//   build is open, a page gets every file of the new one: never a mix.
//   node worker_test.mjs <page directory> <native reference directory>
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { frame565, launch, openPage, waitFor } from './browser.mjs';
import { check, expect, finish, reference, sameFrame } from './checks.mjs';
import { serveApart } from './serve.mjs';
import { readyToGoOffline, workerBuild, workerCache, writeWorker } from './worker.mjs';

const CLOCK = 1700000000;
const [pageDir, refDir] = process.argv.slice(2);
if (!pageDir || !refDir) {
  console.error('usage: node worker_test.mjs <page directory> <reference directory>');
  process.exit(2);
}

const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'zarngolf-builds-'));
fs.cpSync(pageDir, copy, { recursive: true });
const pristine = Object.fromEntries(fs.readdirSync(copy).map((f) => [f, fs.readFileSync(path.join(copy, f))]));
// Puts the copy back as the first build was.
function firstBuild() {
  for (const f of fs.readdirSync(copy)) if (!(f in pristine)) fs.rmSync(path.join(copy, f));
  for (const [f, bytes] of Object.entries(pristine)) fs.writeFileSync(path.join(copy, f), bytes);
}
// A new build of the copy: `files` changed (a comment added), and the worker
// written anew by the build's own step.
function newBuild(mark, files = ['page.css']) {
  const comment = { '.css': `/* ${mark} */`, '.js': `// ${mark}`, '.html': `<!-- ${mark} -->` };
  for (const f of files) fs.appendFileSync(path.join(copy, f), `${comment[path.extname(f)]}\n`);
  writeWorker(copy);
  return workerBuild(copy);
}
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

const server = await serveApart(copy);
const { url } = server;
const browser = await launch();
const { context } = browser;
const first = workerBuild(copy);
const firstCache = workerCache(copy, '/');

// The page's files fetched while `action` runs, each with the builds of
// `builds` whose bytes it had: { 'page.css': ['first'], ... } (a file that
// no build changed has the bytes of all).
async function filesSeen(p, builds, action) {
  const seen = [];
  const onResponse = (r) => seen.push(r);
  p.on('response', onResponse);
  try {
    await action();
    // The game fetches its wasm and data after the page has loaded.
    await waitFor('the game', () => p.evaluate(() => window.Module && Module.zarnFlips >= 1));
  } finally {
    p.off('response', onResponse);
  }
  const out = {};
  for (const r of seen) {
    const u = new URL(r.url());
    if (u.origin !== new URL(p.url()).origin) continue;
    const name = u.pathname === '/' ? 'index.html' : u.pathname.slice(1);
    const hash = sha256(await r.body());
    out[name] = Object.keys(builds).filter((b) => builds[b].files[name] === hash);
  }
  return out;
}
// Whether every file of the page came, and all from the build `want`.
function allFrom(seen, want, what) {
  const files = ['index.html', 'page.css', 'page.js', 'zarngolf.js', 'zarngolf.wasm', 'zarngolf.data'];
  const missing = files.filter((f) => !(f in seen));
  expect(missing.length === 0, `${what}: ${missing.join(', ')} not fetched`);
  const wrong = Object.entries(seen).filter(([, b]) => !b.includes(want));
  expect(wrong.length === 0, `${what}: ${wrong.map(([f, b]) => `${f} of the build(s) [${b}]`).join(', ')}`);
}
// The builds all of `seen` could have come from.
const common = (seen) => Object.values(seen).reduce((all, b) => all.filter((x) => b.includes(x)));
const registration = (p) => p.evaluate(async () => {
  const r = await navigator.serviceWorker.getRegistration();
  return { installing: !!r.installing, waiting: !!r.waiting, active: r.active?.state };
});
// Asks the browser to look for a new build now; resolves once the new
// worker has installed or failed to ('installed', 'redundant', ...).
const update = (p) => p.evaluate(async () => {
  const r = await navigator.serviceWorker.getRegistration();
  await r.update().catch(() => {});
  const fresh = r.installing || r.waiting;
  if (!fresh) return 'none';
  await new Promise((done) => {
    const settled = () => fresh.state !== 'installing' && done();
    settled();
    fresh.addEventListener('statechange', settled);
  });
  return fresh.state;
});

try {
  const { page: p, errors, inFlight } = await openPage(context);
  await p.goto(`${url}?clock=${CLOCK}`);
  await p.evaluate(() => navigator.serviceWorker.ready);
  await p.reload(); // now served by the worker

  // A new build that cannot be fetched whole: one of its files gone from the
  // server, or changed after the build listed its hash.
  const broken = [
    ['a file that fails to fetch', () => fs.rmSync(path.join(copy, 'page.js'))],
    ['a file with the wrong hash', () => fs.appendFileSync(path.join(copy, 'zarngolf.js'), '\n// after the build\n')],
  ];
  for (const [what, breakIt] of broken) {
    await check(`a new build with ${what} does not install, and leaves no cache`, async () => {
      newBuild(what, ['page.css', 'index.html']);
      breakIt();
      try {
        const state = await update(p);
        expect(state === 'redundant', `the new worker ended ${state}`);
        const r = await registration(p);
        expect(!r.installing && !r.waiting && r.active === 'activated', `registration ${JSON.stringify(r)}`);
        const kept = await p.evaluate(() => caches.keys());
        expect(JSON.stringify(kept) === JSON.stringify([firstCache]), `caches ${JSON.stringify(kept)}`);
      } finally {
        firstBuild();
      }
      // The old build plays on: a reload is the first build, whole.
      allFrom(await filesSeen(p, { first }, () => p.reload()), 'first', 'reloaded');
    });
  }

  await check('after a failed new build, the old one plays offline', async () => {
    newBuild('never fetched', ['page.css']);
    fs.rmSync(path.join(copy, 'zarngolf.data'));
    try {
      expect((await update(p)) === 'redundant', 'the new build installed');
    } finally {
      firstBuild();
    }
    await readyToGoOffline(p, inFlight, copy);
    await server.stop();
    await p.goto(`${url}?clock=${CLOCK}`);
    await waitFor('the title', () => p.evaluate(() => window.Module && Module.zarnFlips >= 1));
    await p.keyboard.press('Enter');
    await waitFor('the hole', () => p.evaluate(() => Module.zarnFlips >= 5));
    await p.waitForTimeout(100);
    sameFrame(await frame565(p), reference(refDir, 'hole'), 'first hole offline');
    expect(errors.length === 0, errors.join('; '));
  });
  await p.close();
} finally {
  await server.stop();
}

// A server again, for the reloads while a new build waits.
const again = await serveApart(copy);
try {
  await check('reloads while a new build waits are the old build whole; then the new one whole', async () => {
    const u = again.url;
    const { page: p, errors } = await openPage(context);
    await p.goto(u);
    await p.evaluate(() => navigator.serviceWorker.ready);
    await p.reload(); // now served by the worker
    // Caches an earlier version named by its build alone, and another
    // program's: the new build removes the first as it takes over.
    await p.evaluate(() => Promise.all(['zarngolf-0123456789abcdef', 'another program']
      .map((name) => caches.open(name))));
    const second = newBuild('the waiting build', ['index.html', 'page.css', 'page.js']);
    expect((await update(p)) === 'installed', 'the new build did not install');
    const builds = { first, second };
    for (const address of [u, `${u}?clock=${CLOCK}`, `${u}index.html`]) {
      allFrom(await filesSeen(p, builds, () => p.goto(address)), 'first', `at ${address}`);
      expect((await registration(p)).waiting, `the new build stopped waiting at ${address}`);
    }
    await p.close();
    // Once no page of the first build is open, the new build takes over (the
    // browser may take a moment to let go of the closed page: a page opened
    // meanwhile is the first build, whole).
    const seen = [];
    await waitFor('the new build in charge', async () => {
      const { page: q } = await openPage(context);
      const files = await filesSeen(q, builds, () => q.goto(`${u}?clock=${CLOCK}`));
      await q.close();
      seen.push(JSON.stringify(files));
      const from = common(files);
      expect(from.length > 0, `a page of two builds: ${JSON.stringify(files)}`);
      return from.includes('second');
    }, 20000).catch((e) => {
      throw new Error(`${e.message}: pages saw ${seen.join(' ')}`);
    });
    const { page: q } = await openPage(context);
    await q.goto(u);
    const secondCache = workerCache(copy, '/');
    let kept = [];
    await waitFor('the caches of the first build and of the old naming removed', async () => {
      kept = await q.evaluate(() => caches.keys());
      return kept.length === 2;
    }, 20000).catch((e) => { throw new Error(`${e.message}: caches ${JSON.stringify(kept)}`); });
    expect(JSON.stringify(kept.sort()) === JSON.stringify(['another program', secondCache].sort()),
      `caches ${JSON.stringify(kept)}`);
    await q.close();
    expect(errors.length === 0, errors.join('; '));
  });
} finally {
  await again.stop();
  await browser.close();
  fs.rmSync(copy, { recursive: true, force: true });
}
finish();
