// The browser build's budgets, measured: the page's transfer (gzip) of code,
// wasm, pictures, icons, manifest and worker, the time from pressing B on the
// title to the first hole on screen, the load's longest tasks, and how busy
// the page keeps the browser's main thread while it waits and while the
// meter swings, in headless Chromium, with the steps a second the meter
// makes in wall time meanwhile (the page's checks hold its pace to the
// game's own clock; what the machine manages is measured here). Prints the figures and whether
// each meets its budget; like the native benchmarks it is a measurement,
// not a pass/fail test. Last, Lighthouse's performance score on its phone
// run (audit.mjs), whose other scores the page's checks hold.
//   node bench.mjs <page directory> [loads] [readings]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { audit, describe } from './audit.mjs';
import { launch, openPage, waitFor } from './browser.mjs';
import { serve } from './serve.mjs';

const [pageDir, loadsArg, readingsArg] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node bench.mjs <page directory> [loads] [readings]');
  process.exit(2);
}
const loads = Number(loadsArg || 10);
const readings = Number(readingsArg || 5);
const TRANSFER_BUDGET = 200 * 1024;
const START_BUDGET_MS = 100;
const AT_REST_BUDGET = 0.005;
const METER_BUDGET = 1.25;
const READING_MS = 3000;

// --- Transfer: every file of the page, gzip at its best ---------------------
let total = 0;
console.log('transfer (gzip -9):');
for (const name of fs.readdirSync(pageDir).sort()) {
  const data = fs.readFileSync(path.join(pageDir, name));
  const gz = zlib.gzipSync(data, { level: 9 }).length;
  total += gz;
  console.log(`  ${name.padEnd(20)} ${String(data.length).padStart(8)} B -> ${String(gz).padStart(7)} B`);
}
console.log(`  total ${(total / 1024).toFixed(1)} KB (budget ${TRANSFER_BUDGET / 1024} KB): ${total <= TRANSFER_BUDGET ? 'met' : 'MISSED'}`);

