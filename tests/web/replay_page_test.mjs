// Replays on the page, in Chromium, Firefox and WebKit: a nine-hole round on
// a course code, recorded by the page's platform and linked by the native
// game (--link), played from its link up to the round's end (the result as
// the native game's --verify gives it, Share's text and link, the link to
// the replay), "Watch again" playing it once more, then to the replay's end
// and its offer of the same course; a broken link named on the page. In
// Chromium also: the watch controls by mouse, keys and touch, the pause
// holding the frame, a replay file opened and saved, and a run recorded on
// the page played back by the native game with the page's log. Your rounds
// with three runs, the storage kept and refused, in each engine; in
// Chromium also two tabs, and writes refused once the storage has opened.
//   node replay_page_test.mjs <page directory> <native zarngolf> <coded round .zarnreplay> [chromium] [firefox] [webkit]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage, waitFor } from './browser.mjs';
import { check, expect, fail, finish, flips, shown } from './checks.mjs';
import { launchFirefox } from './firefox.mjs';
import { serve } from './serve.mjs';
import { launchWebKit } from './webkit.mjs';
import { nativeGame } from './native.mjs';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const [pageDir, native, codedFile, ...chosen] = process.argv.slice(2);
if (!pageDir || !native || !codedFile) {
  console.error('usage: node replay_page_test.mjs <page directory> <native zarngolf> <coded .zarnreplay> [engines]');
  process.exit(2);
}
const engines = chosen.length ? chosen : ['chromium', 'firefox', 'webkit'];
const CODE = '1700001004';
// A whole round at the fastest speed takes a few seconds; a loaded machine
// may take many times that.
const ROUND_MS = 240000;

const nativeRun = (args, replay) => nativeGame(native, args, replay);

const server = await serve(pageDir);
const base = `http://127.0.0.1:${server.address().port}/`;
const coded = fs.readFileSync(codedFile);
const link = nativeRun(['--link', 'FILE', base], coded).stdout.trim();
const fragment = link.slice(base.length);
// The round as the native game verifies it: "… N strokes, par P, net X, …".
const verified = nativeRun(['--verify', 'FILE'], coded);
const round = /(\d+) strokes, par (\d+), net (-?\d+)/.exec(verified.stdout);
// The recorded round's log, up to where the page's round ends.
const roundLog = fs.readFileSync(path.join(root, 'tests', 'recordings', 'round', 'stdout'), 'latin1')
  .split('\n').filter((l) => l);
const roundEnd = roundLog.indexOf('HOLENO : 10');
const roundFrames = fs.readFileSync(path.join(root, 'tests', 'recordings', 'round', 'frames'), 'latin1');
// Before the page's own scripts: the game then keeps each presentation's
// hash (WebKit's proxy sets it in its own script).
const keepFrames = () => { window.zarnFrameHashes = []; };
// The frames the page presented, against the recorded round's.
async function sameFrames(tab) {
  const got = await tab.evaluate(() => window.zarnFrameHashes);
  const want = roundFrames.split('\n').filter((l) => l);
  const at = want.findIndex((h, i) => got[i] !== h);
  expect(at < 0 && got.length === want.length,
    `${got.length} frames, ${want.length} recorded; the first to differ is frame ${at + 1}`);
}

// Three runs for Your rounds, oldest first, each its own round: the names
// are a page's (older than any run kept while the checks play), the bytes
// the committed replays' and the coded round's, the words in each one's row
// its course ("seconds A..B" or "course C") and its strokes against par.
const replayFile = (file) => fs.readFileSync(path.join(root, 'tests', 'replays', file));
const RUNS = [replayFile('edges.zarnreplay'), replayFile('round.zarnreplay'), coded].map((bytes, i) => {
  const name = `2026110${i + 1}T090000Z-000000000-${i + 1}`;
  const [, from, to, code, strokes, par] = /round 1: (?:seconds (\d+) to (\d+)|course (\d+)): (\d+) strokes, par (\d+)/
    .exec(nativeRun(['--verify', 'FILE'], bytes).stdout);
  const fragment = nativeRun(['--link', 'FILE', base], bytes).stdout.trim().slice(base.length);
  return { name, file: `${name}.zarnreplay`, bytes, fragment,
    words: [code ? `course ${code}` : `seconds ${from}..${to}`, `${strokes} strokes, par ${par}`] };
});

console.log(`the replay link of a nine-hole round on the course ${CODE}: ${link.length} characters ` +
  `(${fragment.length - '#replay='.length} of payload)`);

