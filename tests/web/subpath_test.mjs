// The page unpacked from the web zip and served at a subpath of a site,
// beside another site's page at the root, as a host would put it: it plays
// (the first hole equal to the native one), asks for nothing outside its
// folder, is installable with its manifest and worker over its folder alone,
// and plays offline after one visit. A second copy of it at another path (a
// build of its own) is a second install with its own cache, and leaves the
// first one's alone.
//   node subpath_test.mjs <unpacked page folder> <native reference directory>
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { frame565, launch, openPage, waitFor } from './browser.mjs';
import { check, expect, finish, reference, sameFrame } from './checks.mjs';
import { serveApart } from './serve.mjs';
import { workerCache, writeWorker } from './worker.mjs';

const CLOCK = 1700000000;
const [pageDir, refDir] = process.argv.slice(2);
if (!pageDir || !refDir) {
  console.error('usage: node subpath_test.mjs <unpacked page folder> <reference directory>');
  process.exit(2);
}
const HERE = '/games/zarngolf/';
const THERE = '/games/zarngolf-next/';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zarngolf-site-'));
// Another site's page at the root, with nothing of the game's.
const other = path.join(work, 'root');
fs.mkdirSync(other);
fs.writeFileSync(path.join(other, 'index.html'),
  '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Another site</title>' +
  '<link rel="icon" href="data:,"></head>' +
  '<body><p id="other">Another site</p></body></html>\n');
// The second copy: another build of the page (one file changed).
const next = path.join(work, 'next');
fs.cpSync(pageDir, next, { recursive: true });
fs.appendFileSync(path.join(next, 'page.css'), '/* the next build */\n');
writeWorker(next);

const site = await serveApart(other, { [HERE]: pageDir, [THERE]: next });
const here = new URL(HERE, site.url).href;
const there = new URL(THERE, site.url).href;
const browser = await launch();
const { context } = browser;
const cdp = async (p) => context.newCDPSession(p);

// Opens `url`, waits for its worker to be ready; resolves to the page, the
// addresses it asked for, and its errors.
async function visit(url) {
  const { page, errors } = await openPage(context);
  const asked = [];
  page.on('request', (r) => asked.push(r.url()));
  await page.goto(url);
  // A worker that cannot register never gets ready.
  await page.evaluate(() => Promise.race([navigator.serviceWorker.ready,
    new Promise((_, no) => setTimeout(() => no(new Error('no worker ready in 10 s')), 10000))]))
    .catch((e) => errors.push(`worker: ${e.message}`));
  return { page, asked, errors };
}
// Plays from the title into the first hole and compares it with the native
// game's.
async function firstHole(p, what) {
  await waitFor('the title', () => p.evaluate(() => window.Module && Module.zarnFlips >= 1));
  await p.keyboard.press('Enter');
  // The hole, the information line, the control panel, the ball.
  await waitFor('the hole', () => p.evaluate(() => Module.zarnFlips >= 5));
  await p.waitForTimeout(100);
  sameFrame(await frame565(p), reference(refDir, 'hole'), what);
}

try {
  const first = await visit(`${here}?clock=${CLOCK}`);

  await check(`at ${HERE}: the first hole is the native one`, async () => {
    await firstHole(first.page, `first hole at ${HERE}`);
    expect(first.errors.length === 0, first.errors.join('; '));
  });

  await check('every address the page asks for is inside its folder', async () => {
    const outside = first.asked.filter((u) => !u.startsWith(here));
    expect(outside.length === 0, `asked for ${outside.join(' ')}`);
    for (const name of ['index.html', 'zarngolf.js', 'zarngolf.wasm', 'zarngolf.data'])
      expect(first.asked.some((u) => new URL(u).pathname === HERE + (name === 'index.html' ? '' : name)),
        `${name} not fetched from ${HERE}`);
  });

  await check("the manifest's start_url, scope and icons and the worker's scope are the folder", async () => {
    const { page } = first;
    const href = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
    expect(href === `${here}manifest.webmanifest`, `manifest at ${href}`);
    const manifest = await (await fetch(href)).json();
    expect(new URL(manifest.start_url, href).href === here, `start_url ${manifest.start_url}`);
    expect(new URL(manifest.scope, href).href === here, `scope ${manifest.scope}`);
    for (const icon of manifest.icons) {
      const url = new URL(icon.src, href);
      expect(url.href.startsWith(here), `icon ${url.href} outside the folder`);
      const r = await fetch(url);
      expect(r.ok && r.headers.get('content-type') === 'image/png', `icon ${url.href}: ${r.status}`);
    }
    const [scope, script] = await page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return [r.scope, r.active.scriptURL];
    });
    expect(scope === here, `the worker's scope is ${scope}`);
    expect(script === `${here}sw.js`, `the worker is ${script}`);
  });

  await check(`Chromium finds the page at ${HERE} installable`, async () => {
    const { installabilityErrors } = await (await cdp(first.page)).send('Page.getInstallabilityErrors');
    const left = installabilityErrors.filter((e) => e.errorId !== 'in-incognito');
    expect(left.length === 0, JSON.stringify(left));
  });

  const second = await visit(there);
  await check(`a second copy at ${THERE} is an install of its own, with its own cache`, async () => {
    const regs = await second.page.evaluate(async () =>
      (await navigator.serviceWorker.getRegistrations()).map((r) => r.scope).sort());
    expect(JSON.stringify(regs) === JSON.stringify([there, here].sort()), `registrations ${regs}`);
    const want = [workerCache(pageDir, HERE), workerCache(next, THERE)].sort();
    await waitFor('both caches', async () =>
      JSON.stringify((await second.page.evaluate(() => caches.keys())).sort()) === JSON.stringify(want))
      .catch(async (e) => {
        throw new Error(`${e.message}: ${JSON.stringify(await second.page.evaluate(() => caches.keys()))}, ` +
          `want ${JSON.stringify(want)}`);
      });
    expect(second.errors.length === 0, second.errors.join('; '));
  });

  await check("the site's own page at / is left to the site: no worker of the game's", async () => {
    const { page, errors } = await openPage(context);
    await page.goto(site.url);
    expect((await page.textContent('#other')) === 'Another site', 'not the site\'s own page');
    expect(await page.evaluate(() => navigator.serviceWorker.controller === null),
      'a worker of the game serves the root page');
    expect(errors.length === 0, errors.join('; '));
    await page.close();
  });

  await check('after one visit, both copies play with the server stopped', async () => {
    await site.stop();
    expect(!(await fetch(site.url).then(() => true, () => false)), 'the server still answers');
    for (const [p, url, what] of [[first.page, here, HERE], [second.page, there, THERE]]) {
      await p.goto(`${url}?clock=${CLOCK}`);
      await firstHole(p, `first hole at ${what} offline`);
    }
    const css = await second.page.evaluate(() => fetch('page.css').then((r) => r.text()));
    expect(css.includes('the next build'), `${THERE} is not its own build offline`);
    const errors = [...first.errors, ...second.errors];
    expect(errors.length === 0, errors.join('; '));
  });
} finally {
  await browser.close();
  await site.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
finish();
