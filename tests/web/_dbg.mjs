import { launch, openPage, waitFor } from './browser.mjs';
import { serve } from './serve.mjs';
const server = await serve('build-web/page');
const base = `http://127.0.0.1:${server.address().port}/?clock=1700000000`;
const b = await launch();
const { page, log, errors } = await openPage(b.context);
await page.goto(base);
await page.waitForTimeout(1000);
const st = () => page.evaluate(() => [Module.zarnFlips, Module.zarnPolls]);
await page.keyboard.press('b');
await page.waitForTimeout(500);
console.log(await st());
await page.keyboard.press('y');
for (let i = 0; i < 5; i++) { await page.waitForTimeout(200); console.log(await st()); }
console.log(log.slice(-3), errors);
await b.close(); server.close();
