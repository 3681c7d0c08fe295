// What the browser tests share: their checks, children that are started and stopped by their
// ids, and Chromium on a phone-sized touch screen.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { chromium } from 'playwright-core';

export const VIEW = { width: 800, height: 360 };
// Generous: several checkouts may run these at once on software WebGL.
export const LONG = 120_000;

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// A port free on loopback now (the caller's child binds it next).
export function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

// One line per check; failures() tells how many failed so far.
let failed = 0;
export function check(ok, what, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail === undefined ? '' : `: ${detail}`}`);
  if (!ok) failed++;
  return ok;
}
export const failures = () => failed;

// A child that prints a line once it is ready; `found` resolves with the first match of the pattern.
export function startChild(cmd, args, ready, what) {
  const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let text = '';
  const found = new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error(`${what} did not start: ${text.slice(-400)}`)), 30_000);
    const read = (d) => {
      text += d;
      const m = ready.exec(text);
      if (m) {
        clearTimeout(timer);
        ok(m);
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`${what} stopped (${code}): ${text.slice(-400)}`));
    });
  });
  return { child, found };
}

// Resolves once the child is gone; at once if it already is (exitCode stays null after a signal).
export const gone = (child) =>
  child.exitCode !== null || child.signalCode !== null ? Promise.resolve() : new Promise((ok) => child.once('exit', ok));

// Stops a child by its id and waits (bounded) for it to be gone.
export async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const done = gone(child);
  child.kill('SIGTERM');
  const late = setTimeout(() => child.kill('SIGKILL'), 10_000);
  await done;
  clearTimeout(late);
}

// The game in a page: its script commands, its state, and a wait (bounded) for a state that passes
// a test; `shown` says what of the last state a timeout reports.
export function gameIn(page, shown = (s) => JSON.stringify(s).slice(0, 400)) {
  const command = (line) => page.evaluate((l) => window.gulpo.command(l), line);
  // The game answers once its set-up (spread over the first refreshes) is done.
  const state = async () => {
    const end = Date.now() + LONG;
    for (;;) {
      const answer = await command('state');
      if (!answer.startsWith('error: the game is still loading') || Date.now() > end) return JSON.parse(answer);
      await page.waitForTimeout(100);
    }
  };
  const until = async (what, test, timeout = LONG) => {
    const end = Date.now() + timeout;
    let last;
    for (;;) {
      last = await state();
      if (test(last)) return last;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last state: ${shown(last)}`);
      await page.waitForTimeout(100);
    }
  };
  return { command, state, until };
}

// Debian's Chromium, headless with software WebGL, as a phone: touch, 2x density.
export function phoneBrowser(profile, extraArgs = []) {
  return chromium.launchPersistentContext(profile, {
    executablePath: process.env.GULPO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio', ...extraArgs],
    viewport: VIEW, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
  });
}

// A finger on the game in a page (CDP touches on the phone screen) and what a player does with
// it: open the page to its menu, start a run from the menu, fly it to its end.
export function finger(page, cdp) {
  const { command, state, until } = gameIn(page, (s) => JSON.stringify(s.leaderboard));
  const open = async (url) => {
    await (url ? page.goto(url) : page.reload());
    await page.waitForFunction(() => window.gulpo && window.gulpo.firstFrameMs !== null, null, { timeout: LONG });
    return until('the menu', (x) => x.screens.menu === true);
  };
  // The game's canvas units (2220 x 1080, the centre at 0, 0) on the page.
  const toPage = (x, y) => {
    const s = Math.min(VIEW.width / 2220, VIEW.height / 1080);
    return { x: VIEW.width / 2 + x * s, y: VIEW.height / 2 - y * s };
  };
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
  const tap = async (p) => { await touch('touchStart', p); await page.waitForTimeout(60); await touch('touchEnd'); };
  // From the menu: IGRAJ!, then a tap starts the run.
  const startRun = async () => {
    await command('set extraLives 0');
    await tap(toPage(0, -190));
    await until('the tap-to-play screen', (x) => x.screens.tapToPlay === true);
    await tap(toPage(0, 0));
    await until('a run', (x) => x.isPlaying === true && x.player.mode === 'normal');
  };
  // Flies with the finger, held (upMs 0) or in a rhythm, until the run is over (bounded); returns
  // the first state that shows it over, and when that was seen. `seen` is shown every state read.
  const fly = async (downMs, upMs, seen = () => {}) => {
    const end = Date.now() + LONG;
    let s = await state();
    let down = false;
    while (s.isPlaying && Date.now() < end) {
      if (!down) await touch('touchStart', toPage(300, 0));
      down = true;
      const lift = Date.now() + downMs;
      while (s.isPlaying && Date.now() < lift) {
        await page.waitForTimeout(50);
        s = await state();
        seen(s);
      }
      if (upMs && s.isPlaying) {
        await touch('touchEnd');
        down = false;
        await page.waitForTimeout(upMs);
        s = await state();
        seen(s);
      }
    }
    const at = Date.now();
    if (down) await touch('touchEnd');
    if (s.isPlaying) throw new Error('the run did not end');
    return { s, at };
  };
  return { command, state, until, open, toPage, touch, tap, startRun, fly };
}
