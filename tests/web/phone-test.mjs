// The page's manners on a phone, in real headless Chromium without any autoplay switch: the first
// visit downloads each file once (the offline copy is made from what the page fetched), the first
// touch wakes the sound (no driver evaluation between the touch and the check: those count as
// user gestures), turning the phone upright pauses the run and stops drawing and turning it back
// shows the pause panel, and the first record asks the browser to keep the saves.
//
//   node tests/web/phone-test.mjs SITE_FOLDER
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { LONG, VIEW, check, failures, gameIn, phoneBrowser, sleep, startChild, stop } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || 'build/web/site');

async function main() {
  const web = startChild(process.execPath, [join(here, '..', '..', 'web', 'serve.mjs'), site, '--port', '0', '--log'],
                         /serving (\S+)/, 'the page server');
  // Every request the server answers, by path.
  const requests = new Map();
  let pending = '';
  web.child.stdout.on('data', (d) => {
    pending += d;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const l of lines) {
      const m = /^request GET (\S+)/.exec(l);
      if (m) requests.set(m[1], (requests.get(m[1]) || 0) + 1);
    }
  });
  const profile = mkdtempSync(join(tmpdir(), 'gulpo-chromium-'));
  let context;
  try {
    const url = (await web.found)[1];
    context = await phoneBrowser(profile);
    await run(context, url, requests);
  } finally {
    if (context) await context.close().catch(() => {});
    await stop(web.child);
    rmSync(profile, { recursive: true, force: true });
  }
}

