// Plays the browser build in headless Chromium and checks it against the
// native game: the start-up lines, A/B/Enter on the start screens, the first
// hole's frame for the same clock second, the meter's 60 steps a second, a
// shot's report, the quit question, the end screen, a pad, and no errors.
//   node web_test.mjs <page directory> <native reference directory> [screenshot.png]
// The reference directory is what zarn_web_reference writes for CLOCK.
import fs from 'node:fs';
import path from 'node:path';
import { frame565, launch, openPage, waitFor } from './browser.mjs';
import { serve } from './serve.mjs';

const CLOCK = 1700000000;
const [pageDir, refDir, screenshot] = process.argv.slice(2);
if (!pageDir || !refDir) {
  console.error('usage: node web_test.mjs <page directory> <reference directory> [screenshot.png]');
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

  await check('a pad in the standard layout: A and B on the start screens', async () => {
    // A pad held by the test: face button 0 (A) then 1 (B).
    await page.addInitScript(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.testPad = { connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => [window.testPad];
    });
    await page.goto(`${base}?clock=${CLOCK}`);
    await flipsReach(1);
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
  });

  await check('no page errors', async () => {
    expect(errors.length === 0, errors.join('; '));
  });
} finally {
  await browser.close();
  server.close();
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
