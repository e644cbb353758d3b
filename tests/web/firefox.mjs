// Debian's Firefox ESR, headless, driven through WebDriver BiDi by
// puppeteer-core: no browser download, a fresh profile each time.
import puppeteer from 'puppeteer-core';
import { record } from './browser.mjs';

// Firefox's own switches for a phone: a coarse pointer that cannot hover
// (its primary pointer's capabilities: 1 coarse, 2 fine, 4 hover), and
// touch events.
const PHONE_PREFS = { 'ui.primaryPointerCapabilities': 1, 'dom.w3c_touch_events.enabled': 1 };

// Starts Firefox, on a phone's screen if `phone`; resolves to
// { browser, open(url, initScript), close() }, open resolving to a tab for
// checks.mjs.
export async function launchFirefox({ phone = false } = {}) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    timeout: 120000, // its first start on a busy machine is slow
    extraPrefsFirefox: phone ? PHONE_PREFS : {},
  });
  const viewport = phone
    ? { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true }
    : { width: 1280, height: 720 };
  return {
    browser,
    async open(url, initScript) {
      const page = await browser.newPage();
      const { log, errors } = record(page);
      if (initScript) await page.evaluateOnNewDocument(initScript);
      await page.setViewport(viewport);
      await page.goto(url);
      return firefoxTab(page, log, errors, viewport);
    },
    close: () => browser.close(),
  };
}

function firefoxTab(page, log, errors, viewport) {
  let fingers = [];
  // The one control of role button and this name, found by the browser's
  // accessibility tree.
  const control = async (name) => {
    const found = await page.$$(`::-p-aria([name="${name}"][role="button"])`);
    if (found.length !== 1) throw new Error(`${found.length} buttons named ${name}`);
    if (!(await found[0].isVisible())) throw new Error(`${name} not shown`);
    return found[0].boundingBox();
  };
  return {
    label: 'Firefox',
    page,
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: (key) => page.keyboard.press(key),
    wait: (ms) => new Promise((r) => setTimeout(r, ms)),
    lines: async () => log,
    errors: async () => errors,
    control,
    async touchDown(names) {
      for (const n of names) {
        const b = await control(n);
        fingers.push(await page.touchscreen.touchStart(b.x + b.width / 2, b.y + b.height / 2));
      }
    },
    async touchUp() {
      for (const f of fingers) await f.end();
      fingers = [];
    },
    resize: (width, height) => page.setViewport({ ...viewport, width, height }),
  };
}
