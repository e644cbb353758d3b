// What the page's checks share: named checks that count and go on after a
// failure, the native game's frames to compare with, and the comparison;
// and the page checks that every browser engine runs, each through a thin
// "tab" of its own driver (browser.mjs for Chromium, firefox.mjs,
// webkit.mjs):
//   label         put before each check's name ('' for Chromium)
//   evaluate(fn, arg)   runs fn(arg) in the page; resolves to its (awaited) value
//   press(key)    a key pressed and released ('a', 'Enter', 'Escape', ...)
//   wait(ms)
//   lines()       resolves to the game's log so far (the console's lines)
//   errors()      resolves to the page's errors so far
// and on a touch screen:
//   control(name) the box of the one control of role button and that name
//   touchDown(names), touchUp()   fingers down on the named controls, all up
//   resize(width, height)         a new size of the phone's screen
import fs from 'node:fs';
import path from 'node:path';
import { frame565, waitFor } from './browser.mjs';

let passed = 0;
let failed = 0;
let skipped = 0;

// Runs `body`, a named check; a throw fails it and the next one runs.
export async function check(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok: ${name}`);
  } catch (e) {
    failed++;
    console.log(`FAILED: ${name}: ${e.message}`);
  }
}

export function expect(cond, message) {
  if (!cond) throw new Error(message);
}

// The line "N passed, M failed" (and ", K skipped" if any were), and the
// exit: non-zero on a failure.
export function finish() {
  console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ''}`);
  process.exit(failed ? 1 : 0);
}

// A screen of the native game, as zarn_web_reference wrote it into `dir`.
export function reference(dir, name) {
  const b = fs.readFileSync(path.join(dir, `${name}.rgb565`));
  return new Uint16Array(b.buffer, b.byteOffset, b.length / 2);
}