// --- B on the title to the first hole on screen -----------------------------
// From the key event's own time stamp to the presentation that puts the
// hole on the canvas (the second of the run: the first is the title).
const server = await serve(pageDir);
const url = `http://127.0.0.1:${server.address().port}/?clock=1700000000`;
const browser = await launch();
const times = [];
try {
  for (let i = 0; i < loads; i++) {
    const { page, errors } = await openPage(browser.context);
    await page.goto(url);
    await waitFor('the title', () => page.evaluate(() => window.Module && Module.zarnFlips >= 1));
    await page.waitForTimeout(200);
    await page.evaluate(() => {
      window.addEventListener('keydown', (e) => { window.pressedAt = e.timeStamp; }, { capture: true, once: true });
    });
    await page.keyboard.press('b');
    await waitFor('the hole', () => page.evaluate(() => Module.zarnFlips >= 2));
    const ms = await page.evaluate(() => Module.zarnFlipTimes[1] - window.pressedAt);
    if (errors.length) throw new Error(errors.join('; '));
    times.push(ms);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}

// --- The load's longest tasks -------------------------------------------------
// From opening the page to the title on screen, in a browser started afresh
// (nothing compiled or cached yet, as a first visit): the main thread's
// tasks, from the DevTools protocol's trace. A phone four times slower than
// this machine (Lighthouse's phone run) feels a task over 12.5 ms here as
// one over 50 ms, which is what its blocking time counts. The longest task
// the page's own code ran, and the longest of all.
const START_LOADS = Math.max(3, Math.ceil(loads / 2));
const LONG_MS = 12.5;
async function loadTasks() {
  const server3 = await serve(pageDir, 0, {}, { gzip: true });
  const fresh = await launch();
  try {
    const { page, errors } = await openPage(fresh.context);
    const cdp = await page.context().newCDPSession(page);
    const events = [];
    cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
    const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' });
    await page.goto(`http://127.0.0.1:${server3.address().port}/?clock=1700000000`);
    await waitFor('the title', () => page.evaluate(() => window.Module && Module.zarnFlips >= 1));
    await page.waitForTimeout(300);
    await cdp.send('Tracing.end');
    await done;
    if (errors.length) throw new Error(errors.join('; '));
    // The renderer's main thread is the one that ran the page's scripts.
    const script = events.find((e) => e.name === 'EvaluateScript');
    const onMain = (e) => e.pid === script.pid && e.tid === script.tid && e.ph === 'X';
    const tasks = events.filter((e) => onMain(e) && e.name === 'RunTask');
    const calls = events.filter((e) => onMain(e) && /^(EvaluateScript|FunctionCall|TimerFire|RunMicrotasks|XHRLoad)$/.test(e.name));
    const detail = (c) => `${c.name} ${c.args?.data?.type || c.args?.data?.functionName || ''}`;
    // The longest call of the page's code a task made, if any.
    const ran = (t) => calls.filter((c) => c.ts >= t.ts && c.ts < t.ts + t.dur)
      .sort((a, b) => b.dur - a.dur)[0];
    const ms = (t) => t.dur / 1000;
    const ours = tasks.filter(ran).sort((a, b) => b.dur - a.dur);
    const call = ours.length ? ran(ours[0]) : null;
    const file = call?.args?.data?.url?.split('/').pop() || '';
    return {
      longest: Math.max(...tasks.map(ms)),
      script: ours.length ? ms(ours[0]) : 0,
      what: call ? `${detail(call).trim()}${file ? ' ' + file : ''}` : '',
      over: tasks.filter((t) => ms(t) > LONG_MS).length,
    };
  } finally {
    await fresh.close();
    server3.close();
  }
}
const starts = [];
for (let i = 0; i < START_LOADS; i++) starts.push(await loadTasks());

// --- Main-thread busy time ----------------------------------------------------
// The share of wall time the page's main thread spent in tasks, from the
// DevTools protocol's Performance metrics (TaskDuration over Timestamp), in
// `readings` readings of READING_MS each; the machine may be shared, so the
// least reading is the figure, the median beside it.
async function busy(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metrics = async () => {
    const { metrics: list } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };
  const shares = [];
  for (let i = 0; i < readings; i++) {
    const a = await metrics();
    await page.waitForTimeout(READING_MS);
    const b = await metrics();
    shares.push((b.TaskDuration - a.TaskDuration) / (b.Timestamp - a.Timestamp));
  }
  await cdp.detach();
  shares.sort((x, y) => x - y);
  return { least: shares[0], median: shares[Math.floor(shares.length / 2)] };
}

// A bare page that puts a new 320 x 240 picture on a canvas of the given CSS
// size every frame: what any page showing the meter must at least do.
const barePage = (width, height) => `<!DOCTYPE html>
<body style="margin:0;background:#001a00;display:flex;align-items:center;justify-content:center;height:100vh">
<canvas width="320" height="240" style="width:${width};height:${height};image-rendering:pixelated"></canvas>
<script>
const ctx = document.querySelector('canvas').getContext('2d');
const img = ctx.createImageData(320, 240);
const px = new Uint32Array(img.data.buffer);
let n = 0;
(function frame() {
  px.fill(0xff003300 + (n++ % 40));
  ctx.putImageData(img, 0, 0);
  requestAnimationFrame(frame);
})();
</script>`;

const figures = {};
{
  const server2 = await serve(pageDir);
  const base = `http://127.0.0.1:${server2.address().port}/?clock=1700000000`;
  const browser2 = await launch();
  try {
    const { page, errors } = await openPage(browser2.context);
    await page.setContent('<!DOCTYPE html><title>blank</title>');
    figures.blank = await busy(page);
    await page.goto(base);
    await waitFor('the title', () => page.evaluate(() => window.Module && Module.zarnFlips >= 1));
    await page.waitForTimeout(500);
    figures.title = await busy(page);
    await page.keyboard.press('b');
    await waitFor('the hole', () => page.evaluate(() => Module.zarnFlips >= 5));
    await page.waitForTimeout(500);
    figures.aim = await busy(page);
    await page.keyboard.press('y');
    await page.waitForTimeout(500);
    const swing = () => page.evaluate(() => [Module.zarnFlips, performance.now()]);
    const [f0, t0] = await swing();
    figures.meter = await busy(page);
    const [f1, t1] = await swing();
    figures.steps = ((f1 - f0) * 1000) / (t1 - t0);
    const size = await page.evaluate(() => {
      const c = document.getElementById('screen');
      return [c.style.width, c.style.height];
    });
    if (errors.length) throw new Error(errors.join('; '));
    await page.setContent(barePage(...size));
    await page.waitForTimeout(500);
    figures.bare = await busy(page);
  } finally {
    await browser2.close();
    server2.close();
  }
}

times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`B to first hole on screen, ${loads} loads (ms): ${times.map((t) => t.toFixed(1)).join(' ')}`);
console.log(`  median ${median.toFixed(1)} ms, worst ${times[times.length - 1].toFixed(1)} ms (budget ${START_BUDGET_MS} ms): ${times[times.length - 1] <= START_BUDGET_MS ? 'met' : 'MISSED'}`);