// A page being loaded afresh has nothing on show yet; a browser whose
// session has ended shows nothing again, and says so at once.
const loading = (none) => (e) => {
  if (/invalid session id/.test(e.message)) throw e;
  return none;
};
const visible = (tab, s) => shown(tab, s).catch(loading(false));
const pressed = (tab, s) => tab.evaluate((q) => document.querySelector(q).getAttribute('aria-pressed'), s);
const click = (tab, s) => tab.evaluate((q) => document.querySelector(q).click(), s);

// The log lines since `from` (WebKit's log starts afresh with each load).
async function logSince(tab, from) {
  const all = await tab.lines();
  return tab.label === 'WebKit' ? all : all.slice(from);
}

// Watches the round from the page just opened at its link, as fast as it
// goes (the 0 key), to the round's end: its result and log.
async function watchRound(tab, from, name) {
  await waitFor('the watch controls', () => visible(tab, '#watch'));
  // The page takes keys once the game has started.
  await waitFor('the first frame', async () => (await flips(tab).catch(loading(0))) >= 1);
  await tab.press('0');
  await waitFor('the fastest speed', async () => (await pressed(tab, '[data-speed="16"]')) === 'true');
  await waitFor(`the round's end (${name})`, () => visible(tab, '#result'), ROUND_MS);
  const log = await logSince(tab, from);
  const want = roundLog.slice(0, roundEnd + 1);
  const got = log.slice(0, want.length);
  expect(got.join('\n') === want.join('\n'),
    `log differs from the recorded round's at line ${got.findIndex((l, i) => l !== want[i]) + 1}`);
}


// Your rounds. The page's storage as the page keeps it: how many runs, put
// where the checks read it (every engine's driver can wait for a value, not
// all for a promise).
// With `clear`, the storage emptied first (once the page has opened it).
const keptRuns = async (tab, clear = false) => {
  await tab.evaluate((emptied) => {
    window.zarnKept = null;
    const open = indexedDB.open('zarngolf');
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction('rounds', emptied ? 'readwrite' : 'readonly').objectStore('rounds');
      if (emptied) store.clear();
      const all = store.getAll();
      all.onsuccess = () => { window.zarnKept = all.result.map((r) => r.name).sort(); db.close(); };
    };
  }, clear);
  return waitFor('the kept runs read', () => tab.evaluate(() => window.zarnKept));
};
const roundsShown = (tab) => tab.evaluate(() => Array.from(document.querySelectorAll('#rounds-list li'),
  (li) => li.textContent));
const said = (tab) => tab.evaluate(() => document.getElementById('rounds-said').textContent);
// Takes in `bytes` as if the player chose a file of them.
const importFile = (tab, bytes) => tab.evaluate((b) => {
  document.getElementById('rounds-said').textContent = '';
  const dt = new DataTransfer();
  dt.items.add(new File([new Uint8Array(b)], 'zarngolf-rounds.tar', { type: 'application/x-tar' }));
  const picker = document.getElementById('rounds-file');
  picker.files = dt.files;
  picker.dispatchEvent(new Event('change'));
}, Array.from(bytes));
// The members of a tar archive: [{ name, bytes }].
function untar(buf) {
  const out = [];
  for (let at = 0; at + 512 <= buf.length && buf[at]; ) {
    const name = buf.subarray(at, at + 100).toString('latin1').replace(/\0.*$/s, '');
    const size = parseInt(buf.subarray(at + 124, at + 136).toString('latin1'), 8);
    out.push({ name, bytes: buf.subarray(at + 512, at + 512 + size) });
    at += 512 + Math.ceil(size / 512) * 512;
  }
  return out;
}

// A tar archive of `members`, as untar reads it back and as the page takes
// it in.
function tar(members) {
  const parts = [];
  for (const { name, bytes } of members) {
    const h = Buffer.alloc(512);
    h.write(name, 0, 'latin1');
    h.write(`${bytes.length.toString(8).padStart(11, '0')}\0`, 124, 'latin1');
    h.write('0', 156, 'latin1');
    h.write('ustar\u000000', 257, 'latin1');
    h.fill(' ', 148, 156);
    const sum = h.reduce((a, b) => a + b, 0);
    h.write(`${sum.toString(8).padStart(6, '0')}\0`, 148, 'latin1');
    parts.push(h, bytes, Buffer.alloc((512 - (bytes.length % 512)) % 512));
  }
  return Buffer.concat([...parts, Buffer.alloc(1024)]);
}
// The list's rows, newest first: [run's name, row's text].
const listedRows = (tab) => tab.evaluate(() => Array.from(document.querySelectorAll('#rounds-list li'),
  (li) => [li.dataset.name, li.textContent]));
