// The page's service worker as the build writes it, for the checks that
// make new builds of a copy of the page.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { waitFor } from './browser.mjs';

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'src', 'platform', 'web');

// The build's own step that writes the page's service worker into `dir`.
export function writeWorker(dir) {
  execFileSync('cmake', [`-DPAGE=${dir}`, `-DTEMPLATE=${path.join(web, 'sw.js.in')}`,
    '-P', path.join(web, 'page_worker.cmake')]);
}

// The worker's own record of the build in `dir`: each file's SHA-256 by its
// name, and the build's name.
export function workerBuild(dir) {
  const text = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  const files = Object.fromEntries([...text.matchAll(/^ {2}'([^']+)': '([0-9a-f]{64})',$/gm)]
    .map((m) => [m[1], m[2]]));
  return { build: /const BUILD = '([0-9a-f]+)'/.exec(text)[1], files };
}

// The cache that keeps the build in `dir` when the page is served at the
// path `folder` (ending in a slash).
export const workerCache = (dir, folder) => `zarngolf ${folder} ${workerBuild(dir).build}`;

// Waits until the page `p` (playwright's, its requests followed by
// `inFlight`, as openPage gives it) may lose its server: the worker's cache
// for the build in `dir`, served at `folder`, holds every file of it, and no
// request of the page is waiting for an answer.
export async function readyToGoOffline(p, inFlight, dir, folder = '/') {
  const name = workerCache(dir, folder);
  const files = Object.keys(workerBuild(dir).files);
  let missing = files;
  await p.waitForLoadState('load');
  await waitFor('the page to be kept whole and no request in flight', async () => {
    missing = await p.evaluate(async ([cache, names]) => {
      if (!(await caches.has(cache))) return names;
      const kept = new Set((await (await caches.open(cache)).keys()).map((r) => new URL(r.url).pathname));
      const at = (n) => new URL(n === 'index.html' ? './' : n, new URL(cache.split(' ')[1], location.origin)).pathname;
      return names.filter((n) => !kept.has(at(n)));
    }, [name, files]);
    return missing.length === 0 && inFlight().length === 0;
  }, 60000).catch((e) => {
    throw new Error(`${e.message}: not yet kept: [${missing.join(', ')}]; in flight: [${inFlight().join(', ')}]`);
  });
}
