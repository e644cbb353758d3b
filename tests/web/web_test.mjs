// Plays the browser build in headless Chromium and checks it against the
// native game: the start-up lines, A/B/Enter on the start screens, the first
// hole's frame for the same clock second, the meter's 60 steps a second, a
// shot's report, the quit question, the end screen, a pad, a waiting screen
// at rest, the desktop page's size; then on a phone's screen with touch: the
// on-screen controls and where they sit upright and on its side, a shot
// played with taps alone, installability, offline play after one visit, a
// new build taking over whole; and no errors.
// The checks that Firefox and WebKit run too (engines_test.mjs) are in
// checks.mjs.
//   node web_test.mjs <page directory> <native reference directory> [screenshot.png] [phone.png]
// The reference directory is what zarn_web_reference writes for CLOCK.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { frame565, launch, openPage, waitFor } from './browser.mjs';
import {
  check, checkLayout, CLOCK, CONTROLS, expect, finish, flipsReach as reach, layoutChecks,
  meterCheck, nativeGame, noErrors, sameFrame, shotChecks, standInMotor, standInWakeLock,
  startChecks, tapChecks, touchStyleCheck,
} from './checks.mjs';
import { serve, serveApart } from './serve.mjs';
import { readyToGoOffline, workerCache, writeWorker } from './worker.mjs';
const [pageDir, refDir, screenshot, phoneShot] = process.argv.slice(2);
// The native reference for the course 2026-12-15 (zarn_web_reference run at
// its first second), for the course checks; COURSE_REFERENCE names it.
const courseDir = process.env.COURSE_REFERENCE;
if (!pageDir || !refDir) {
  console.error('usage: node web_test.mjs <page directory> <reference directory> [screenshot.png] [phone.png]');
  process.exit(2);
}

const native = nativeGame(refDir);
const reference = native.frame;

const server = await serve(pageDir);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
const { page, log, tab } = await openPage(browser.context);
const flipsReach = (n) => reach(tab, n);

try {
  await page.goto(`${base}?clock=${CLOCK}`);
  await startChecks(tab, native);
  await meterCheck(tab);
  if (screenshot) {
    const box = await page.locator('#screen').boundingBox();
    const clip = { x: Math.round(box.x), y: Math.round(box.y),
                   width: Math.round(box.width), height: Math.round(box.height) };
    await page.screenshot({ path: screenshot, clip });
  }
  await shotChecks(tab);

  await check('the end screen, then play again', async () => {
    await waitFor('the end screen', () => page.isVisible('#end'));
    expect(await page.isHidden('#screen'), 'the game is still on show');
    expect(/thanks for playing/i.test(await page.textContent('#end')), 'no thanks');
    expect(!log.includes('bye bye'), 'the game played on past its hand-over');
    log.length = 0;
    await page.click('#again');
    await waitFor('a new start', () => log.length >= 3);
    expect(log.slice(0, 3).join('|') === 'init done|video mode set|joystick init',
      `got ${JSON.stringify(log.slice(0, 3))}`);
  });

  await check('the title waits at rest: no polls until a press', async () => {
    await flipsReach(1);
    const polls = () => page.evaluate(() => Module.zarnPolls);
    const before = await polls();
    await page.waitForTimeout(500);
    // Every tick would be 30 polls; at rest the wait does not wake at all.
    expect((await polls()) === before, `${(await polls()) - before} polls in 500 ms at the title`);
    await page.keyboard.press('a');
    await flipsReach(2);
    expect((await polls()) > before, 'the press was not polled');
  });

  await check('the desktop page: no on-screen controls, the canvas 960 x 720 in a 1280 x 900 window', async () => {
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.waitForTimeout(100);
    for (const name of CONTROLS) {
      const n = await page.getByRole('button', { name, exact: true }).count();
      expect(n === 0, `a button named ${name} on the desktop page`);
    }
    const box = await page.locator('#screen').boundingBox();
    expect(box.width === 960 && box.height === 720, `canvas ${box.width} x ${box.height}`);
    await page.setViewportSize({ width: 1280, height: 720 });
  });

  await check('a pad plugged in while the title rests; A and B on the start screens', async () => {
    // A pad held by the test, plugged in once the title rests: face button
    // 0 (A) then 1 (B).
    await page.addInitScript(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.testPad = { connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
      window.plugged = [];
      navigator.getGamepads = () => window.plugged;
    });
    await page.goto(`${base}?clock=${CLOCK}`);
    await flipsReach(1);
    const resting = await page.evaluate(() => Module.zarnPolls);
    await page.waitForTimeout(300);
    expect((await page.evaluate(() => Module.zarnPolls)) === resting, 'the title polls with no pad');
    await page.evaluate(() => {
      plugged.push(testPad);
      window.dispatchEvent(new Event('gamepadconnected'));
    });
    const tap = async (b) => {
      await page.evaluate((i) => { testPad.buttons[i].pressed = true; }, b);
      await page.waitForTimeout(100);
      await page.evaluate((i) => { testPad.buttons[i].pressed = false; }, b);
    };
    await tap(0);
    await flipsReach(2);
    sameFrame(await frame565(page), reference('instructs'), 'instructions');
    await tap(1);
    await flipsReach(3);
    sameFrame(await frame565(page), reference('splash2'), 'splash');
    // Pads send no events: with one connected, the waiting screen looks at
    // it on every tick (30 in 500 ms) rather than sleeping until an event.
    // A busy machine may hold ticks up: ten polls within five seconds.
    const p0 = await page.evaluate(() => Module.zarnPolls);
    await waitFor('ten polls with a pad connected and nothing pressed',
      async () => (await page.evaluate(() => Module.zarnPolls)) >= p0 + 10, 5000);
  });

  await noErrors(tab);

  if (courseDir) await courseChecks(browser.context);
} finally {
  await browser.close();
}