async function run(context, url, requests) {
  const page = context.pages()[0] || await context.newPage();
  page.setDefaultTimeout(LONG);
  const errors = [];
  const lines = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  // Watches from inside the page, so the test reads them from the console: a driver evaluation
  // would count as a user gesture and wake the sound by itself.
  await page.addInitScript(() => {
    const Real = window.AudioContext;
    window.gulpoAudioContexts = [];
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        window.gulpoAudioContexts.push(this);
        console.log(`gulpo-test audio ${this.state}`);
        this.addEventListener('statechange', () => console.log(`gulpo-test audio ${this.state}`));
      }
    };
    window.gulpoPersistCalls = 0;
    if (navigator.storage && navigator.storage.persist) {
      const real = navigator.storage.persist.bind(navigator.storage);
      navigator.storage.persist = () => { window.gulpoPersistCalls++; return real(); };
    }
    const timer = setInterval(() => {
      if (!window.gulpo || !window.gulpo.running) return;
      // An error line while the game's set-up still runs over its first refreshes.
      const answer = window.gulpo.command('state');
      if (answer.startsWith('{') && JSON.parse(answer).screens.menu) {
        console.log('gulpo-test menu');
        clearInterval(timer);
      }
    }, 200);
  });
  const consoleLine = async (what, pattern, timeout = LONG) => {
    const end = Date.now() + timeout;
    for (;;) {
      if (lines.some((l) => pattern.test(l))) return true;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(100);
    }
  };
  const cdp = await context.newCDPSession(page);
  const toPage = (x, y) => {
    const s = Math.min(VIEW.width / 2220, VIEW.height / 1080);
    return { x: VIEW.width / 2 + x * s, y: VIEW.height / 2 - y * s };
  };
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
  const tap = async (p) => { await touch('touchStart', p); await sleep(60); await touch('touchEnd'); };

  await page.goto(url);
  await consoleLine('the menu', /^gulpo-test menu$/);
  const asleep = lines.filter((l) => /^gulpo-test audio/.test(l));
  check(asleep.length > 0 && asleep.every((l) => l === 'gulpo-test audio suspended'),
        'the sound sleeps until the first touch (no autoplay switch)', asleep.join(', '));

  // The first touch (IGRAJ!), then nothing but waiting on the console.
  await tap(toPage(0, -190));
  const woke = await consoleLine('the sound to wake', /^gulpo-test audio running$/, 10_000).catch(() => false);
  const { command, state, until } = gameIn(page);
  const states = await page.evaluate(() => window.gulpoAudioContexts.map((c) => c.state));
  check(woke && states.length > 0 && states.every((s) => s === 'running'), 'the first touch wakes the sound', states.join(', '));

  // The first visit: each of the game's files came over the network once, the offline copy included.
  await page.waitForFunction(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    if (!r || !r.active) return false;
    const names = await caches.keys();
    if (names.length === 0) return false;
    const cached = await (await caches.open(names[0])).keys();
    return ['gulpo.data', 'gulpo.wasm', 'gulpo.js'].every((f) => cached.some((q) => q.url.endsWith(f)));
  }, null, { timeout: LONG, polling: 250 });
  const counts = ['/gulpo.js', '/gulpo.wasm', '/gulpo.data', '/gulpo-page.js'].map((f) => `${f} ${requests.get(f) || 0}`);
  check(['/gulpo.js', '/gulpo.wasm', '/gulpo.data'].every((f) => requests.get(f) === 1),
        'the first visit downloads each file once, the offline copy included', counts.join(', '));

  // A run, then the phone upright: paused, nothing drawn, HP kept; lying down: the pause panel.
  await until('the tap-to-play screen', (x) => x.screens.tapToPlay === true);
  await tap(toPage(0, 0));
  await until('a run', (x) => x.isPlaying === true && x.player.mode === 'normal');
  check(await page.evaluate(() => window.gulpo.playState) === 'run', 'the page knows a run is played');
  await page.setViewportSize({ width: VIEW.height, height: VIEW.width });
  const upright = await until('the pause when upright', (x) => x.screens.pause === true, 30_000);
  const drawsBefore = (await page.evaluate(() => window.gulpo.stats())).draws;
  await page.waitForTimeout(3000);
  const later = await state();
  const drawsAfter = (await page.evaluate(() => window.gulpo.stats())).draws;
  const turnShown = await page.isVisible('#turn');
  check(later.hp === upright.hp && later.timeScale === 0 && drawsAfter === drawsBefore && turnShown,
        'upright, the run pauses and nothing is drawn',
        `hp ${upright.hp} -> ${later.hp}, draws ${drawsBefore} -> ${drawsAfter}, turn message ${turnShown}`);
  await page.setViewportSize(VIEW);
  await page.waitForFunction((n) => window.gulpo.stats().draws > n, drawsAfter, { timeout: 30_000 });
  const back = await state();
  check(back.screens.pause === true && !(await page.isVisible('#turn')), 'lying down again shows the pause panel');
  await command('call UIManager.PauseBtn');
  await until('the run going on', (x) => x.screens.pause === false && x.timeScale === 1, 30_000);

  // Nothing worth keeping yet, so nothing asked; the first record asks for lasting storage.
  const before = await page.evaluate(() => window.gulpoPersistCalls);
  await command('set score 12');
  await command('set extraLives 0');
  await command('set hp 0');
  await until('the end of the run', (x) => x.isPlaying === false && x.screens.reset === true);
  await page.waitForFunction(() => window.gulpo.persistGranted !== null, null, { timeout: 30_000 });
  const asked = await page.evaluate(() => ({ calls: window.gulpoPersistCalls, granted: window.gulpo.persistGranted }));
  const note = await page.textContent('#toast');
  check(before === 0 && asked.calls === 1 && (asked.granted || /čuvati rekord/.test(note)),
        'the first record asks the browser to keep the saves, and a refusal is said',
        `asked ${before} -> ${asked.calls} time(s), granted ${asked.granted}${asked.granted ? '' : `, "${note}"`}`);

  const plain = await state();
  check(plain.notifications && plain.notifications.status === -1, 'in a plain browser the reminder stays unavailable',
        JSON.stringify(plain.notifications));
  check(errors.length === 0, 'no console errors', errors.length ? errors.slice(0, 5).join(' | ') : undefined);
  await page.close();
  await inTheApp(context, url);
}

