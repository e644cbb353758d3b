// The page as an audit sees it (audit.mjs: Lighthouse's phone run). Prints
// each category's score and the layout shift, and holds accessibility, best
// practices and search engines' findings at 1 and the layout shift at 0:
// those follow from the page alone, whatever the machine's load. The whole report
// (Lighthouse's JSON) goes to `report` if given.
//   node audit_test.mjs <page directory> [report]
import fs from 'node:fs';
import { audit, describe } from './audit.mjs';
import { check, expect, finish } from './checks.mjs';

const [pageDir, report] = process.argv.slice(2);
if (!pageDir) {
  console.error('usage: node audit_test.mjs <page directory> [report]');
  process.exit(2);
}
const WHOLE = ['accessibility', 'best-practices', 'seo'];
// Performance is printed, not held: it is the load's timings with the
// processor slowed fourfold by arithmetic over the tasks as they ran here,
// so a machine busy with other work scores lower (0.69 to 0.93 on this
// machine's 2 cores with a load average of 8 to 14), and no floor that
// means something is beyond what load alone can reach: with the layout
// shift at 0, only the blocking time and the paints' times are left, and
// load drives all three. It is a benchmark figure instead (scripts/web.sh
// bench, docs/performance.md).

const started = Date.now();
const run = await audit(pageDir);
const { lhr } = run;
if (report) fs.writeFileSync(report, run.report);
const score = (id) => lhr.categories[id].score;
// The audits that cost a category its score, with what they found.
function shortfalls(id) {
  return lhr.categories[id].auditRefs
    .map((r) => r.weight > 0 && lhr.audits[r.id])
    .filter((a) => a && a.score !== null && a.score < 1)
    .map((a) => `${a.id} ${a.score}${a.displayValue ? ` (${a.displayValue})` : ''}`);
}
const shift = lhr.audits['cumulative-layout-shift'].numericValue;
console.log(`audit: ${describe(run)}`);
for (const id of Object.keys(lhr.categories)) console.log(`  ${id.padEnd(15)} ${score(id)}`);
console.log(`  layout shift    ${shift}`);
console.log(`  (performance's shortfalls: ${shortfalls('performance').join('; ') || 'none'})`);
for (const w of lhr.runWarnings) console.log(`  (Lighthouse: ${w})`);

for (const id of WHOLE) {
  await check(`the audit's ${lhr.categories[id].title}: 1`, async () => {
    expect(score(id) === 1, `${score(id)}: ${shortfalls(id).join('; ')}`);
  });
}
await check('nothing moves as the page loads: layout shift 0', async () => {
  const moved = lhr.audits['layout-shifts'].details?.items ?? [];
  expect(shift === 0 && moved.length === 0,
    `${shift}: ${moved.map((m) => `${m.node?.selector} ${m.score}`).join('; ')}`);
});
console.log(`audit: ${((Date.now() - started) / 1000).toFixed(1)} s`);
finish();