// Course codes: ?course= reaches the game, the page links to today's course,
// a bad code is named, and a round's result can be shared.
async function courseChecks(context) {
  const COURSE = '2026-12-15'; // its first hole is the clock's 1797292800
  const courseLog = fs.readFileSync(path.join(courseDir, 'log.txt'), 'utf8').split('\n');
  const courseHole = fs.readFileSync(path.join(courseDir, 'hole.rgb565'));
  const holeLines = (lines) => lines.filter((l) => /^(PAR|X) :/.test(l)).join('|');
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
  const { page: p, log: plog, errors: perrors } = await openPage(context);
  const pflips = () => p.evaluate(() => (window.Module && Module.zarnFlips) || 0);

  await check('?course= plays the course: the first hole is the native one for its second', async () => {
    // The test clock says another day: the code wins.
    await p.goto(`${base}?course=${COURSE}&clock=${CLOCK}`);
    await waitFor('the splash', async () => (await pflips()) >= 1);
    await p.keyboard.press('Enter');
    await waitFor('the first hole', async () => (await pflips()) >= 5);
    await p.waitForTimeout(100);
    sameFrame(await frame565(p), new Uint16Array(courseHole.buffer, courseHole.byteOffset,
      courseHole.length / 2), `first hole of the course ${COURSE}`);
    expect(holeLines(plog) === holeLines(courseLog),
      `log ${holeLines(plog)}, native ${holeLines(courseLog)}`);
    const playing = await p.textContent('#playing');
    expect(playing.includes(`the course of ${COURSE}`), `the page says "${playing}"`);
  });

  await check('"Course of the day" opens today\'s course by its date', async () => {
    const days = [0, 1].map((s) => new Date(Date.now() - s * 1000).toISOString().slice(0, 10));
    await p.hover('#daily');
    const href = await p.getAttribute('#daily', 'href');
    expect(days.some((d) => href === `?course=${d}`), `the link is ${href}`);
  });

  await check("a round's result: the course, strokes, par and net, shared as text and a link", async () => {
    // What the game's side hands the page once the ninth hole is holed
    // (course_web.cpp); a whole round is not played here.
    await p.evaluate(() => Module.onRound({ course: '2026-12-15', shots: 52, par: 36,
      handicap: 28, net: 24 }));
    expect(await p.isVisible('#result'), 'no result shown');
    const said = await p.textContent('#result-text');
    for (const w of ['the course of 2026-12-15', '52 strokes', 'par 36', 'net 24'])
      expect(said.includes(w), `"${w}" not in "${said}"`);
    // No share sheet in headless Chromium: a copy to the clipboard.
    expect(!(await p.evaluate(() => 'share' in navigator)), 'this Chromium has a share sheet');
    await p.click('#share');
    await waitFor('the copy', async () => /copied/i.test(await p.textContent('#shared')));
    const copied = await p.evaluate(() => navigator.clipboard.readText());
    const link = `${base}?course=2026-12-15`;
    expect(copied.includes('52 strokes, par 36, net 24') && copied.endsWith(link),
      `copied "${copied}"`);
    // A share sheet, stood in for: the same text and link go to it.
    await p.evaluate(() => {
      window.sheet = [];
      navigator.share = async (what) => { sheet.push(what); };
    });
    await p.evaluate(() => Module.onRound({ course: '1797292809', shots: 40, par: 37,
      handicap: 28, net: 12 }));
    await p.click('#share');
    const sheet = await waitFor('the share sheet', () => p.evaluate(() => sheet[0]));
    expect(sheet.url === `${base}?course=1797292809` && sheet.text.includes('course 1797292809') &&
      sheet.text.includes('40 strokes, par 37, net 12'), `shared ${JSON.stringify(sheet)}`);
    // The link opens that course.
    const { page: q } = await openPage(context);
    await q.goto(sheet.url + `&clock=${CLOCK}`);
    await waitFor('the course named', async () => /course 1797292809/.test(await q.textContent('#playing')));
    await q.close();
  });

  await check('a bad code in the address is named on the page', async () => {
    const { page: q } = await openPage(context);
    await q.goto(`${base}?course=2026-02-30`);
    await waitFor('the error', () => q.isVisible('#error'));
    const text = await q.textContent('#error');
    expect(text.includes("bad course code '2026-02-30'") && text.includes('no such day'), text);
    await q.close();
  });

  await check('no page errors with a course', async () => {
    expect(perrors.length === 0, perrors.join('; '));
  });
  await p.close();
}