// What `selector`'s click hands to the system's share sheet.
const sheetOf = (tab, selector) => tab.evaluate((q) => {
  let got = null;
  Object.defineProperty(navigator, 'share', { configurable: true, value: async (w) => { got = w; } });
  document.querySelector(q).click();
  return got;
}, selector);
// The file Export gives.
async function exportedFile(tab) {
  await tab.evaluate(() => {
    window.zarnExported = null;
    const real = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob) => {
      blob.arrayBuffer().then((b) => { window.zarnExported = Array.from(new Uint8Array(b)); });
      return real(new Blob([]));
    };
    document.getElementById('rounds-export').click();
  });
  return Buffer.from(await waitFor('the exported file', () => tab.evaluate(() => window.zarnExported)));
}

// Before the page's own scripts: the browser refuses the page its storage.
const refuseStorage = () => {
  indexedDB.open = () => { throw new DOMException('refused for the test', 'SecurityError'); };
};
const quitAfterAHole = () => nativeRun(['--link', 'FILE', base],
  fs.readFileSync(path.join(root, 'tests', 'replays', 'leaderboard_quit.zarnreplay'))).stdout.trim();

// The runs listed are `runs` (newest first), each row with its run's words;
// waits for them, naming `what`.
async function listedAre(tab, what, runs) {
  let rows = [];
  await waitFor(what, async () => {
    rows = await listedRows(tab);
    return rows.length === runs.length &&
      runs.every((r, i) => rows[i][0] === r.name && r.words.every((w) => rows[i][1].includes(w)));
  }).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(rows)}`); });
}
// Takes in a file of `runs`; the page's words on it are `words`.
async function takeIn(tab, runs, words) {
  await importFile(tab, tar(runs.map((r) => ({ name: r.file, bytes: r.bytes }))));
  const got = await waitFor(`the file taken in (${words})`, () => said(tab));
  expect(got === words, `the page says "${got}", not "${words}"`);
}
// The game takes the watch controls' clicks once it is watching.
const controlsWork = (tab) => waitFor('the watch controls working', () =>
  tab.evaluate(() => typeof Module.zarnWatch === 'function').catch(loading(false)));
// The replay watched on `tab` stopped by its Stop.
async function stopWatching(tab) {
  await controlsWork(tab);
  await click(tab, '#watch-stop');
  await waitFor("the replay's end", () => visible(tab, '#end'));
}
// The list opened, and drawn with nothing kept.
async function openEmptyList(tab) {
  await click(tab, '#course .rounds-open');
  await waitFor('the empty list', () => tab.evaluate(() =>
    document.getElementById('rounds-summary').textContent.startsWith('No rounds kept yet')));
}
const inRow = (run, button) => `#rounds-list li[data-name="${run.name}"] .${button}`;

// Your rounds with three runs, the storage kept (`stored`) or refused, on a
// page `t` just opened at the short replay's link: which run Share, Delete
// and Watch take, what Export holds and Import takes, and the open list
// showing the run this page keeps as that replay ends (held paused until
// the list is open).
async function threeRuns(t, stored) {
  const [oldest, middle, newest] = RUNS;
  await controlsWork(t);
  await click(t, '#watch-pause');
  await waitFor('paused', async () => (await pressed(t, '#watch-pause')) === 'true');
  if (stored) await keptRuns(t, true);
  await openEmptyList(t);
  await takeIn(t, RUNS, 'Took in 3 runs.');
  await listedAre(t, 'the three runs listed', [newest, middle, oldest]);
  await takeIn(t, RUNS, 'Took in 0 runs; 3 already kept.');
  await listedAre(t, 'the three runs listed once', [newest, middle, oldest]);
  const here = await t.evaluate(() => location.origin + location.pathname);
  const sheet = await sheetOf(t, inRow(middle, 'share'));
  expect(sheet && sheet.url === here + middle.fragment && middle.words.every((w) => sheet.text.includes(w)),
    `Share of the middle run handed ${JSON.stringify(sheet)}`);

  await click(t, '[data-speed="16"]');
  await waitFor('the fastest speed', async () => (await pressed(t, '[data-speed="16"]')) === 'true');
  await click(t, '#watch-pause');
  await waitFor("the replay's end", () => visible(t, '#end'), ROUND_MS);
  const [name] = await waitFor('the watched run listed', async () =>
    (await listedRows(t)).find(([n]) => /-watched$/.test(n)));
  const watched = { name, words: ['2 strokes, par 3, UNFINISHED'] };
  await listedAre(t, 'the watched run listed with the three', [watched, newest, middle, oldest]);
  const all = [watched, newest, middle, oldest];
  const file = untar(await exportedFile(t));
  const names = file.map((m) => m.name);
  expect(JSON.stringify(names) === JSON.stringify(all.map((r) => `${r.name}.zarnreplay`).sort()),
    `the exported file holds ${JSON.stringify(names)}`);
  for (const r of RUNS)
    expect(file.find((m) => m.name === r.file)?.bytes.equals(r.bytes), `${r.file} exported with other bytes`);
  const keptAre = async (runs) => {
    const kept = await keptRuns(t);
    expect(JSON.stringify(kept) === JSON.stringify(runs.map((r) => r.name).sort()), `kept ${JSON.stringify(kept)}`);
  };
  if (stored) await keptAre(all);

  await t.evaluate((q) => {
    document.getElementById('rounds-said').textContent = '';
    document.querySelector(q).click();
  }, inRow(middle, 'delete'));
  const gone = await waitFor('the deletion said', () => said(t));
  expect(gone.startsWith('Deleted the round of 2026-11-02'), `the page says "${gone}"`);
  await listedAre(t, 'the others listed', [watched, newest, oldest]);
  if (stored) await keptAre([watched, newest, oldest]);
  // Taken in again, with less of the oldest run (another's shorter bytes
  // under its name): the deleted run comes back, the oldest stays whole.
  const lessOfOldest = { ...oldest, bytes: replayFile('leaderboard_quit.zarnreplay') };
  await takeIn(t, [lessOfOldest, middle, newest], 'Took in 1 run; 2 already kept.');
  await listedAre(t, 'the four listed again', all);

  // The page as it was is marked: the one loaded afresh is not.
  await t.evaluate((q) => {
    window.zarnGoing = true;
    document.querySelector(q).click();
  }, inRow(middle, 'watch'));
  await waitFor('the middle run watched', async () => (await t.evaluate(() =>
    !window.zarnGoing && location.href).catch(loading(''))) === here + middle.fragment);
  await stopWatching(t);
}