const med = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
console.log(`the load to the title, ${START_LOADS} first visits: the longest task, median (least to most)`);
for (const [key, what] of [['script', "running the page's code"], ['longest', 'of any kind']]) {
  const v = starts.map((t) => t[key]);
  console.log(`  ${what.padEnd(24)} ${med(v).toFixed(1)} ms (${Math.min(...v).toFixed(1)} to ${Math.max(...v).toFixed(1)})`);
}
console.log(`  tasks over ${LONG_MS} ms, median ${med(starts.map((t) => t.over))}; the longest of the page's code: ${starts.map((t) => t.what).join(', ')}`);

const pct = (v) => `${(v * 100).toFixed(2)} %`;
const share = (f) => `least ${pct(f.least)}, median ${pct(f.median)}`;
console.log(`main thread busy, least and median of ${readings} readings of ${READING_MS / 1000} s:`);
console.log(`  blank page          ${share(figures.blank)}`);
for (const [name, what] of [['title', 'title screen'], ['aim', 'aiming']])
  console.log(`  ${what.padEnd(19)} ${share(figures[name])} (budget ${pct(AT_REST_BUDGET)}): ${figures[name].least <= AT_REST_BUDGET ? 'met' : 'MISSED'}`);
console.log(`  meter swinging      ${share(figures.meter)}`);
console.log(`  (the meter meanwhile: ${figures.steps.toFixed(2)} steps a second in wall time; 60 on a machine that keeps up)`);
console.log(`  bare canvas page    ${share(figures.bare)}`);
const ratio = figures.meter.least / figures.bare.least;
console.log(`  meter / bare page   ${ratio.toFixed(2)} (least over least; budget ${METER_BUDGET}): ${ratio <= METER_BUDGET ? 'met' : 'MISSED'}`);

// --- Lighthouse's phone run -------------------------------------------------
// Its performance score follows the machine's load (the slowed processor is
// arithmetic over the tasks as they ran here): three runs, the best and the
// median.
const AUDITS = 3;
const perf = [];
console.log(`Lighthouse's phone run, ${AUDITS} runs:`);
for (let i = 0; i < AUDITS; i++) {
  const run = await audit(pageDir);
  perf.push(run.lhr.categories.performance.score);
  console.log(`  performance ${run.lhr.categories.performance.score}: ${describe(run)}`);
}
perf.sort((a, b) => b - a);
console.log(`  performance best ${perf[0]}, median ${perf[Math.floor(AUDITS / 2)]}`);
