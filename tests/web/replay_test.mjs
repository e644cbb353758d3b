// The recorded rounds (tests/recordings/) played by the browser build's
// game under node (zarn_web_replay, from replay.cpp): the game's log, the
// handicap file and every frame's hash must be the recorded ones byte for
// byte, as they are natively; and each round ends with the hand-over. The
// page records every run: each round's replay, as the page made it, is
// played back by the page's player (as a file and, through the native
// game's --link, as a link) with the same log and frames, and by the native
// game (--verify, and --replay with its log); the committed replays
// (tests/replays/NAME.zarnreplay) play back under WebAssembly with the
// recording's log and frames; a broken link is named and the game plays as
// usual.
//   node replay_test.mjs <zarn_web_replay.js> [--native <zarngolf>] [--coded <out.zarnreplay>] [recording ...]
// --coded writes the replay of the round `round` played on its course code
// (1700001004, its first hole's second), for the engines' checks.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { nativeGame } from './native.mjs';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  return i < 0 ? null : args.splice(i, 2)[1];
};
const native = option('--native');
const codedOut = option('--coded');
const [program, ...asked] = args;
if (!program) {
  console.error('usage: node replay_test.mjs <zarn_web_replay.js> [--native <zarngolf>] [--coded <file>] [recording ...]');
  process.exit(2);
}
const names = asked.length ? asked : ['edges', 'round', 'leaderboard_quit'];
const ROUND_CODE = '1700001004';
const PAGE = 'https://example.org/zarngolf/';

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
function report(what, problems) {
  if (problems.length) {
    failed++;
    console.log(`FAILED: ${what}: ${problems.join('\n')}`);
  } else {
    passed++;
    console.log(`ok: ${what}`);
  }
}

