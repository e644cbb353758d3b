// The page's checks in the other browser engines that phones run: Gecko
// (Debian's Firefox ESR, through WebDriver BiDi) and WebKit (WebKitGTK's
// MiniBrowser, through W3C WebDriver), beside Blink in web_test.mjs. Each
// runs the same checks (checks.mjs): the start screens and the first hole
// equal to the native game's, the meter, a shot with the keys and the quit
// question; Firefox again on a phone's screen with a coarse pointer and
// touch: the controls upright and on its side, and a shot with taps alone.
//   node engines_test.mjs <page directory> <native reference directory> [firefox] [webkit]
import {
  CLOCK, fail, finish, layoutChecks, meterCheck, nativeGame, noErrors, shotChecks, skip,
  standInWakeLock, startChecks, tapChecks, touchStyleCheck,
} from './checks.mjs';
import { launchFirefox } from './firefox.mjs';
import { serve } from './serve.mjs';
import { launchWebKit } from './webkit.mjs';

const [pageDir, refDir, ...chosen] = process.argv.slice(2);
if (!pageDir || !refDir) {
  console.error('usage: node engines_test.mjs <page directory> <reference directory> [firefox] [webkit]');
  process.exit(2);
}
const engines = chosen.length ? chosen : ['firefox', 'webkit'];
const native = nativeGame(refDir);
const server = await serve(pageDir);
const base = `http://127.0.0.1:${server.address().port}/`;
const url = `${base}?clock=${CLOCK}`;

// Runs `body` with what `launch` starts, timed; a browser that does not
// start is a failed check.
async function engine(name, launch, body) {
  const t0 = Date.now();
  let browser;
  try {
    browser = await launch();
    await body(browser);
  } catch (e) {
    await fail(name, e.stack);
  } finally {
    await browser?.close();
    console.error(`zarngolf: ${name} took ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  }
}

// The keys, the first hole, a shot, the quit question; no errors.
async function keyChecks(tab) {
  await startChecks(tab, native);
  await meterCheck(tab);
  await shotChecks(tab);
  await noErrors(tab);
}

try {
  if (engines.includes('firefox')) {
    await engine('Firefox', () => launchFirefox(), async (firefox) => {
      await keyChecks(await firefox.open(url));
    });
    await engine('Firefox on a phone', () => launchFirefox({ phone: true }), async (firefox) => {
      // Firefox has no vibration motor (navigator.vibrate): the page must do
      // without one.
      const tab = await firefox.open(url, standInWakeLock);
      tab.label = 'Firefox on a phone';
      await layoutChecks(tab);
      await touchStyleCheck(tab);
      await tapChecks(tab);
      await noErrors(tab);
    });
    skip('Firefox: installable',
      'Firefox on Linux installs no web apps, nor says why a page could not be installed');
  }
  if (engines.includes('webkit')) {
    await engine('WebKit', () => launchWebKit(base), async (webkit) => {
      await keyChecks(await webkit.open(url));
    });
    skip('WebKit: the touch controls',
      "MiniBrowser has no coarse pointer, so the page shows none, and WebKitGTK's WebDriver plays a touch as a mouse");
    skip('WebKit: installable',
      'MiniBrowser installs no web apps, and WebDriver has no report of why a page could not be');
  }
  for (const e of engines.filter((e) => e !== 'firefox' && e !== 'webkit')) {
    await fail(e, 'no such engine (firefox, webkit)');
  }
} finally {
  server.close();
}
finish();