// The page as the Android app shows it. The app itself cannot run here (no device or emulator),
// so its bridge is stood in for by an object that keeps what the page asked of it and answers as
// the app's Reminders do; what is checked is the page's and the game's side of that bridge.
async function inTheApp(context, url) {
  const page = await context.newPage();
  page.setDefaultTimeout(LONG);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  await page.addInitScript(() => {
    const calls = [];
    const at = new Map();
    let next = 1;
    window.gulpoBridgeCalls = calls;
    window.GulpoAndroid = {
      keepScreenOn: (on) => calls.push(`keepScreenOn ${on}`),
      askToRemind: () => calls.push('askToRemind'),
      remind: (title, text, seconds, channelId, channelName) => {
        calls.push(`remind ${title} | ${seconds} | ${channelId} | ${channelName}`);
        at.set(next, Date.now() + seconds * 1000);
        return next++;
      },
      reminderStatus: (id) => (!at.has(id) ? 0 : at.get(id) > Date.now() ? 1 : 2),
      cancelReminders: () => { calls.push('cancelReminders'); at.clear(); },
      cancelShownReminders: () => calls.push('cancelShownReminders'),
      reminders: () => [...at.keys()].join(','),
    };
  });
  await page.goto(url);
  const { command, state, until } = gameIn(page);
  await page.waitForFunction(() => window.gulpo && window.gulpo.running, null, { timeout: LONG });
  let s = await until('the menu', (x) => x.screens.menu === true);
  const calls = () => page.evaluate(() => window.gulpoBridgeCalls.slice());
  const reminds = (await calls()).filter((c) => /^remind |^cancelReminders$/.test(c));
  const title = 'remind Vrijeme je da se odigra jedna role?! | ';
  check(reminds.length === 3 && reminds[0].startsWith(title) && reminds[1] === 'cancelReminders' &&
        reminds[2].startsWith(title) && /\| 2879[89] \||\| 28800 \|/.test(reminds[2]) &&
        s.notifications.status === 1 && s.notifications.reminders.length === 1,
        'the app schedules the reminder 8 hours ahead, cancelling and sending it again as on the desktop',
        `${reminds.join(' / ')}; ${JSON.stringify(s.notifications)}`);

  check(await page.evaluate(() => window.gulpo.back()) === false, 'back on the menu lets the app leave');
  await command('call UIManager.StartPlaying');
  s = await until('a run', (x) => x.screens.game === true);
  await page.waitForFunction(() => window.gulpoBridgeCalls.includes('keepScreenOn true'), null, { timeout: 30_000 });
  const used = await page.evaluate(() => window.gulpo.back());
  s = await until('the pause', (x) => x.screens.pause === true, 30_000);
  await page.waitForFunction(() => window.gulpoBridgeCalls[window.gulpoBridgeCalls.length - 1] === 'keepScreenOn false',
                             null, { timeout: 30_000 });
  check(used === true && s.timeScale === 0, 'back during a run pauses it, and the screen may sleep again');
  await command('set extraLives 0');
  await page.evaluate(() => window.gulpo.back());
  await until('the run going on', (x) => x.screens.pause === false && x.timeScale === 1, 30_000);
  await page.waitForFunction(() => window.gulpoBridgeCalls.filter((c) => c === 'keepScreenOn true').length === 2,
                             null, { timeout: 30_000 });
  await command('set hp 0');
  await until('the end of the run', (x) => x.screens.reset === true);
  await page.waitForFunction(() => window.gulpoBridgeCalls.includes('askToRemind'), null, { timeout: 30_000 });
  const screen = (await calls()).filter((c) => c.startsWith('keepScreenOn'));
  check(screen.join(',') === 'keepScreenOn false,keepScreenOn true,keepScreenOn false,keepScreenOn true,keepScreenOn false',
        'the screen is kept on only while a run is played; after the run the app asks about notifications',
        screen.join(', '));

  // The app has every file in its package: the worker of the browser visit above is removed.
  await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistrations()).length === 0 &&
                             !(await caches.keys()).some((n) => n.startsWith('gulpo-')), null, { timeout: 30_000, polling: 250 });
  check(true, 'inside the app no service worker is kept');
  check(errors.length === 0, 'no console errors in the app', errors.length ? errors.slice(0, 5).join(' | ') : undefined);
  await page.close();
}

main().then(() => {
  console.log(failures() ? `\n${failures()} check(s) failed` : '\nall phone checks passed');
  process.exit(failures() ? 1 : 0);
}, (e) => {
  console.error(`FAIL ${e.message}`);
  process.exit(1);
});