// Where two frames differ, in words.
export function sameFrame(got, want, what) {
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

// A check that could not even start (a browser that would not), failed.
export const fail = (name, message) => check(name, () => { throw new Error(message); });

// A check an engine cannot run, and why.
export function skip(name, why) {
  skipped++;
  console.log(`skipped: ${name}: ${why}`);
}

export const CLOCK = 1700000000;

// What zarn_web_reference wrote for CLOCK: each screen, and the log.
export function nativeGame(dir) {
  return {
    frame: (name) => reference(dir, name),
    log: fs.readFileSync(path.join(dir, 'log.txt'), 'utf8').split('\n').filter((l) => l),
  };
}

// A colour as the 16-bit display holds it.
const rgb565 = (r, g, b) => ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
export const FRAME_YELLOW = rgb565(192, 192, 0);
export const DARK_GREEN = rgb565(0, 51, 0);

const named = (tab, name) => (tab.label ? `${tab.label}: ${name}` : name);
export const flips = (tab) => tab.evaluate(() => (window.Module && Module.zarnFlips) || 0);
// Waits for the game to present `n` frames in all and then to settle.
export async function flipsReach(tab, n) {
  await waitFor(`${n} presentations`, async () => (await flips(tab)) >= n);
  await tab.wait(100);
  expect((await flips(tab)) === n, `${await flips(tab)} presentations, want ${n}`);
}
// Waits for the presentations to stop; resolves to their count.
async function settle(tab) {
  let n;
  do {
    n = await flips(tab);
    await tab.wait(100);
  } while ((await flips(tab)) !== n);
  return n;
}
const lineAfter = async (tab, from, re) => (await tab.lines()).slice(from).find((l) => re.test(l));
const logLength = async (tab) => (await tab.lines()).length;
const startLines = 'init done|video mode set|joystick init';
// Whether the element `selector` is on show.
export const shown = (tab, selector) => tab.evaluate((s) => {
  const e = document.querySelector(s);
  return !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
}, selector);

// The page just opened at ?clock=CLOCK: the start-up lines, then A, B and
// Enter through the start screens, each screen and the log up to the
// first hole equal to the native game's.
export async function startChecks(tab, native) {
  await check(named(tab, 'start-up lines'), async () => {
    await waitFor('start-up lines', async () => (await logLength(tab)) >= 3);
    const log = await tab.lines();
    expect(log.slice(0, 3).join('|') === startLines, `got ${JSON.stringify(log.slice(0, 3))}`);
  });

  await check(named(tab, 'splash screen as the native game draws it'), async () => {
    await flipsReach(tab, 1);
    sameFrame(await frame565(tab), native.frame('splash'), 'splash');
  });

  await check(named(tab, 'A on the splash shows the instructions'), async () => {
    await tab.press('a');
    await flipsReach(tab, 2);
    sameFrame(await frame565(tab), native.frame('instructs'), 'instructions');
  });

  await check(named(tab, 'B on the instructions goes back to the splash'), async () => {
    await tab.press('b');
    await flipsReach(tab, 3);
    sameFrame(await frame565(tab), native.frame('splash2'), 'splash');
  });

  await check(named(tab, 'Enter on the splash starts: the first hole is the native one'), async () => {
    await tab.press('Enter');
    // The hole, the information line, the control panel, the ball.
    await flipsReach(tab, 7);
    sameFrame(await frame565(tab), native.frame('hole'), `first hole for clock ${CLOCK}`);
    const log = await tab.lines();
    expect(log.join('\n') === native.log.join('\n'),
      `log differs from the native game's:\n${log.join('\n')}\n-- native --\n${native.log.join('\n')}`);
  });
}

// On the first hole, aiming: Y sets the aim of 0 and the meter swings at
// 60 steps a second. The pace is the game's own: each step goes out at the
// tick of its 60 Hz schedule after the last one's, never before it, by the
// game's clock, and that clock keeps the page's time. A busy machine makes
// steps late, and a stall of over a second starts the schedule afresh; what
// the machine then manages in wall time is the benchmark's business
// (bench.mjs).
export const STEP_MS = 1000 / 60;
export async function meterCheck(tab, steps = 120) {
  await check(named(tab, 'the meter swings 60 steps a second'), async () => {
    await tab.press('y'); // aim done: the meter starts
    await waitFor('the meter', async () => (await flips(tab)) >= 12);
    const from = await flips(tab);
    await waitFor(`${steps} steps of the meter`, async () => (await flips(tab)) >= from + steps, 120000);
    const pace = await tab.evaluate((n) => Module.zarnPace.filter((p) => p.flip >= n), from);
    expect(pace.length >= steps && pace[0].flip === from, `${pace.length} steps kept from presentation ${from}`);
    expect(paceFaults(pace).length === 0, paceFaults(pace).join('; '));
  });
}

// What is wrong with the pace of `pace` (zarnPace's records of consecutive
// presentations), in words; none if nothing.
export function paceFaults(pace) {
  const faults = [];
  const steps = pace.slice(1);
  const fresh = steps.filter((p) => p.fresh).length;
  // Stalls aside: most steps keep the schedule.
  if (fresh > steps.length / 10) faults.push(`${fresh} of ${steps.length} steps started the schedule afresh`);
  const gaps = steps.map((p, i) => (p.fresh ? null : p.due - pace[i].due)).filter((g) => g !== null);
  const off = gaps.filter((g) => Math.abs(g - STEP_MS) > 1e-6);
  if (off.length) {
    const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
    faults.push(`${off.length} of ${gaps.length} steps not one sixtieth of a second after the last ` +
      `(${(1000 / mean).toFixed(2)} steps a second by the game's clock)`);
  }
  const early = pace.filter((p) => p.now < p.due);
  if (early.length) faults.push(`${early.length} steps went out before their tick`);
  const first = pace[0];
  const last = pace.at(-1);
  const rate = (last.now - first.now) / (last.page - first.page);
  if (!(Math.abs(rate - 1) <= 0.01)) faults.push(`the game's clock ran ${rate.toFixed(3)} times the page's`);
  return faults;
}

// X while the bar is between 15 and 25 of 40, the meter having started
// at presentation `start` + 1 (it presents once per step: 1, 2, ... 40,
// 39, ... 0, 1, ...). `press(name)` presses a console button. A browser
// that stalls between the look at the bar and the press lets the meter
// swing on, and a weak shot may leave the ball on its tee, which reports
// nothing: the game then only waits for B. Such a shot is finished with B
// and played again from the same aim (Y, then X), a few times at most.
// Resolves to the log's length before the X of the shot that reported.
async function strike(tab, start, press) {
  for (let attempt = 1; ; attempt++) {
    await waitFor('the bar between 15 and 25', async () => {
      const step = ((await flips(tab)) - (start + 1)) % 80;
      return step >= 15 && step <= 25;
    });
    const from = await logLength(tab);
    await press('X');
    // The shot is played once its sine is logged; a report's box is drawn
    // before the game presents and waits again.
    await waitFor('the shot', () => lineAfter(tab, from, /^ANG:\d+ .*SIN:/)).catch(async (e) => {
      throw new Error(`${e.message}; ${(await flips(tab)) - start} presentations since the aim; ` +
        `log after X: ${JSON.stringify((await tab.lines()).slice(from))}`);
    });
    await settle(tab);
    if (await lineAfter(tab, from, /^TYPE:\d+$/)) return from;
    if (attempt === 4)
      throw new Error(`four shots in a row left the ball where no report is made; log: ${JSON.stringify((await tab.lines()).slice(from))}`);
    // The shot counts once B ends its wait; the hole is drawn again for the
    // next aim, which Y sets as it was.
    await press('B');
    start = await settle(tab);
    await press('Y');
  }
}

// The meter swinging on the first hole, aimed at 0: X plays the shot,
// then SELECT and Y quit.
export async function shotChecks(tab) {
  await check(named(tab, "a shot's report"), async () => {
    // Seven presentations draw the hole, Y draws the aim once more.
    const from = await strike(tab, 7, (b) => tab.press(b.toLowerCase()));
    const type = await lineAfter(tab, from, /^TYPE:\d+$/);
    const kind = Number(type.slice(5));
    // The frame line of that kind of box, as the report shows it.
    const corner = { 1: [81, 101], 2: [81, 96], 4: [6, 101] }[kind];
    expect(corner, `report in a box of kind ${kind}`);
    expect(await lineAfter(tab, from, /^ANG:0 {2}-- QUAD:\d+ -- {2}ANG2:\d+ {2}-- {2}COS:/),
      'no cosine line for the aim of 0');
    await tab.wait(100);
    const f = await frame565(tab);
    expect(f[corner[1] * 320 + corner[0]] === FRAME_YELLOW, 'no frame line where the box should be');
    expect(f[(corner[1] - 1) * 320 + corner[0] - 1] === DARK_GREEN, 'no dark-green outline round the box');
  });

  await check(named(tab, 'the quit question, answered yes'), async () => {
    const from = await logLength(tab);
    await tab.press('Escape');
    await waitFor('the question', () => lineAfter(tab, from, /^TYPE:2$/));
    await tab.wait(100);
    const f = await frame565(tab);
    expect(f[96 * 320 + 81] === FRAME_YELLOW, 'no two-line box on screen');
    await tab.press('y');
    await waitFor('the answer', () => lineAfter(tab, from, /^CHECKQUIT : 1$/));
    await waitFor('the end screen', () => shown(tab, '#end'));
  });
}

export async function noErrors(tab, name = 'no page errors') {
  await check(named(tab, name), async () => {
    const errors = await tab.errors();
    expect(errors.length === 0, errors.join('; '));
  });
}

// --- On a phone's screen ---------------------------------------------------

// The console's controls by the names a screen reader reads.
export const CONTROLS = ['A', 'B', 'X', 'Y', 'L', 'R', 'SELECT', 'Up', 'Down', 'Left', 'Right'];
const overlap = (a, b) =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const mid = (b) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });

// Where each control and the canvas sit, in CSS pixels.
async function boxes(tab) {
  const out = {};
  for (const name of CONTROLS) out[name] = await tab.control(name);
  out.canvas = await tab.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  return out;
}

// The controls and the canvas of a phone's screen of `width` x `height`.
export async function checkLayout(tab, width, height) {
  const upright = height > width;
  const b = await boxes(tab);
  const c = b.canvas;
  const dpr = await tab.evaluate(() => devicePixelRatio);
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
  const scroll = await tab.evaluate(() => [document.documentElement.scrollWidth,
    document.documentElement.scrollHeight, innerWidth, innerHeight]);
  expect(scroll[0] <= scroll[2] && scroll[1] <= scroll[3], `the page scrolls: ${scroll}`);
}

// The screen's wake lock and the vibration motor, stood in for so that
// their use can be seen (headless browsers keep the screen on anyway, and
// buzz nowhere): each to run in the page before its own scripts.
export function standInWakeLock() {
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
}
export function standInMotor() {
  window.buzzes = 0;
  navigator.vibrate = () => ++window.buzzes > 0;
}

// The phone's page at the title, 390 x 844: the controls upright and on
// its side.
export async function layoutChecks(tab) {
  await waitFor('the title', async () => (await flips(tab)) >= 1);

  await check(named(tab, 'phone upright (390 x 844): the controls by role and name, where they sit'), async () => {
    await checkLayout(tab, 390, 844);
  });

  await check(named(tab, 'phone on its side (844 x 390): the controls by role and name, where they sit'), async () => {
    await tab.resize(844, 390);
    await tab.wait(100);
    await checkLayout(tab, 844, 390);
  });
}

