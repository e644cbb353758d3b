// The browser build's budgets, measured: the page's transfer (gzip) of code,
// wasm and pictures, and the time from pressing B on the title to the first
// hole on screen in headless Chromium. Prints the figures and whether each
// meets its budget; like the native benchmarks it is a measurement, not a
// pass/fail test.
//   node bench.mjs <page directory> [loads]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, openPage, waitFor } from './browser.mjs';
import { serve } from './serve.mjs';

const [pageDir, loadsArg] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node bench.mjs <page directory> [loads]');
  process.exit(2);
}
const loads = Number(loadsArg || 10);
const TRANSFER_BUDGET = 200 * 1024;
const START_BUDGET_MS = 100;

// --- Transfer: every file of the page, gzip at its best ---------------------
let total = 0;
console.log('transfer (gzip -9):');
for (const name of fs.readdirSync(pageDir).sort()) {
  const data = fs.readFileSync(path.join(pageDir, name));
  const gz = zlib.gzipSync(data, { level: 9 }).length;
  total += gz;
  console.log(`  ${name.padEnd(16)} ${String(data.length).padStart(8)} B -> ${String(gz).padStart(7)} B`);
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
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`B to first hole on screen, ${loads} loads (ms): ${times.map((t) => t.toFixed(1)).join(' ')}`);
console.log(`  median ${median.toFixed(1)} ms, worst ${times[times.length - 1].toFixed(1)} ms (budget ${START_BUDGET_MS} ms): ${times[times.length - 1] <= START_BUDGET_MS ? 'met' : 'MISSED'}`);
