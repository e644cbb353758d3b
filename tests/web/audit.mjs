// One Lighthouse run over the built page: its phone run (Lighthouse's own
// defaults: a mid-range phone's screen and touch, a slow network and a
// processor slowed fourfold, both simulated), the page served here
// compressed as docs/web.md asks of a host, in Debian's Chromium, headless.
// Resolves to { lhr, report (the JSON), browser (its version), url }.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import lighthouse from 'lighthouse';
import puppeteer from 'puppeteer-core';
import { flags } from './browser.mjs';
import { serve } from './serve.mjs';

export async function audit(pageDir) {
  const server = await serve(pageDir, 0, {}, { gzip: true });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zarngolf-audit-'));
  let browser = null;
  try {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      userDataDir: profile,
      args: flags,
    });
    const run = await lighthouse(url, {
      port: Number(new URL(browser.wsEndpoint()).port),
      hostname: '127.0.0.1',
      logLevel: 'error',
      output: 'json',
    });
    return { lhr: run.lhr, report: run.report, browser: await browser.version(), url };
  } finally {
    await browser?.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// One line of the run: the machine, the versions and the load's timings.
export function describe({ lhr, browser, url }) {
  const t = (id) => lhr.audits[id].displayValue;
  return `${url} in ${browser}, Lighthouse ${lhr.lighthouseVersion}, ${lhr.configSettings.formFactor}, ` +
    `benchmark index ${lhr.environment.benchmarkIndex}; first paint ${t('first-contentful-paint')}, ` +
    `largest paint ${t('largest-contentful-paint')}, blocking ${t('total-blocking-time')}, ` +
    `speed index ${t('speed-index')}`;
}
