// The recorded rounds (tests/recordings/) replayed by the browser build's
// game under node (zarn_web_replay, from replay.cpp): the game's log, the
// handicap file and every frame's hash must be the recorded ones byte for
// byte, as they are natively; and each round ends with the hand-over.
//   node replay_test.mjs <zarn_web_replay.js> [recording ...]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const [program, ...asked] = process.argv.slice(2);
if (!program) {
  console.error('usage: node replay_test.mjs <zarn_web_replay.js> [recording ...]');
  process.exit(2);
}
const names = asked.length ? asked : ['edges', 'round', 'leaderboard_quit'];

// Where two texts part, with the lines around it.
function firstDifference(want, got) {
  const a = want.split('\n');
  const b = got.split('\n');
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) i++;
  const around = [];
  for (let j = Math.max(0, i - 2); j < i + 3; j++)
    around.push(`  recorded: ${a[j] ?? '<end>'}\n  replayed: ${b[j] ?? '<end>'}`);
  return `first difference at line ${i + 1}\n${around.join('\n')}`;
}

let passed = 0;
let failed = 0;
for (const name of names) {
  const rec = path.join(root, 'tests', 'recordings', name);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zarngolf-replay-'));
  const problems = [];
  try {
    fs.copyFileSync(path.join(rec, 'script'), path.join(dir, 'script'));
    const run = spawnSync(process.execPath, [path.resolve(program)], { cwd: dir });
    if (run.status !== 0) problems.push(`exit ${run.status}: ${run.stderr}`);
    const got = (f, none = '<no file>') =>
      (fs.existsSync(path.join(dir, f)) ? fs.readFileSync(path.join(dir, f), 'latin1') : none);
    const want = (f) => fs.readFileSync(path.join(rec, f), 'latin1');
    // No handicap file is an empty one, as natively.
    const outputs = [['stdout', got('stdout')], ['handicap', got('handicap', '')], ['frames', got('frames')]];
    for (const [file, text] of outputs)
      if (text !== want(file)) problems.push(`${file} differs; ${firstDifference(want(file), text)}`);
    const ending = got('ending');
    if (ending !== 'status 0\nhandover /usr/gp2x /usr/gp2x/gp2xmenu /usr/gp2x/gp2xmenu\n')
      problems.push(`the round ended ${JSON.stringify(ending)}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  if (problems.length) {
    failed++;
    console.log(`FAILED: ${name}: ${problems.join('\n')}`);
  } else {
    passed++;
    console.log(`ok: ${name} replays byte for byte`);
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
