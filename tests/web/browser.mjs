// Debian's Chromium, headless, driven by playwright-core: no browser
// download, a fresh profile each time, nothing fetched from the network.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const flags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
  '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

// Starts the browser, with playwright's context options (a phone's screen
// and touch) if given; resolves to { context, close() }.
export async function launch(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zarngolf-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: flags,
    viewport: { width: 1280, height: 720 },
    ...options,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Records a page's log (the game's: console lines) and every error, from
// playwright's or puppeteer's events (they name them alike); inFlight()
// gives the addresses of its requests not yet answered.
export function record(page) {
  const log = [];
  const errors = [];
  const open = new Set();
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console: ${m.text()}`);
    else if (m.type() === 'log') log.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(`page: ${e.message}`));
  page.on('request', (r) => open.add(r));
  page.on('requestfinished', (r) => open.delete(r));
  page.on('requestfailed', (r) => {
    open.delete(r);
    errors.push(`request: ${r.url()}`);
  });
  return { log, errors, inFlight: () => [...open].map((r) => r.url()) };
}

// A page that records the game's log and every error.
export async function openPage(context) {
  const page = await context.newPage();
  const { log, errors, inFlight } = record(page);
  return { page, log, errors, inFlight, tab: chromiumTab(page, log, errors) };
}

// The page as checks.mjs drives every engine; touches go through the
// DevTools protocol, the controls are found in the accessibility tree.
function chromiumTab(page, log, errors) {
  let cdp = null;
  const control = (name) => page.getByRole('button', { name, exact: true });
  return {
    label: '',
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: (key) => page.keyboard.press(key),
    wait: (ms) => page.waitForTimeout(ms),
    lines: async () => log,
    errors: async () => errors,
    async control(name) {
      const button = control(name);
      const n = await button.count();
      if (n !== 1) throw new Error(`${n} buttons named ${name}`);
      if (!(await button.isVisible())) throw new Error(`${name} not shown`);
      return button.boundingBox();
    },
    async touchDown(names) {
      cdp ??= await page.context().newCDPSession(page);
      const touchPoints = [];
      for (const [i, n] of names.entries()) {
        const b = await control(n).boundingBox();
        touchPoints.push({ x: b.x + b.width / 2, y: b.y + b.height / 2, id: i + 1 });
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
    },
    async touchUp() {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    },
    resize: (width, height) => page.setViewportSize({ width, height }),
  };
}

// Polls `probe` (run in node) until it gives a truthy value; fails, naming
// `what`, after `ms` (by default half a minute: a page on a busy machine can
// be held up for seconds, and one that is wrong fails all the same).
export async function waitFor(what, probe, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// The canvas as 16-bit RGB565 pixels (a Uint16Array of 320 x 240).
export async function frame565(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const out = new Uint8Array((d.length / 4) * 2);
    for (let i = 0, j = 0; i < d.length; i += 4, j += 2) {
      const v = ((d[i] >> 3) << 11) | ((d[i + 1] >> 2) << 5) | (d[i + 2] >> 3);
      out[j] = v & 255;
      out[j + 1] = v >> 8;
    }
    let s = '';
    for (let i = 0; i < out.length; i++) s += String.fromCharCode(out[i]);
    return btoa(s);
  });
  const buf = Buffer.from(b64, 'base64');
  return new Uint16Array(buf.buffer, buf.byteOffset, buf.length / 2);
}