async function engineChecks(tab, open, openRefused) {
  const L = tab.label ? `${tab.label}: ` : '';
  let from = 0;
  await check(`${L}a round on a course code played from its replay link to its end`, async () => {
    await watchRound(tab, from, 'first time');
    expect(round, `native --verify said ${verified.stdout}${verified.stderr}`);
    const text = await tab.evaluate(() => document.getElementById('result-text').textContent);
    for (const w of [`course ${CODE}`, `${round[1]} strokes`, `par ${round[2]}`, `net ${round[3]}`])
      expect(text.includes(w), `the result says "${text}", not ${w}`);
    expect(await tab.evaluate(() => document.getElementById('playing').textContent.includes('1700001004')),
      'the page does not name the course');
  });
  await check(`${L}Share's text and link, and the replay's link`, async () => {
    expect(await visible(tab, '#share'), 'no Share');
    const sheet = await sheetOf(tab, '#share');
    // The page's own address (WebKit's checks reach it through a proxy).
    const here = await tab.evaluate(() => location.origin + location.pathname);
    expect(sheet && sheet.url === `${here}?course=${CODE}` && sheet.text.includes(`${round[1]} strokes, par ${round[2]}`),
      `shared ${JSON.stringify(sheet)}`);
    const href = await tab.evaluate(() => document.getElementById('replay-link').href);
    expect(href === here + fragment, `the replay's link is ${href}`);
  });
  await check(`${L}the round is kept as it ends, before the page goes`, async () => {
    await waitFor('the round in the storage', async () => (await keptRuns(tab)).length === 1);
  });
  await check(`${L}"Watch again" plays it once more`, async () => {
    from = (await tab.lines()).length;
    await click(tab, '#result .watch-again');
    await waitFor('the page again', async () => !(await visible(tab, '#result')) && (await flips(tab)) > 0, 30000);
    await watchRound(tab, from, 'again');
  });
  await check(`${L}the replay's end offers the same course`, async () => {
    await waitFor("the replay's end", () => visible(tab, '#end'), ROUND_MS);
    const said = await tab.evaluate(() => document.getElementById('end').textContent);
    expect(said.includes('The replay is over.') && said.includes(`Play course ${CODE}`), `the end says "${said}"`);
    const log = await logSince(tab, from);
    expect(log.join('\n') === roundLog.join('\n'), "the whole log is not the recorded round's");
    await sameFrames(tab);
  });
  await check(`${L}Your rounds after a reload: the round listed and plotted, shared, exported, deleted, imported once, watched`, async () => {
    // Watched twice, and the page loaded afresh in between: kept once.
    expect((await keptRuns(tab)).length === 1, `kept ${JSON.stringify(await keptRuns(tab))}`);
    await click(tab, '#end .rounds-open');
    await waitFor('the list', async () => (await roundsShown(tab)).length === 1);
    const [line] = await roundsShown(tab);
    for (const w of [`course ${CODE}`, `${round[1]} strokes, par ${round[2]}, net ${round[3]}`, '(watched)'])
      expect(line.includes(w), `the list says "${line}", not ${w}`);
    const against = Number(round[3]) - Number(round[2]);
    const plotted = await tab.evaluate(() => ({
      points: document.querySelectorAll('#rounds-plot circle').length,
      words: document.getElementById('rounds-plot-words').textContent,
      named: document.querySelector('#rounds-plot svg').getAttribute('aria-labelledby'),
    }));
    expect(plotted.points === 1 && plotted.named === 'rounds-plot-words' &&
      plotted.words.includes(`: ${against > 0 ? '+' : ''}${against}.`), `the plot: ${JSON.stringify(plotted)}`);
    const sheet = await sheetOf(tab, '#rounds-list .share');
    const here = await tab.evaluate(() => location.origin + location.pathname);
    expect(sheet && sheet.url === here + fragment, `shared ${JSON.stringify(sheet)}`);
    const exported = await exportedFile(tab);
    const members = untar(exported);
    expect(members.length === 1 && /^\d{8}T\d{6}Z-[0-9a-z-]+-watched\.zarnreplay$/.test(members[0].name),
      `the file holds ${JSON.stringify(members.map((m) => m.name))}`);
    const v = nativeRun(['--verify', 'FILE'], members[0].bytes);
    expect(v.status === 0 && v.stdout.includes(`${round[1]} strokes, par ${round[2]}, net ${round[3]}`),
      `--verify of the exported run: ${v.stdout}${v.stderr}`);
    await click(tab, '#rounds-list .delete');
    await waitFor('the list emptied', async () => (await roundsShown(tab)).length === 0);
    expect((await keptRuns(tab)).length === 0, 'the round is still kept');
    for (const [time, words] of [['first', 'Took in 1 run.'], ['again', 'Took in 0 runs; 1 already kept.']]) {
      await importFile(tab, exported);
      await waitFor(`the file taken in (${time})`, async () => (await said(tab)) === words);
      expect((await roundsShown(tab)).length === 1, `${(await roundsShown(tab)).length} rounds listed`);
    }
    expect((await keptRuns(tab)).length === 1, 'not kept once');
    await click(tab, '#rounds-list .watch');
    await waitFor('the watch controls', () => visible(tab, '#watch'));
    await waitFor('the course named', () => tab.evaluate(() =>
      document.getElementById('playing').textContent.includes('1700001004')).catch(loading(false)));
    // Stopped before its first hole's end: nothing more is kept behind the
    // checks that follow.
    await stopWatching(tab);
  });
  await check(`${L}storage refused: the page says so once, keeps the run in memory, and plays`, async () => {
    const t = await openRefused(quitAfterAHole());
    await waitFor('the words on the page', () => visible(t, '#rounds-note'));
    const words = await t.evaluate(() => document.getElementById('rounds-note').textContent.replace(/\s+/g, ' '));
    expect(words === 'Your rounds are kept only until this page closes: this browser keeps no storage for it.',
      `the page says "${words}"`);
    await waitFor('the first frame', async () => (await flips(t)) >= 1);
    await t.press('0');
    await waitFor("the replay's end", () => visible(t, '#end'), ROUND_MS);
    await click(t, '#end .rounds-open');
    await waitFor('the run listed', async () => (await roundsShown(t)).some((r) => r.includes('2 strokes, par 3, UNFINISHED')));
    const errors = await t.errors();
    expect(errors.length === 0, errors.join('; '));
  });
  for (const [how, opening, stored] of [['kept', open, true], ['refused', openRefused, false]]) {
    await check(`${L}Your rounds of three runs, the storage ${how}: Share, Delete and Watch take the run clicked, ` +
      'Export holds each once, Import takes what is new, and a run kept meanwhile is listed', async () => {
      await threeRuns(await opening(quitAfterAHole()), stored);
    });
  }
  await check(`${L}a broken link is named on the page, and the game starts as usual`, async () => {
    const t = await open(`${base}#replay=AQ`);
    await waitFor('the word on the link', () => visible(t, '#replay-note'));
    const note = await t.evaluate(() => document.getElementById('replay-note').textContent);
    expect(/^This replay cannot be played: [^\n]+\.$/.test(note), `the page says "${note}"`);
    expect(!(await visible(t, '#watch')), 'the watch controls are shown');
    await waitFor('the splash', async () => (await flips(t)) >= 1);
    await t.press('a');
    await waitFor('the instructions', async () => (await flips(t)) >= 2);
    const errors = await t.errors();
    expect(errors.length === 0, errors.join('; '));
  });
}