// Runs the program in a fresh folder holding `files`; resolves to what the
// run left there (null for a file it did not write) and its exit.
function run(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zarngolf-replay-'));
  try {
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
    // A game that plays on for ever fails here rather than hanging.
    const r = spawnSync(process.execPath, [path.resolve(program)], { cwd: dir, timeout: 300000 });
    const got = {};
    for (const f of ['stdout', 'handicap', 'frames', 'ending', 'replay', 'over', 'bad', 'round-link', 'kept', 'kept-name']) {
      const p = path.join(dir, f);
      got[f] = fs.existsSync(p) ? fs.readFileSync(p) : null;
    }
    return { status: r.error ? r.error.message : r.status, stderr: String(r.stderr), got };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const recorded = (name, f) => fs.readFileSync(path.join(root, 'tests', 'recordings', name, f), 'latin1');
const text = (b, none = '<no file>') => (b === null ? none : b.toString('latin1'));

// The log and frames of `got` against the recording `name`.
function sameGame(name, got, problems) {
  for (const f of ['stdout', 'frames'])
    if (text(got[f]) !== recorded(name, f))
      problems.push(`${f} differs; ${firstDifference(recorded(name, f), text(got[f]))}`);
}

// A replay played back by the page's player: the recording's log and
// frames, the player's handicap file untouched (there was none), every
// result matched.
function playsBack(name, files, how) {
  const r = run(files);
  const problems = [];
  if (r.status !== 0) problems.push(`exit ${r.status}: ${r.stderr}`);
  if (r.got.bad !== null) problems.push(`not played: ${text(r.got.bad)}`);
  sameGame(name, r.got, problems);
  if (r.got.handicap !== null) problems.push("the player's handicap file was written");
  if (r.got.over !== null && text(r.got.over) !== '')
    problems.push(`stopped matching at ${text(r.got.over)}`);
  report(`${name}: ${how}`, problems);
}

const nativeRun = (args, replay) => nativeGame(native, args, replay);

for (const name of names) {
  const script = recorded(name, 'script');
  // The script as the page plays it, recording the run.
  const r = run({ script });
  const problems = [];
  if (r.status !== 0) problems.push(`exit ${r.status}: ${r.stderr}`);
  // No handicap file is an empty one, as natively.
  sameGame(name, r.got, problems);
  if (text(r.got.handicap, '') !== recorded(name, 'handicap'))
    problems.push(`handicap differs; ${firstDifference(recorded(name, 'handicap'), text(r.got.handicap, ''))}`);
  const ending = text(r.got.ending);
  if (ending !== 'status 0\nhandover /usr/gp2x /usr/gp2x/gp2xmenu /usr/gp2x/gp2xmenu\n')
    problems.push(`the round ended ${JSON.stringify(ending)}`);
  if (r.got.replay === null) problems.push('the page kept no replay of the run');
  // Your rounds keep the run whole once it has ended a hole (the log's
  // HOLENO goes past 1), under a name of the run's time.
  const endedAHole = /^HOLENO : ([2-9]|10)$/m.test(recorded(name, 'stdout'));
  if (endedAHole !== (r.got.kept !== null) || (r.got.kept && !r.got.kept.equals(r.got.replay)))
    problems.push(`a hole ended: ${endedAHole}; kept for Your rounds: ${r.got.kept === null ? 'nothing' : `${r.got.kept.length} bytes, not the run's ${r.got.replay?.length}`}`);
  if (r.got.kept !== null && !/^20251217T000000Z-000000000-4312$/.test(text(r.got['kept-name'])))
    problems.push(`kept as ${text(r.got['kept-name'])}`);
  report(`${name} replays byte for byte, recorded as it plays`, problems);
  if (r.got['round-link'] !== null)
    console.log(`${name}: the page's link at the round's end: ${PAGE}${text(r.got['round-link'])}, ` +
      `${PAGE.length + r.got['round-link'].length} characters`);
  if (r.got.replay === null) continue;
  const replay = r.got.replay;

  playsBack(name, { given: replay }, 'the page\'s replay of it, opened as a file, plays back the same');
  if (native) {
    const v = nativeRun(['--verify', 'FILE'], replay);
    report(`${name}: the page's replay verified natively`,
      v.status === 0 && !v.wrote ? [] : [`--verify exit ${v.status}: ${v.stdout}${v.stderr}`]);
    const w = nativeRun(['--replay', 'FILE'], replay);
    const p = [];
    if (w.status !== 0) p.push(`--replay exit ${w.status}: ${w.stderr}`);
    if (w.stdout !== recorded(name, 'stdout')) p.push(`log differs; ${firstDifference(recorded(name, 'stdout'), w.stdout)}`);
    if (w.wrote) p.push("the player's handicap file was written");
    report(`${name}: the page's replay watched natively with the recorded log`, p);
    const link = nativeRun(['--link', 'FILE', PAGE], replay);
    const address = link.stdout.trim();
    if (link.status !== 0 || !address.startsWith(`${PAGE}#replay=`)) {
      report(`${name}: the native game's link to the page's replay`, [`--link exit ${link.status}: ${address} ${link.stderr}`]);
    } else {
      playsBack(name, { link: address }, `its native --link (${address.length} characters) plays back on the page`);
    }
  }
}

// The committed replays (made natively), where there are any.
const replays = path.join(root, 'tests', 'replays');
for (const f of fs.existsSync(replays) ? fs.readdirSync(replays).sort() : []) {
  const name = f.replace(/\.zarnreplay$/, '');
  if (f === name || !fs.existsSync(path.join(root, 'tests', 'recordings', name))) continue;
  playsBack(name, { given: fs.readFileSync(path.join(replays, f)) }, `committed ${f} plays back under WebAssembly`);
}

// A link that cannot be read is named, and the game plays as usual.
{
  const r = run({ link: `${PAGE}#replay=AQ`, script: recorded('edges', 'script') });
  const problems = [];
  if (r.got.bad === null || !text(r.got.bad).trim()) problems.push('the broken link was not named');
  else if (text(r.got.bad).trim().includes('\n')) problems.push(`named in more than a line: ${text(r.got.bad)}`);
  sameGame('edges', r.got, problems);
  report(`a broken link is named (${text(r.got.bad).trim()}) and the game plays as usual`, problems);
}

// The round on its course code, for the engines: the same log as on the
// clock's seconds (its holes are those seconds).
if (codedOut) {
  const r = run({ script: recorded('round', 'script'), course: ROUND_CODE });
  const problems = [];
  sameGame('round', r.got, problems);
  if (r.got.replay === null) problems.push('no replay');
  else fs.writeFileSync(codedOut, r.got.replay);
  report(`round on the course ${ROUND_CODE}, recorded for the engines`, problems);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
