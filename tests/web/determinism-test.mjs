// The native and the WebAssembly builds step alike, bit for bit: the same scripts with the same
// seeds, played by the native `gulpo --headless` and by the browser build's own gulpo.js under
// Node.js, print the same state lines. Runs recorded in the browser are verified by the native
// service, so a split here is a run the service would reject.
//
//   node tests/web/determinism-test.mjs NATIVE_GULPO SITE_FOLDER [--minutes M] [--seeds N]
// Plays N short runs (one minute of game time each) and one long run of M minutes (default 10),
// and compares the state every second of game time. Then a run with a new high score, recorded by
// the WebAssembly build, is sent by the native game to the native service (gulpo-leaderboard
// beside NATIVE_GULPO), which plays it again and ranks it.
import { spawn } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { gone, sleep } from './harness.mjs';

const native = resolve(process.argv[2] || 'build/release/gulpo');
const site = resolve(process.argv[3] || 'build/web/site');
const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const longMinutes = option('--minutes', 10);
const shortRuns = option('--seeds', 5);
const FRAMES_PER_STATE = 60;

// What may differ between the two by design, not by arithmetic: the local clock's time
// (lastRewardTime), the mixer (the browser build has no loopback device, so its clips do not
// advance headless), the log's lines (that mixer's one complaint) and the leaderboard's worker
// thread (the native answers arrive from another thread).
const NOT_COMPARED = ['lastRewardTime', 'audio', 'log', 'leaderboard'];

// A small generator of our own for the scripts, so they are the same on every Node.js.
function generator(seed) {
  let s = BigInt.asUintN(64, BigInt(seed) * 0x9e3779b97f4a7c15n + 1n);
  return (n) => {
    s = BigInt.asUintN(64, s * 6364136223846793005n + 1442695040888963407n);
    return Number((s >> 33n) % BigInt(n));
  };
}

// A run: the menu a moment, IGRAJ!, then a finger held and let go in stretches of 4 to 60 frames,
// the state once a second. Long runs get lives enough to last.
function script(seed, minutes, lives) {
  const draw = generator(seed);
  const lines = [`frames ${10 + draw(50)}`, 'state', 'call UIManager.TapToPlayBtn'];
  if (lives) lines.push(`set extraLives ${lives}`);
  let down = false;
  for (let second = 0; second < minutes * 60; second++) {
    let left = FRAMES_PER_STATE;
    while (left > 0) {
      const n = Math.min(left, 4 + draw(57));
      down = !down;
      lines.push(down ? 'touch down' : 'touch up', `frames ${n}`);
      left -= n;
    }
    lines.push('state');
  }
  lines.push('quit', '');
  return lines.join('\n');
}

function play(argv, cwd, scriptFile, env) {
  return new Promise((ok, fail) => {
    const input = openSync(scriptFile, 'r');
    const child = spawn(argv[0], argv.slice(1), { cwd, env: { ...process.env, ...env }, stdio: [input, 'pipe', 'pipe'] });
    closeSync(input);
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', fail);
    child.on('exit', (code) => ok({ code, out, err }));
  });
}

function differences(a, b, path, found) {
  if (found.length >= 5) return;
  if (typeof a !== 'object' || a === null || typeof b !== 'object' || b === null) {
    if (!Object.is(a, b)) found.push(`${path}: native ${JSON.stringify(a)}, wasm ${JSON.stringify(b)}`);
    return;
  }
  for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) differences(a[k], b[k], `${path}.${k}`, found);
}


// The native game at its first start with the service registers the install; runs flown in that
// store afterwards are its player's (a record's world is made from its player's id).
async function register(url, dataDir) {
  const game = spawn(native, ['--headless', '--seed', '1', '--data-dir', dataDir, '--leaderboard', url],
                     { stdio: ['pipe', 'pipe', 'ignore'] });
  let out = '';
  game.stdout.on('data', (d) => { out += d; });
  let player = '';
  const deadline = Date.now() + 30_000;
  while (!player && Date.now() < deadline && game.exitCode === null) {
    game.stdin.write('frames 30\nstate\n');
    await sleep(100);
    try {
      player = JSON.parse(out.trim().split('\n').pop() || '{}').leaderboard?.player || '';
    } catch {
      // a line still being written
    }
  }
  game.stdin.end('quit\n');
  await gone(game);
  return player;
}