async function phoneChecks(context) {
  // The screen's wake lock and the vibration motor, stood in for (headless
  // Chromium offers neither).
  await context.addInitScript(standInWakeLock);
  await context.addInitScript(standInMotor);
  const { page, tab } = await openPage(context);
  const cdp = await context.newCDPSession(page);

  await page.goto(`${base}?clock=${CLOCK}`);
  await layoutChecks(tab);

  await check('the canvas follows a new device pixel ratio', async () => {
    // Two device pixels to a CSS pixel: three of them per game pixel fit.
    // (This Chromium changes an emulated ratio without telling the page's
    // media queries; a window a pixel narrower makes it look.)
    await cdp.send('Emulation.setDeviceMetricsOverride',
      { width: 843, height: 390, deviceScaleFactor: 2, mobile: true });
    await waitFor('a new layout', () => page.evaluate(() => devicePixelRatio === 2 && innerWidth === 843));
    await page.waitForTimeout(100);
    const c = await page.locator('#screen').boundingBox();
    await cdp.send('Emulation.setDeviceMetricsOverride',
      { width: 844, height: 390, deviceScaleFactor: 3, mobile: true });
    await waitFor('the old layout', () => page.evaluate(() => devicePixelRatio === 3 && innerWidth === 844));
    await page.waitForTimeout(100);
    expect(Math.abs(c.width * 2 - 960) < 0.1, `canvas ${c.width} CSS px wide at 2 to 1`);
    await checkLayout(tab, 844, 390);
  });

  await touchStyleCheck(tab);
  await tapChecks(tab, async () => {
    if (phoneShot) await page.screenshot({ path: phoneShot });
  });

  await check('Chromium finds the page installable', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const left = installabilityErrors.filter((e) => e.errorId !== 'in-incognito');
    expect(left.length === 0, JSON.stringify(left));
  });

  await check('after one visit the game loads and plays with the server stopped', async () => {
    const { url, stop } = await serveApart(pageDir);
    const { page: p, errors: e, inFlight } = await openPage(context);
    try {
      await p.goto(`${url}?clock=${CLOCK}`);
      await p.evaluate(() => navigator.serviceWorker.ready);
      await readyToGoOffline(p, inFlight, pageDir);
      await stop();
      expect(!(await fetch(url).then(() => true, () => false)), 'the server still answers');
      await p.reload();
      await waitFor('the title', () => p.evaluate(() => window.Module && Module.zarnFlips >= 1));
      await p.getByRole('button', { name: 'B', exact: true }).tap();
      await waitFor('the hole', () => p.evaluate(() => Module.zarnFlips >= 5));
      await p.waitForTimeout(100);
      sameFrame(await frame565(p), reference('hole'), 'first hole offline');
      expect(e.length === 0, e.join('; '));
    } finally {
      await p.close();
      await stop();
    }
  });

  await check('a new build takes over whole, at the next load or at play again; its old cache goes', async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'zarngolf-page-'));
    fs.cpSync(pageDir, copy, { recursive: true });
    const { url, stop } = await serveApart(copy);
    const cacheName = () => workerCache(copy, '/');
    const css = (p) => p.evaluate(() => fetch('page.css').then((r) => r.text()));
    const caches = (p) => p.evaluate(() => caches.keys());
    // A new build: one file changes, and the build writes the worker anew;
    // the open page `p` has the browser fetch it, and it waits.
    const rebuild = async (p, mark) => {
      const before = cacheName();
      fs.appendFileSync(path.join(copy, 'page.css'), `/* ${mark} */\n`);
      writeWorker(copy);
      expect(cacheName() !== before, 'the new build kept the old cache name');
      await p.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        await r.update();
        const fresh = r.installing || r.waiting;
        await new Promise((done) => {
          const ready = () => fresh.state !== 'installing' && done();
          ready();
          fresh.addEventListener('statechange', ready);
        });
      });
      // The new build waits, and the open page goes on with its own build's
      // files.
      await p.waitForTimeout(500);
      expect(await p.evaluate(async () => !!(await navigator.serviceWorker.getRegistration()).waiting),
        'the new build did not wait for the open page to close');
      expect(!(await css(p)).includes(mark), 'the open page got a file of the new build');
    };
    const visit = async () => {
      const p = await context.newPage();
      await p.goto(url);
      await p.evaluate(() => navigator.serviceWorker.ready);
      return p;
    };
    try {
      const p = await visit();
      await p.reload(); // now served by the worker
      await rebuild(p, 'the next build');
      await p.close();
      // With no page of the old build open, a page opened next is the new
      // build's (the browser may take a moment to let go of the closed page:
      // a page opened meanwhile is still the old build's, whole).
      const seen = [];
      await waitFor('the new build in charge', async () => {
        const q = await visit();
        const got = [await caches(q), (await css(q)).includes('the next build')];
        await q.close();
        seen.push(JSON.stringify(got));
        return JSON.stringify(got) === JSON.stringify([[cacheName()], true]);
      }).catch((e) => {
        throw new Error(`${e.message}: pages saw ${seen.join(' ')}`);
      });
      // "Play again" hands over to a waiting build before it reloads.
      const r = await visit();
      await rebuild(r, 'the build after');
      const reloaded = r.waitForEvent('load', { timeout: 10000 });
      await r.evaluate(() => document.getElementById('again').click());
      await reloaded;
      expect((await css(r)).includes('the build after'), 'play again did not bring the waiting build');
      await waitFor('the old cache gone', async () =>
        JSON.stringify(await caches(r)) === JSON.stringify([cacheName()]));
      await r.close();
    } finally {
      await stop();
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });

  await noErrors(tab, 'no page errors on the phone');
}

// --- On a phone -------------------------------------------------------------
const phone = await launch({
  viewport: { width: 390, height: 844 },
  hasTouch: true,
  isMobile: true,
  deviceScaleFactor: 3,
});
try {
  await phoneChecks(phone.context);
} finally {
  await phone.close();
  server.close();
}


finish();
