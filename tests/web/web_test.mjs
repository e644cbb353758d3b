// Plays the browser build in headless Chromium and checks it against the
// native game: the start-up lines, A/B/Enter on the start screens, the first
// hole's frame for the same clock second, the meter's 60 steps a second, a
// shot's report, the quit question, the end screen, a pad, a waiting screen
// at rest, the desktop page's size; then on a phone's screen with touch: the
// on-screen controls and where they sit upright and on its side, a shot
// played with taps alone, installability, offline play after one visit, a
// new build taking over whole; and no errors.
//   node web_test.mjs <page directory> <native reference directory> [screenshot.png] [phone.png]
// The reference directory is what zarn_web_reference writes for CLOCK.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { frame565, launch, openPage, waitFor } from './browser.mjs';
import { serve } from './serve.mjs';

const CLOCK = 1700000000;
const here = path.dirname(fileURLToPath(import.meta.url));
const [pageDir, refDir, screenshot, phoneShot] = process.argv.slice(2);
// The native reference for the course 2026-12-15 (zarn_web_reference run at
// its first second), for the course checks; COURSE_REFERENCE names it.
const courseDir = process.env.COURSE_REFERENCE;
if (!pageDir || !refDir) {
  console.error('usage: node web_test.mjs <page directory> <reference directory> [screenshot.png] [phone.png]');
  process.exit(2);
}

const reference = (name) => {
  const b = fs.readFileSync(path.join(refDir, `${name}.rgb565`));
  return new Uint16Array(b.buffer, b.byteOffset, b.length / 2);
};
const nativeLog = fs.readFileSync(path.join(refDir, 'log.txt'), 'utf8').split('\n').filter((l) => l);

// A colour as the 16-bit display holds it.
const rgb565 = (r, g, b) => ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
const FRAME_YELLOW = rgb565(192, 192, 0);
const DARK_GREEN = rgb565(0, 51, 0);

let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok: ${name}`);
  } catch (e) {
    failed++;
    console.log(`FAILED: ${name}: ${e.message}`);
  }
}
function expect(cond, message) {
  if (!cond) throw new Error(message);
}

// Where two frames differ, in words.
function sameFrame(got, want, what) {
  expect(got.length === want.length, `${what}: ${got.length} pixels, want ${want.length}`);
  let diff = 0;
  let first = -1;
  for (let i = 0; i < want.length; i++) {
    if (got[i] !== want[i]) {
      if (first < 0) first = i;
      diff++;
    }
  }
  expect(diff === 0, `${what}: ${diff} pixels differ from the native game's, the first at ` +
    `(${first % 320}, ${Math.floor(first / 320)}): ${got[first]?.toString(16)} != ${want[first]?.toString(16)}`);
}

const server = await serve(pageDir);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
const { page, log, errors } = await openPage(browser.context);
const flips = () => page.evaluate(() => (window.Module && Module.zarnFlips) || 0);
// Waits for the game to present `n` frames in all and then to settle.
async function flipsReach(n) {
  await waitFor(`${n} presentations`, async () => (await flips()) >= n);
  await page.waitForTimeout(100);
  expect((await flips()) === n, `${await flips()} presentations, want ${n}`);
}
const lineAfter = (from, re) => log.slice(from).find((l) => re.test(l));
// The console's controls by the names a screen reader reads.
const CONTROLS = ['A', 'B', 'X', 'Y', 'L', 'R', 'SELECT', 'Up', 'Down', 'Left', 'Right'];