export async function touchStyleCheck(tab) {
  await check(named(tab, 'nothing scrolls, zooms, selects or opens a menu under a finger'), async () => {
    const got = await tab.evaluate(() => {
      const s = getComputedStyle(document.body);
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      const b = document.querySelector('#controls button');
      b.dispatchEvent(menu);
      return [s.touchAction, s.userSelect, menu.defaultPrevented];
    });
    expect(got[0] === 'none' && got[1] === 'none' && got[2], `touch-action, user-select, menu: ${got}`);
  });
}

// At the title on a phone, with standInWakeLock() and, where the engine
// has a vibration motor, standInMotor(): a shot with taps alone, then
// SELECT and Y. `aimed` (if given) runs with the aim set, before Y.
export async function tapChecks(tab, aimed) {
  // Fingers down on the named controls at once, and up again `hold` ms later.
  const touch = async (names, hold = 50) => {
    await tab.touchDown(names);
    await tab.wait(hold);
    await tab.touchUp();
  };
  // One tap; waits for the presentation that answers it.
  const tap = async (name, presentations = 1) => {
    const n = await flips(tab);
    await touch([name]);
    await waitFor(`${name} answered`, async () => (await flips(tab)) >= n + presentations);
  };

  await check(named(tab, 'a shot played with taps alone: B, Right, Y, X'), async () => {
    await tap('B', 4); // the hole, the information line, the panel, the ball
    expect((await tab.evaluate(() => wakeLog.join())) === 'request screen',
      'no wake lock taken on the first press');
    await tap('Right'); // 90
    // A press counts as the finger goes down, once however long it stays.
    const held = await flips(tab);
    await tab.touchDown(['L']);
    await waitFor('L answered with the finger down', async () => (await flips(tab)) === held + 1);
    await tab.wait(600);
    await tab.touchUp();
    expect((await settle(tab)) === held + 1, 'a held finger pressed more than once'); // 85
    // Two fingers at once, each its own press: L and R, back to 85.
    await touch(['L', 'R']);
    await waitFor('two fingers to press twice', async () => (await flips(tab)) >= held + 3);
    expect((await settle(tab)) === held + 3, 'two fingers pressed more than twice');
    await tap('R'); // 90
    const f0 = await settle(tab);
    if (aimed) await aimed();
    await tap('Y'); // the aim is set: the meter swings
    const from = await strike(tab, f0, (b) => touch([b]));
    expect(await lineAfter(tab, from, /^ANG:90 /), `no ANG:90 in ${JSON.stringify((await tab.lines()).slice(from))}`);
    expect(!(await lineAfter(tab, from, /^ANG:(?!90 )/)), 'another aim in the log');
    if (await tab.evaluate(() => 'buzzes' in window))
      expect((await tab.evaluate(() => buzzes)) > 0, 'no buzz on a press');
  });
  if (!(await tab.evaluate(() => 'buzzes' in window)))
    skip(named(tab, 'a buzz on a press'), 'no navigator.vibrate in this engine: the page does without');

  await check(named(tab, 'SELECT and Y quit; the controls go with the game, and the screen may sleep'), async () => {
    const from = await logLength(tab);
    await touch(['SELECT']);
    await waitFor('the question', () => lineAfter(tab, from, /^TYPE:2$/));
    await touch(['Y']);
    await waitFor('the end screen', () => shown(tab, '#end'));
    expect(await lineAfter(tab, from, /^CHECKQUIT : 1$/), 'no CHECKQUIT : 1');
    expect(!(await shown(tab, '#controls')), 'the controls stay on the end screen');
    const wake = await tab.evaluate(() => wakeLog.join());
    expect(wake === 'request screen,release', `wake lock: ${wake}`);
  });
}
