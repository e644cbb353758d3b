// What the page's checks share: named checks that count and go on after a
// failure, the native game's frames to compare with, and the comparison.
import fs from 'node:fs';
import path from 'node:path';

let passed = 0;
let failed = 0;

// Runs `body`, a named check; a throw fails it and the next one runs.
export async function check(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok: ${name}`);
  } catch (e) {
    failed++;
    console.log(`FAILED: ${name}: ${e.message}`);
  }
}

export function expect(cond, message) {
  if (!cond) throw new Error(message);
}

// The line "N passed, M failed", and the exit: non-zero on a failure.
export function finish() {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// A screen of the native game, as zarn_web_reference wrote it into `dir`.
export function reference(dir, name) {
  const b = fs.readFileSync(path.join(dir, `${name}.rgb565`));
  return new Uint16Array(b.buffer, b.byteOffset, b.length / 2);
}

// Where two frames differ, in words.
export function sameFrame(got, want, what) {
  expect(got.length === want.length, `${what}: ${got.length} pixels, want ${want.length}`);
  let diff = 0;
  let first = -1;
  for (let i = 0; i < want.length; i++) {
    if (got[i] !== want[i]) {
      if (first < 0) first = i;
      diff++;
    }
  }
  expect(diff === 0, `${what}: ${diff} pixels differ from the native game's, the first at ` +
    `(${first % 320}, ${Math.floor(first / 320)}): ${got[first]?.toString(16)} != ${want[first]?.toString(16)}`);
}
