// The native game for the replay checks: run in a folder of its own that
// holds the pictures and the replay (FILE in its arguments), under SDL's
// dummy drivers; nothing of the tree's is read or written but the pictures.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// Resolves to { status, stdout, stderr, wrote }: `wrote` whether the game
// left a handicap file in the folder.
export function nativeGame(zarngolf, args, replay) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zarngolf-native-'));
  try {
    fs.mkdirSync(path.join(dir, 'images'));
    for (const f of fs.readdirSync(path.join(root, 'images')))
      if (f.endsWith('.bmp')) fs.copyFileSync(path.join(root, 'images', f), path.join(dir, 'images', f));
    fs.writeFileSync(path.join(dir, 'run.zarnreplay'), replay);
    const r = spawnSync(path.resolve(zarngolf), args.map((a) => (a === 'FILE' ? 'run.zarnreplay' : a)), {
      cwd: dir, timeout: 300000,
      env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
    });
    return { status: r.error ? r.error.message : r.status, stdout: String(r.stdout), stderr: String(r.stderr),
             wrote: fs.existsSync(path.join(dir, 'images', 'Zarn.cfg')) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