// The WebAssembly build plays runs to a new high score (each record goes into the outbox of its
// store, in a real folder); the native game then starts on each folder with the service's address
// and sends it; the service must play each again to the same score and rank it.
async function recordedInTheBrowserBuildVerifyNatively(seeds) {
  const dir = mkdtempSync(join(tmpdir(), 'gulpo-wasm-record-'));
  let service;
  const games = [];
  try {
    service = spawn(join(dirname(native), 'gulpo-leaderboard'), ['--port', '0', '--db', join(dir, 'board.db')],
                    { stdio: ['ignore', 'pipe', 'pipe'] });
    let serviceLog = '';
    service.stderr.on('data', (d) => { serviceLog += d; });
    const url = await new Promise((ok, fail) => {
      let text = '';
      service.stdout.on('data', (d) => {
        text += d;
        serviceLog += d;
        const m = /listening on (\S+):(\d+)/.exec(text);
        if (m) ok(`http://${m[1]}:${m[2]}`);
      });
      service.on('exit', (code) => fail(new Error(`the service stopped (${code}): ${serviceLog}`)));
    });

    const made = [];
    for (const seed of seeds) {
      const store = `store-${seed}`;
      mkdirSync(join(dir, store));
      if (!(await register(url, join(dir, store)))) {
        console.log(`FAIL seed ${seed}: the native game did not register with the service:\n${serviceLog.slice(-800)}`);
        return false;
      }
      const lines = ['frames 30', 'call UIManager.TapToPlayBtn', 'set extraLives 0'];
      const draw = generator(seed);
      for (let f = 0; f < 1200;) {
        const n = 10 + draw(40);
        lines.push(lines.length % 2 ? 'touch down' : 'touch up', `frames ${n}`);
        f += n;
      }
      // Then up against the top border until he burns out.
      lines.push('touch down', 'frames 6000', 'state', 'quit', '');
      writeFileSync(join(dir, 'script.txt'), lines.join('\n'));
      const wasm = await play([process.execPath, '--no-experimental-fetch', join(site, 'gulpo.js'), '--headless',
                               '--seed', String(seed), '--data-dir', `/node-data/${store}`],
                              site, join(dir, 'script.txt'), { GULPO_NODE_DATA: dir });
      const end = JSON.parse(wasm.out.trim().split('\n').pop() || '{}');
      if (wasm.code !== 0 || !(end.highScore > 0) || end.isPlaying) {
        console.log(`FAIL seed ${seed}: the WebAssembly build's run did not end with a high score: ${wasm.err.slice(-500)}`);
        return false;
      }
      made.push({ seed, store, score: end.highScore, frame: end.frame });
    }

    // The native game on each store: it sends the waiting record at its start.
    for (const m of made) {
      games.push(spawn(native, ['--headless', '--seed', '1', '--data-dir', join(dir, m.store), '--leaderboard', url],
                       { stdio: ['pipe', 'ignore', 'ignore'] }));
    }
    let entries = [];
    const deadline = Date.now() + 120_000;
    while (Date.now() < deadline && entries.length < made.length) {
      for (const g of games) g.stdin.write('frames 30\n');
      await sleep(250);
      const r = await fetch(`${url}/v1/leaderboard?limit=100`).catch(() => null);
      if (r && r.ok) entries = (await r.json()).entries;
    }
    for (const g of games) g.stdin.end('quit\n');
    const want = made.map((m) => m.score).sort((x, y) => y - x);
    const got = entries.map((e) => e.score);
    const ok = JSON.stringify(got) === JSON.stringify(want);
    console.log(`${ok ? 'ok  ' : 'FAIL'} runs recorded by the WebAssembly build are verified by the native service:` +
                ` ${made.map((m) => `seed ${m.seed} score ${m.score} at frame ${m.frame}`).join(', ')};` +
                ` ranked ${JSON.stringify(got)}` + (ok ? '' : `\n${serviceLog.slice(-1500)}`));
    return ok;
  } finally {
    for (const g of games) if (g.exitCode === null) g.kill('SIGTERM');
    if (service && service.exitCode === null) {
      service.kill('SIGTERM');
      await gone(service);
    }
    for (const g of games) await gone(g);
    rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  const baseSeed = Number(process.env.GULPO_TEST_SEED || 7);
  const runs = [];
  for (let i = 0; i < shortRuns; i++) runs.push({ seed: baseSeed * 1000 + i, minutes: 1, lives: 0 });
  runs.push({ seed: baseSeed * 1000 + 999, minutes: longMinutes, lives: 1000 });
  let failures = 0;
  let frames = 0;
  let lines = 0;
  for (const run of runs) {
    const dir = mkdtempSync(join(tmpdir(), 'gulpo-determinism-'));
    try {
      const file = join(dir, 'script.txt');
      writeFileSync(file, script(run.seed, run.minutes, run.lives));
      const seedArgs = ['--headless', '--seed', String(run.seed)];
      const [a, b] = await Promise.all([
        play([native, ...seedArgs, '--data-dir', join(dir, 'native')], dir, file),
        // Emscripten 3.1.6 loads its .wasm with fetch where there is one; Node's cannot read files.
        play([process.execPath, '--no-experimental-fetch', join(site, 'gulpo.js'), ...seedArgs,
              '--data-dir', '/tmp/gulpo-wasm'], site, file),
      ]);
      const what = `seed ${run.seed}, ${run.minutes} min`;
      if (a.code !== 0 || b.code !== 0) {
        console.log(`FAIL ${what}: exit ${a.code} native, ${b.code} wasm\n${a.err.slice(-800)}\n${b.err.slice(-800)}`);
        failures++;
        continue;
      }
      const na = a.out.trim().split('\n');
      const nb = b.out.trim().split('\n');
      const expected = run.minutes * 60 + 1;
      let split = null;
      for (let i = 0; i < Math.max(na.length, nb.length) && !split; i++) {
        const ja = JSON.parse(na[i] || 'null');
        const jb = JSON.parse(nb[i] || 'null');
        for (const j of [ja, jb]) for (const k of NOT_COMPARED) if (j) delete j[k];
        const found = [];
        differences(ja, jb, 'state', found);
        if (found.length) split = { line: i, frame: ja && ja.frame, found };
      }
      const last = JSON.parse(na[na.length - 1]);
      if (split) {
        console.log(`FAIL ${what}: state line ${split.line} (frame ${split.frame}) differs:\n  ${split.found.join('\n  ')}`);
        failures++;
      } else if (na.length !== expected) {
        console.log(`FAIL ${what}: ${na.length} state lines, expected ${expected}`);
        failures++;
      } else {
        console.log(`ok   ${what}: ${na.length} state lines alike to frame ${last.frame}` +
                    ` (score ${last.score}, ${Object.values(last.objects).reduce((s, n) => s + n, 0)} objects)`);
      }
      frames += last.frame;
      lines += na.length;
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
  console.log(`${runs.length} runs, ${lines} state lines, ${frames} frames (${(frames / 3600).toFixed(1)} min of game time)`);
  if (!(await recordedInTheBrowserBuildVerifyNatively([baseSeed, baseSeed + 1, baseSeed + 2]))) failures++;
  if (failures) {
    console.log(`${failures} check(s) failed between the native and the WebAssembly build`);
    process.exit(1);
  }
  console.log('the native and the WebAssembly build step alike');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