try {
  await page.goto(`${base}?clock=${CLOCK}`);

  await check('start-up lines', async () => {
    await waitFor('start-up lines', () => log.length >= 3);
    expect(log.slice(0, 3).join('|') === 'init done|video mode set|joystick init',
      `got ${JSON.stringify(log.slice(0, 3))}`);
  });

  await check('splash screen as the native game draws it', async () => {
    await flipsReach(1);
    sameFrame(await frame565(page), reference('splash'), 'splash');
  });

  await check('A on the splash shows the instructions', async () => {
    await page.keyboard.press('a');
    await flipsReach(2);
    sameFrame(await frame565(page), reference('instructs'), 'instructions');
  });

  await check('B on the instructions goes back to the splash', async () => {
    await page.keyboard.press('b');
    await flipsReach(3);
    sameFrame(await frame565(page), reference('splash2'), 'splash');
  });

  await check('Enter on the splash starts: the first hole is the native one', async () => {
    await page.keyboard.press('Enter');
    // The hole, the information line, the control panel, the ball.
    await flipsReach(7);
    sameFrame(await frame565(page), reference('hole'), `first hole for clock ${CLOCK}`);
    expect(log.join('\n') === nativeLog.join('\n'),
      `log differs from the native game's:\n${log.join('\n')}\n-- native --\n${nativeLog.join('\n')}`);
  });

  await check('the meter swings 60 steps a second', async () => {
    await page.keyboard.press('y'); // aim done: the meter starts
    await waitFor('the meter', async () => (await flips()) >= 12);
    const rate = await page.evaluate(async () => {
      const count = () => [Module.zarnFlips, performance.now()];
      const [f0, t0] = count();
      await new Promise((r) => setTimeout(r, 3000));
      const [f1, t1] = count();
      return ((f1 - f0) * 1000) / (t1 - t0);
    });
    expect(rate >= 60 * 0.97 && rate <= 60 * 1.03, `${rate.toFixed(2)} steps a second`);
    if (screenshot) {
      const box = await page.locator('#screen').boundingBox();
      const clip = { x: Math.round(box.x), y: Math.round(box.y),
                     width: Math.round(box.width), height: Math.round(box.height) };
      await page.screenshot({ path: screenshot, clip });
    }
  });

  await check("a shot's report", async () => {
    // A weak shot may leave the ball on its tee, which reports nothing: X
    // goes in while the bar is between 15 and 25 of 40. Seven presentations
    // draw the hole, Y draws the aim once more, and the meter presents once
    // per step from there: 1, 2, ... 40, 39, ... 0, 1, ...
    await waitFor('the bar between 15 and 25', async () => {
      const step = ((await flips()) - 8) % 80;
      return step >= 15 && step <= 25;
    });
    const from = log.length;
    await page.keyboard.press('x');
    const type = await waitFor('a message box', () => lineAfter(from, /^TYPE:\d+$/))
      .catch(async (e) => {
        throw new Error(`${e.message}; ${await flips()} presentations; log after X: ` +
          JSON.stringify(log.slice(from)));
      });
    const kind = Number(type.slice(5));
    // The frame line of that kind of box, as the report shows it.
    const corner = { 1: [81, 101], 2: [81, 96], 4: [6, 101] }[kind];
    expect(corner, `report in a box of kind ${kind}`);
    expect(lineAfter(from, /^ANG:0 {2}-- QUAD:\d+ -- {2}ANG2:\d+ {2}-- {2}COS:/), 'no cosine line for the aim of 0');
    await page.waitForTimeout(100);
    const f = await frame565(page);
    expect(f[corner[1] * 320 + corner[0]] === FRAME_YELLOW, 'no frame line where the box should be');
    expect(f[(corner[1] - 1) * 320 + corner[0] - 1] === DARK_GREEN, 'no dark-green outline round the box');
  });

  await check('the quit question, answered yes', async () => {
    const from = log.length;
    await page.keyboard.press('Escape');
    await waitFor('the question', () => lineAfter(from, /^TYPE:2$/));
    await page.waitForTimeout(100);
    const f = await frame565(page);
    expect(f[96 * 320 + 81] === FRAME_YELLOW, 'no two-line box on screen');
    await page.keyboard.press('y');
    await waitFor('the answer', () => lineAfter(from, /^CHECKQUIT : 1$/));
  });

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
    const p0 = await page.evaluate(() => Module.zarnPolls);
    await page.waitForTimeout(500);
    const p1 = await page.evaluate(() => Module.zarnPolls);
    expect(p1 - p0 >= 10, `${p1 - p0} polls in 500 ms with a pad connected`);
  });

  await check('no page errors', async () => {
    expect(errors.length === 0, errors.join('; '));
  });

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

// Where each control and the canvas sit, in CSS pixels.
async function boxes(page) {
  const out = {};
  for (const name of CONTROLS) {
    const button = page.getByRole('button', { name, exact: true });
    expect((await button.count()) === 1, `${await button.count()} buttons named ${name}`);
    expect(await button.isVisible(), `${name} not shown`);
    out[name] = await button.boundingBox();
  }
  out.canvas = await page.locator('#screen').boundingBox();
  return out;
}
const overlap = (a, b) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const mid = (b) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });

// The controls and the canvas of a phone's screen of `width` x `height`.
async function checkLayout(page, width, height) {
  const upright = height > width;
  const b = await boxes(page);
  const c = b.canvas;
  const dpr = await page.evaluate(() => devicePixelRatio);
  // A whole number of device pixels per game pixel, as large as the issue's
  // shares of the screen ask: three upright, four on its side, at 3 to 1.
  const k = (c.width * dpr) / 320;
  expect(Math.abs(k - Math.round(k)) < 0.02 && Math.abs((c.height * dpr) / 240 - k) < 0.02,
    `${k} device pixels per game pixel`);
  if (upright) expect(c.width >= 0.8 * width, `canvas ${c.width} of ${width} wide`);
  else expect(c.height >= 0.75 * height, `canvas ${c.height} of ${height} high`);
  const names = Object.keys(b);
  for (const n of names) {
    const r = b[n];
    expect(r.x >= 0 && r.y >= 0 && r.x + r.width <= width + 0.01 && r.y + r.height <= height + 0.01,
      `${n} at ${JSON.stringify(r)} outside the screen`);
    if (n !== 'canvas') expect(r.width >= 44 && r.height >= 44, `${n} only ${r.width} x ${r.height}`);
    for (const m of names)
      if (m < n) expect(!overlap(r, b[m]), `${n} overlaps ${m}`);
  }
  // The stick as a cross, the face buttons as a diamond.
  for (const [top, left, right, bottom] of [['Up', 'Left', 'Right', 'Down'], ['Y', 'X', 'B', 'A']]) {
    const [t, l, r, d] = [b[top], b[left], b[right], b[bottom]].map(mid);
    expect(Math.abs(t.x - d.x) < 1 && Math.abs(l.y - r.y) < 1 && t.y < l.y && l.y < d.y &&
      l.x < t.x && t.x < r.x, `${top} ${left} ${right} ${bottom} not a cross`);
  }
  const stickRight = Math.max(...['Up', 'Down', 'Left', 'Right'].map((n) => b[n].x + b[n].width));
  const faceLeft = Math.min(...['A', 'B', 'X', 'Y'].map((n) => b[n].x));
  expect(stickRight < faceLeft, 'the stick is not left of the face buttons');
  // L and R at the top corners, SELECT between them.
  for (const n of CONTROLS) {
    expect(b.L.x <= b[n].x && b.L.y <= b[n].y, `L is not top left of ${n}`);
    expect(b.R.x + b.R.width >= b[n].x + b[n].width && b.R.y <= b[n].y, `R is not top right of ${n}`);
  }
  expect(mid(b.L).x < mid(b.SELECT).x && mid(b.SELECT).x < mid(b.R).x, 'SELECT not between L and R');
  if (upright) {
    for (const n of CONTROLS) expect(b[n].y >= c.y + c.height, `${n} not below the canvas`);
  } else {
    expect(stickRight <= c.x, 'the stick is not left of the canvas');
    expect(faceLeft >= c.x + c.width, 'the face buttons are not right of the canvas');
  }
  const scroll = await page.evaluate(() => [document.documentElement.scrollWidth,
    document.documentElement.scrollHeight, innerWidth, innerHeight]);
  expect(scroll[0] <= scroll[2] && scroll[1] <= scroll[3], `the page scrolls: ${scroll}`);
}