async function engine(name, launcher, body) {
  const t0 = Date.now();
  let browser;
  try {
    browser = await launcher();
    await body(browser);
  } catch (e) {
    await fail(name, e.stack);
  } finally {
    await browser?.close();
    console.error(`zarngolf: replays in ${name} took ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  }
}

// Chromium: the controls by mouse, keys and touch; the pause; files; a run
// recorded on the page played natively.
async function chromiumOnly(context) {
  const linkOf = (file) => nativeRun(['--link', 'FILE', base],
    fs.readFileSync(path.join(root, 'tests', 'replays', file))).stdout.trim();
  await check('the installed page asks the browser to keep its storage', async () => {
    const { page, tab, errors } = await openPage(context);
    await page.addInitScript(() => {
      const real = window.matchMedia.bind(window);
      window.matchMedia = (q) => (q === '(display-mode: standalone)' ? { matches: true } : real(q));
      window.zarnPersistAsked = 0;
      navigator.storage.persist = async () => { window.zarnPersistAsked++; return true; };
    });
    await page.goto(base);
    await waitFor('the first frame', async () => (await flips(tab)) >= 1);
    expect((await tab.evaluate(() => window.zarnPersistAsked)) === 1, 'not asked once');
    expect(errors.length === 0, errors.join('; '));
    await page.close();
  });
  // Pages at the start screen, each with its list open (the store emptied
  // first); resolves to [{ page, tab }], `init` run before each page's own
  // scripts.
  const listsOpen = async (n, init) => {
    const pages = [];
    for (let i = 0; i < n; i++) {
      const { page, tab } = await openPage(context);
      if (init) await page.addInitScript(init);
      await page.goto(base);
      await waitFor("the game's reader", () => tab.evaluate(() => !!Module.zarnRounds));
      pages.push({ page, tab });
    }
    await keptRuns(pages[0].tab, true);
    for (const { tab } of pages) await openEmptyList(tab);
    return pages;
  };
  const [oldest, middle, newest] = RUNS;
  // The short run ends first and its tab's list is opened; the other tab's
  // round ends after, and the open list shows it without being opened again.
  await check('two tabs each ending a run: both kept, and a list open in one shows the other\'s', async () => {
    // Nothing kept by the checks before (their rounds have the same words).
    await (await listsOpen(1))[0].page.close();
    const tabs = [];
    for (const address of [linkOf('round.zarnreplay'), quitAfterAHole()]) {
      const { page, tab } = await openPage(context);
      await page.goto(address);
      tabs.push({ page, tab });
    }
    for (const { tab } of tabs)
      await waitFor('the first frame', async () => (await flips(tab)) >= 1);
    const [round, quit] = tabs;
    const want = ['1700001004..1700001012', '34 strokes, par 31, net 6, UNDER PAR', '2 strokes, par 3, UNFINISHED'];
    let rows = [];
    const listed = (what, words) => waitFor(what, async () => {
      rows = await roundsShown(quit.tab);
      return words.every((w) => rows.some((r) => r.includes(w)));
    }).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(rows)}`); });
    await quit.page.keyboard.press('0');
    await waitFor("the short replay's end", () => visible(quit.tab, '#end'), ROUND_MS);
    await click(quit.tab, '#end .rounds-open');
    await listed('the short run listed', want.slice(2));
    await round.page.keyboard.press('0');
    await waitFor("the round's end in the other tab", () => visible(round.tab, '#end'), ROUND_MS);
    await listed('both runs listed', want);
    for (const t of tabs) await t.page.close();
  });
  await check('two tabs with three runs: a list open in one follows what the other takes in and deletes', async () => {
    const tabs = await listsOpen(2);
    const [a, b] = tabs.map((p) => p.tab);
    await takeIn(a, RUNS, 'Took in 3 runs.');
    await listedAre(b, 'the runs taken in by the other tab', [newest, middle, oldest]);
    await click(b, inRow(middle, 'delete'));
    await listedAre(a, 'the runs left by the other tab', [newest, oldest]);
    for (const { page } of tabs) await page.close();
  });
  // Writes refused once the storage has opened (a full disk, say): those
  // runs are then kept in the page's memory beside the stored ones, each
  // until a write of it is taken again.
  await check('writes refused after the storage opened, then taken: the runs listed, exported and deleted once', async () => {
    const [{ page, tab }] = await listsOpen(1, () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        if (window.zarnFull) throw new DOMException('full for the test', 'QuotaExceededError');
        return put.apply(this, args);
      };
    });
    await takeIn(tab, RUNS, 'Took in 3 runs.');
    // More of two runs (longer bytes under their names) while the storage
    // is full, and more again of one once it takes writes.
    const more = (run, of) => ({ ...run, bytes: of.bytes, words: of.words });
    await tab.evaluate(() => { window.zarnFull = true; });
    await takeIn(tab, [more(middle, newest), more(newest, oldest)], 'Took in 2 runs.');
    expect(await visible(tab, '#rounds-note'), 'the page does not say that it keeps the rounds only while open');
    await listedAre(tab, 'the fuller runs listed once', [more(newest, oldest), more(middle, newest), oldest]);
    const file = untar(await exportedFile(tab));
    expect(JSON.stringify(file.map((m) => m.name)) === JSON.stringify(RUNS.map((r) => r.file)) &&
      file[1].bytes.equals(newest.bytes) && file[2].bytes.equals(oldest.bytes),
      `the exported file holds ${JSON.stringify(file.map((m) => m.name))}`);
    await tab.evaluate(() => { window.zarnFull = false; });
    await takeIn(tab, [more(middle, oldest)], 'Took in 1 run.');
    await listedAre(tab, 'the run stored again listed once', [more(newest, oldest), more(middle, oldest), oldest]);
    await click(tab, inRow(middle, 'delete'));
    await listedAre(tab, 'the others listed', [more(newest, oldest), oldest]);
    expect(JSON.stringify(await keptRuns(tab)) === JSON.stringify([oldest.name, newest.name]),
      `kept ${JSON.stringify(await keptRuns(tab))}`);
    await page.close();
  });
  // The page's script held back, as on a slow network: the browser paints
  // the page before it arrives. A round on the clock's seconds, so that no
  // course is named below the screen (that line still moves; oddities.md).
  await check("a page opened on a replay's link has its controls from the first paint: nothing moves", async () => {
    const { page, tab } = await openPage(context);
    await page.route('**/page.js', async (r) => {
      await new Promise((resolve) => setTimeout(resolve, 500));
      await r.continue();
    });
    await page.addInitScript(() => {
      window.zarnShifts = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) {
          if (e.hadRecentInput) continue;
          const moved = (e.sources || []).map((s) => s.node?.id || s.node?.nodeName).join(', ');
          window.zarnShifts.push(`${e.value.toFixed(4)} (${moved})`);
        }
      }).observe({ type: 'layout-shift', buffered: true });
    });
    await page.goto(linkOf('round.zarnreplay'));
    await waitFor('a few frames', async () => (await flips(tab)) >= 3);
    // Two frames painted since, for the observer to have reported.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const shifts = await page.evaluate(() => window.zarnShifts);
    expect(shifts.length === 0, `moved: ${shifts.join('; ')}`);
    await page.close();
  });
  await check('a replay recorded natively (tests/replays/round.zarnreplay) plays with its log and frames', async () => {
    const committed = fs.readFileSync(path.join(root, 'tests', 'replays', 'round.zarnreplay'));
    const address = nativeRun(['--link', 'FILE', base], committed).stdout.trim();
    const { page, tab } = await openPage(context);
    await page.addInitScript(keepFrames);
    await page.goto(address);
    await waitFor('the first frame', async () => (await flips(tab)) >= 1);
    await page.keyboard.press('0');
    await waitFor("the replay's end", () => visible(tab, '#end'), ROUND_MS);
    const log = await tab.lines();
    expect(log.join('\n') === roundLog.join('\n'), "the log is not the recorded round's");
    await sameFrames(tab);
    await page.close();
  });
  await check('the watch controls by mouse and keys; the pause holds the frame', async () => {
    const { page, tab } = await openPage(context);
    await page.goto(base + fragment);
    await waitFor('a few frames', async () => (await flips(tab)) >= 3);
    await page.click('[data-speed="4"]');
    await waitFor('4x', async () => (await pressed(tab, '[data-speed="4"]')) === 'true');
    await page.keyboard.press('2');
    await waitFor('2x', async () => (await pressed(tab, '[data-speed="2"]')) === 'true');
    expect((await pressed(tab, '[data-speed="4"]')) === 'false', '4x still pressed');
    await page.click('#watch-pause');
    await waitFor('paused', async () => (await pressed(tab, '#watch-pause')) === 'true');
    const held = await flips(tab);
    await page.waitForTimeout(500);
    expect((await flips(tab)) === held, `${(await flips(tab)) - held} frames while paused`);
    await page.keyboard.press(' ');
    await waitFor('going on', async () => (await flips(tab)) > held);
    await page.keyboard.press('Escape');
    await waitFor('the end on Escape', () => visible(tab, '#end'));
    await page.close();
  });
  await check('the watch controls by touch', async () => {
    const phone = await launch({ hasTouch: true, isMobile: true,
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 });
    try {
    const page = await phone.context.newPage();
    await page.goto(base + fragment);
    await page.waitForSelector('[data-speed="8"]', { state: 'visible' });
    expect(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), 'not a touch screen');
    const box = await page.locator('[data-speed="8"]').boundingBox();
    expect(box.width >= 44 && box.height >= 44, `8x is ${box.width} x ${box.height}`);
    await page.tap('[data-speed="8"]');
    await waitFor('8x by touch', () => page.evaluate(() =>
      document.querySelector('[data-speed="8"]').getAttribute('aria-pressed') === 'true'));
    expect(await page.evaluate(() => document.getElementById('controls').hidden), "the console's controls show");
    } finally {
      await phone.close();
    }
  });
  await check('a replay file opened on the page plays; the run it plays saved', async () => {
    const { page, tab } = await openPage(context);
    await page.goto(base);
    await waitFor('the splash', async () => (await flips(tab)) >= 1);
    await page.setInputFiles('#open-file', { name: 'round.zarnreplay', mimeType: 'application/x-zarngolf-replay', buffer: coded });
    await waitFor('the watch controls', () => visible(tab, '#watch'), 30000);
    await waitFor('the course named', () => page.evaluate(() =>
      document.getElementById('playing').textContent.includes('1700001004')).catch(loading(false)));
    await waitFor('the first frame', async () => (await flips(tab)) >= 1);
    await page.keyboard.press('0');
    await waitFor('the round', () => visible(tab, '#result'), ROUND_MS);
    const saving = page.waitForEvent('download');
    await page.click('#result .save');
    const saved = await saving;
    const bytes = fs.readFileSync(await saved.path());
    expect(saved.suggestedFilename().endsWith('.zarnreplay'), saved.suggestedFilename());
    expect(bytes.equals(coded), `the saved file (${bytes.length} bytes) is not the one opened (${coded.length})`);
    await page.close();
  });
  await check('a run recorded on the page, saved, played natively with its log', async () => {
    const { page, tab, log } = await openPage(context);
    await page.goto(`${base}?clock=1700000000`);
    const at = async (n) => waitFor(`${n} presentations`, async () => (await flips(tab)) >= n);
    await at(1);
    await page.keyboard.press('a');
    await at(2);
    await page.keyboard.press('b');
    await at(3);
    await page.keyboard.press('Enter');
    await at(7);
    await page.keyboard.press('y');
    await at(40);
    await page.keyboard.press('x');
    await waitFor('the shot', async () => log.some((l) => /^TYPE:/.test(l)));
    await page.keyboard.press('Escape');
    await waitFor('the question', async () => log.filter((l) => /^TYPE:2$/.test(l)).length >= 1);
    await page.keyboard.press('y');
    await waitFor('the end screen', () => visible(tab, '#end'));
    const saving = page.waitForEvent('download');
    await page.click('#end .save');
    const bytes = fs.readFileSync(await (await saving).path());
    const v = nativeRun(['--verify', 'FILE'], bytes);
    expect(v.status === 0, `--verify exit ${v.status}: ${v.stdout}${v.stderr}`);
    const w = nativeRun(['--replay', 'FILE'], bytes);
    expect(w.status === 0, `--replay exit ${w.status}: ${w.stderr}`);
    const pageLog = log.join('\n') + '\n';
    expect(w.stdout === pageLog, `the native log differs:\n${w.stdout}\n-- the page's --\n${pageLog}`);
    await page.close();
  });
}

try {
  if (engines.includes('chromium')) {
    await engine('Chromium', () => launch(), async (b) => {
      const open = async (url) => {
        const { page, tab } = await openPage(b.context);
        await page.addInitScript(keepFrames);
        await page.goto(url);
        return tab;
      };
      const refused = async (url) => {
        const { page, tab } = await openPage(b.context);
        await page.addInitScript(refuseStorage);
        await page.goto(url);
        return tab;
      };
      await engineChecks(await open(base + fragment), open, refused);
      await chromiumOnly(b.context);
    });
  }
  if (engines.includes('firefox')) {
    await engine('Firefox', () => launchFirefox(), async (firefox) => {
      const open = async (url) => {
        const t = await firefox.open(url, keepFrames);
        t.label = 'Firefox';
        return t;
      };
      await engineChecks(await open(base + fragment), open, (url) => firefox.open(url, refuseStorage));
    });
  }
  if (engines.includes('webkit')) {
    await engine('WebKit', () => launchWebKit(base), async (webkit) => {
      await engineChecks(await webkit.open(base + fragment), (url) => webkit.open(url),
        (url) => webkit.open(url, { refuseStorage: true }));
    });
  }
} finally {
  server.close();
}
finish();