async function phoneChecks(context) {
  // The screen's wake lock and the vibration motor, stood in for so that
  // their use can be seen (headless Chromium offers neither).
  await context.addInitScript(() => {
    window.wakeLog = [];
    const lock = {
      request: async (type) => {
        wakeLog.push(`request ${type}`);
        const sentinel = new EventTarget();
        sentinel.release = async () => {
          wakeLog.push('release');
          sentinel.dispatchEvent(new Event('release'));
        };
        return sentinel;
      },
    };
    Object.defineProperty(navigator, 'wakeLock', { value: lock, configurable: true });
    window.buzzes = 0;
    navigator.vibrate = () => ++window.buzzes > 0;
  });
  const { page, log, errors: phoneErrors } = await openPage(context);
  const lineAfter = (from, re) => log.slice(from).find((l) => re.test(l));
  const cdp = await context.newCDPSession(page);
  const flips = () => page.evaluate(() => (window.Module && Module.zarnFlips) || 0);
  const settle = async () => {
    let n;
    do {
      n = await flips();
      await page.waitForTimeout(100);
    } while ((await flips()) !== n);
    return n;
  };
  const centre = async (name) => mid(await page.getByRole('button', { name, exact: true }).boundingBox());
  // Fingers down on the named controls at once, and up again `hold` ms later.
  const touch = async (names, hold = 50) => {
    const touchPoints = [];
    for (const [i, n] of names.entries()) touchPoints.push({ ...(await centre(n)), id: i + 1 });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
    await page.waitForTimeout(hold);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  // One tap; waits for the presentation that answers it.
  const tap = async (name, presentations = 1) => {
    const n = await flips();
    await touch([name]);
    await waitFor(`${name} answered`, async () => (await flips()) >= n + presentations);
  };

  await page.goto(`${base}?clock=${CLOCK}`);
  await waitFor('the title', async () => (await flips()) >= 1);

  await check('phone upright (390 x 844): the controls by role and name, where they sit', async () => {
    await checkLayout(page, 390, 844);
  });

  await check('phone on its side (844 x 390): the controls by role and name, where they sit', async () => {
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForTimeout(100);
    await checkLayout(page, 844, 390);
  });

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
    await checkLayout(page, 844, 390);
  });

  await check('nothing scrolls, zooms, selects or opens a menu under a finger', async () => {
    const got = await page.evaluate(() => {
      const s = getComputedStyle(document.body);
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      const b = document.querySelector('#controls button');
      b.dispatchEvent(menu);
      return [s.touchAction, s.userSelect, menu.defaultPrevented];
    });
    expect(got[0] === 'none' && got[1] === 'none' && got[2], `touch-action, user-select, menu: ${got}`);
  });

  await check('a shot played with taps alone: B, Right, Y, X', async () => {
    await tap('B', 4); // the hole, the information line, the panel, the ball
    expect((await page.evaluate(() => wakeLog.join())) === 'request screen',
      'no wake lock taken on the first press');
    await tap('Right'); // 90
    // A press counts as the finger goes down, once however long it stays.
    const held = await flips();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart',
      touchPoints: [{ ...(await centre('L')), id: 1 }] });
    await waitFor('L answered with the finger down', async () => (await flips()) === held + 1);
    await page.waitForTimeout(600);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    expect((await settle()) === held + 1, 'a held finger pressed more than once'); // 85
    // Two fingers at once, each its own press: L and R, back to 85.
    await touch(['L', 'R']);
    expect((await settle()) === held + 3, 'two fingers did not press twice');
    await tap('R'); // 90
    const f0 = await settle();
    if (phoneShot) await page.screenshot({ path: phoneShot });
    const from = log.length;
    await tap('Y'); // the aim is set: the meter swings
    // X while the bar is between 15 and 25 of 40 (see "a shot's report").
    await waitFor('the bar between 15 and 25', async () => {
      const step = ((await flips()) - (f0 + 1)) % 80;
      return step >= 15 && step <= 25;
    });
    await touch(['X']);
    await waitFor('the shot', () => lineAfter(from, /^TYPE:\d+$/)).catch(async (e) => {
      throw new Error(`${e.message}; ${(await flips()) - f0} presentations since the aim; ` +
        `log after Y: ${JSON.stringify(log.slice(from))}`);
    });
    expect(lineAfter(from, /^ANG:90 /), `no ANG:90 in ${JSON.stringify(log.slice(from))}`);
    expect(!lineAfter(from, /^ANG:(?!90 )/), 'another aim in the log');
    expect((await page.evaluate(() => buzzes)) > 0, 'no buzz on a press');
  });

  await check('SELECT and Y quit; the controls go with the game, and the screen may sleep', async () => {
    const from = log.length;
    await touch(['SELECT']);
    await waitFor('the question', () => lineAfter(from, /^TYPE:2$/));
    await touch(['Y']);
    await waitFor('the end screen', () => page.isVisible('#end'));
    expect(lineAfter(from, /^CHECKQUIT : 1$/), 'no CHECKQUIT : 1');
    expect(await page.isHidden('#controls'), 'the controls stay on the end screen');
    const wake = await page.evaluate(() => wakeLog.join());
    expect(wake === 'request screen,release', `wake lock: ${wake}`);
  });

  await check('Chromium finds the page installable', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const left = installabilityErrors.filter((e) => e.errorId !== 'in-incognito');
    expect(left.length === 0, JSON.stringify(left));
  });

  await check('after one visit the game loads and plays with the server stopped', async () => {
    const { url, stop } = await serveApart(pageDir);
    const { page: p, errors: e } = await openPage(context);
    try {
      await p.goto(`${url}?clock=${CLOCK}`);
      await p.evaluate(() => navigator.serviceWorker.ready);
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
    const cacheName = () => /const CACHE = '([^']+)'/.exec(fs.readFileSync(path.join(copy, 'sw.js'), 'utf8'))[1];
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

  await check('no page errors on the phone', async () => {
    expect(phoneErrors.length === 0, phoneErrors.join('; '));
  });
}

// Serves `dir` from a server process of its own; resolves to its address
// and stop(), which ends the process.
async function serveApart(dir) {
  const child = spawn(process.execPath, [path.join(here, 'serve.mjs'), dir, '0'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  child.stderr.on('data', (d) => { said += d; });
  const url = await waitFor('the server', () => /http:\/\/127\.0\.0\.1:\d+\//.exec(said)?.[0]);
  const gone = new Promise((done) => child.once('exit', done));
  return { url, stop: async () => { if (child.exitCode === null) child.kill(); await gone; } };
}

// The build's own step that writes the page's service worker.
function writeWorker(dir) {
  const web = path.join(here, '..', '..', 'src', 'platform', 'web');
  execFileSync('cmake', [`-DPAGE=${dir}`, `-DTEMPLATE=${path.join(web, 'sw.js.in')}`,
    '-P', path.join(web, 'page_worker.cmake')]);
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


console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
