// The web build in real headless Chromium on a phone-sized touch screen: the page loads with no
// console error, the menu shows, IGRAJ! and a tap start a run, a held finger lifts Gulpo and a
// released one lets him sink, the score grows, the game steps at 60 per second, a hidden tab
// pauses, a reload keeps the high score, and after one visit the game starts with the network cut.
//
//   node tests/web/browser-test.mjs SITE_FOLDER [--report SECONDS]
// With --report it also plays that long and prints the performance figures.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { LONG, VIEW, check, failures, gameIn, phoneBrowser, startChild, stop } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || 'build/web/site');
const reportIndex = process.argv.indexOf('--report');
const reportSeconds = reportIndex > 0 ? Number(process.argv[reportIndex + 1] || 60) : 0;

async function main() {
  const web = startChild(process.execPath, [join(here, '..', '..', 'web', 'serve.mjs'), site, '--port', '0'],
                         /serving (\S+)/, 'the page server');
  const profile = mkdtempSync(join(tmpdir(), 'gulpo-chromium-'));
  let context;
  try {
    const url = (await web.found)[1];
    context = await phoneBrowser(profile, ['--autoplay-policy=user-gesture-required']);
    await run(context, url);
  } finally {
    if (context) await context.close().catch(() => {});
    await stop(web.child);
    rmSync(profile, { recursive: true, force: true });
  }
}

async function run(context, url) {
  const page = context.pages()[0] || await context.newPage();
  page.setDefaultTimeout(LONG);
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const cdp = await context.newCDPSession(page);
  // The page's audio contexts, to see the sound wake on the first touch.
  await page.addInitScript(() => {
    const Real = window.AudioContext || window.webkitAudioContext;
    if (!Real) return;
    window.gulpoAudioContexts = [];
    window.AudioContext = window.webkitAudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        window.gulpoAudioContexts.push(this);
      }
      createDynamicsCompressor() {
        const node = super.createDynamicsCompressor();
        (window.gulpoLimiters = window.gulpoLimiters || []).push(node);
        return node;
      }
    };
  });
  const audioStates = () => page.evaluate(() => (window.gulpoAudioContexts || []).map((c) => c.state));

  const { command, state, until } = gameIn(page);
  const loaded = async () => {
    await page.waitForFunction(() => window.gulpo && window.gulpo.firstFrameMs !== null, null, { timeout: LONG });
    return page.evaluate(() => window.gulpo.firstFrameMs);
  };
  // Canvas units (2220 x 1080, origin in the middle, letterboxed) to page pixels.
  const toPage = (x, y) => {
    const s = Math.min(VIEW.width / 2220, VIEW.height / 1080);
    return { x: VIEW.width / 2 + x * s, y: VIEW.height / 2 - y * s };
  };
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
  const tap = async (p) => { await touch('touchStart', p); await page.waitForTimeout(60); await touch('touchEnd'); };
  const savesWritten = () => page.waitForFunction(() => !window.gulpo.saving, null, { timeout: LONG });

  // The page opens with the transition of little Gulpos, which ends on the menu.
  const menu = async () => {
    const s = await until('the menu', (x) => x.screens.menu === true);
    return { s, at: await page.evaluate(() => performance.now()) };
  };
  await page.goto(url);
  const firstFrame = await loaded();
  let { s, at: menuAt } = await menu();
  check(s.isPlaying === false, 'the menu shows',
        `first frame ${firstFrame.toFixed(0)} ms, menu ${menuAt.toFixed(0)} ms after the page was asked for`);

  // The master bus: the browser's compressor set as a limiter before the speakers.
  const limiters = await page.evaluate(() => (window.gulpoLimiters || []).map((n) => ({
    threshold: n.threshold.value, ratio: n.ratio.value, attack: n.attack.value })));
  check(limiters.length === 1 && limiters[0].threshold === -2 && limiters[0].ratio === 20 &&
        limiters[0].attack <= 0.002, 'the mix passes a limiter', JSON.stringify(limiters));

  const before = await audioStates();
  check(before.length > 0 && s.audio.normal.clip === 'MenuSong' && s.audio.normal.playing, 'the menu music plays',
        `audio context ${before.join(', ')} before the first touch`);

  // IGRAJ! opens the tap-to-play screen; a tap there starts the run-in and then the run.
  await tap(toPage(0, -190));
  await page.waitForFunction(() => window.gulpoAudioContexts.every((c) => c.state === 'running'), null, { timeout: 30_000 })
    .catch(() => {});
  const after = await audioStates();
  check(after.length > 0 && after.every((x) => x === 'running'), 'the sound wakes on the first touch', after.join(', '));
  await until('the tap-to-play screen', (x) => x.screens.tapToPlay === true);
  await tap(toPage(0, 0));
  s = await until('a run', (x) => x.isPlaying === true && x.player.mode === 'normal');
  check(true, 'IGRAJ! and a tap start a run');

  // A held finger lifts him; let go and he sinks.
  // Sinking, or already resting on the bottom.
  const low = await until('Gulpo sinking to start from', (x) => x.player.vy <= 0);
  await touch('touchStart', toPage(300, 0));
  const high = await until('Gulpo climbing', (x) => x.player.vy > 0 && x.player.y > low.player.y, 30_000);
  await page.waitForTimeout(400);
  const top = await state();
  await touch('touchEnd');
  // Below the top and not climbing (after a stall the catch-up may have brought him to the bottom).
  const fallen = await until('Gulpo sinking', (x) => x.player.vy <= 0 && x.player.y < top.player.y, 30_000);
  check(high.player.y > low.player.y && fallen.player.y < top.player.y, 'a held touch lifts Gulpo, a released one lets him sink',
        `y ${low.player.y.toFixed(2)} -> ${top.player.y.toFixed(2)} -> ${fallen.player.y.toFixed(2)}`);
  const scored = await until('the score to grow', (x) => x.score > 0, 60_000);
  check(scored.score > 0, 'the score grows', scored.score);

  // Steps per second of game time against the page's clock, over five seconds.
  const rate = await page.evaluate(async () => {
    const f0 = JSON.parse(window.gulpo.command('state')).frame;
    const t0 = performance.now();
    await new Promise((ok) => setTimeout(ok, 5000));
    const f1 = JSON.parse(window.gulpo.command('state')).frame;
    return (f1 - f0) / ((performance.now() - t0) / 1000);
  });
  check(rate > 50 && rate < 70, 'the game steps at 60 per second', rate.toFixed(1));

  // Hiding the tab (or locking the phone) pauses the run, as losing focus does on the desktop.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  s = await until('the pause', (x) => x.screens.pause === true, 30_000);
  check(s.timeScale === 0, 'a hidden tab pauses the run');
  await page.evaluate(() => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await command('call UIManager.PauseBtn');
  await until('the run going on', (x) => x.screens.pause === false && x.timeScale === 1, 30_000);

  let report = null;
  if (reportSeconds > 0) report = await measure(page, reportSeconds);

  // The run ends with a new high score, which a reload keeps.
  await command('set extraLives 0');
  await command('set hp 0');
  s = await until('the end of the run', (x) => x.isPlaying === false && x.screens.reset === true);
  const best = s.highScore;
  check(best > 0, 'the run ends with a new high score', best);
  await savesWritten();
  await page.reload();
  await loaded();
  ({ s } = await menu());
  check(s.highScore === best, 'a reload keeps the high score', `${s.highScore} (was ${best})`);

  // Offline: once the service worker holds every file, the game starts with no network.
  await page.waitForFunction(async () => {
    const r = await navigator.serviceWorker.ready;
    const names = await caches.keys();
    if (!r.active || names.length === 0) return false;
    const cached = await (await caches.open(names[0])).keys();
    return cached.some((q) => q.url.endsWith('gulpo.data')) && cached.some((q) => q.url.endsWith('gulpo.wasm'));
  }, null, { timeout: LONG, polling: 250 });
  await context.setOffline(true);
  await page.reload();
  await loaded();
  ({ s } = await menu());
  check(s.screens.menu === true && s.highScore === best, 'the game starts offline after one visit');
  await context.setOffline(false);

  check(errors.length === 0, 'no console errors', errors.length ? errors.slice(0, 5).join(' | ') : undefined);

  // A damaged save in the browser's storage: moved aside with an error line, the game starts fresh.
  await page.evaluate(() => new Promise((ok, fail) => {
    Module.FS.writeFile('/home/web_user/.local/share/gulpo/prefs.db', 'this is not a database '.repeat(200));
    Module.FS.syncfs(false, (err) => (err ? fail(err) : ok()));
  }));
  await page.reload();
  await loaded();
  ({ s } = await menu());
  const aside = await page.evaluate(() =>
    Module.FS.readdir('/home/web_user/.local/share/gulpo').filter((f) => f.includes('.damaged')));
  check(s.highScore === 0 && s.log.some((l) => /damaged/.test(l)) && aside.length === 1,
        'a damaged save is moved aside and the game starts fresh', aside.join(', '));
  await page.close();
  await missingFeatures(context, url);
  if (report) {
    report.firstFrameMs = Math.round(firstFrame);
    report.menuMs = Math.round(menuAt);
    printReport(report);
  }
}

// A browser without WebAssembly or WebGL gets a clear message instead of the game; one that
// refuses storage (a private window) plays anyway and says once that nothing is kept.
async function missingFeatures(context, url) {
  const cases = [
    { what: 'no WebAssembly', hide: () => { delete window.WebAssembly; }, says: /WebAssembly/, plays: false },
    {
      what: 'no WebGL',
      hide: () => {
        const real = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return /webgl/.test(kind) ? null : real.call(this, kind, ...rest);
        };
      },
      says: /WebGL/, plays: false,
    },
    { what: 'storage refused', hide: () => { delete window.indexedDB; }, says: /spremanje/, plays: true },
  ];
  for (const c of cases) {
    const page = await context.newPage();
    page.setDefaultTimeout(LONG);
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.addInitScript(c.hide);
    await page.goto(url);
    if (c.plays) {
      await page.waitForFunction(() => window.gulpo && window.gulpo.firstFrameMs !== null, null, { timeout: LONG });
      await page.waitForFunction(() => JSON.parse(window.gulpo.command('state')).screens.menu === true, null,
                                 { timeout: LONG, polling: 200 });
      const note = await page.textContent('#toast');
      check(c.says.test(note) && errors.length === 0, `${c.what}: the game plays and says it keeps nothing`, note);
    } else {
      await page.waitForSelector('#problem:not([hidden])', { timeout: LONG });
      const text = await page.textContent('#problem');
      const started = await page.evaluate(() => !!document.querySelector('script[src="gulpo.js"]'));
      check(c.says.test(text) && !started && errors.length === 0, `${c.what}: the page says so and does not start`, text);
    }
    await page.close();
  }
}

// Frames drawn and steps run per second over a stretch of play, with a finger going up and down.
async function measure(page, seconds) {
  return page.evaluate(async (ms) => {
    const g = window.gulpo;
    const a = g.stats();
    const t0 = performance.now();
    let down = false;
    const timer = setInterval(() => { g.command((down = !down) ? 'touch down' : 'touch up'); }, 700);
    await new Promise((ok) => setTimeout(ok, ms));
    clearInterval(timer);
    g.command('touch up');
    const b = g.stats();
    const elapsed = (performance.now() - t0) / 1000;
    return {
      seconds: elapsed,
      framesPerSecond: (b.draws - a.draws) / elapsed,
      stepsPerSecond: (b.steps - a.steps) / elapsed,
      refreshesPerSecond: (b.refreshes - a.refreshes) / elapsed,
      wasmHeapMB: Module.HEAP8.length / 1048576,
      jsHeapMB: performance.memory ? performance.memory.usedJSHeapSize / 1048576 : null,
    };
  }, seconds * 1000);
}

function printReport(r) {
  console.log('\nPerformance (headless Chromium, software WebGL):');
  console.log(`  first frame           ${r.firstFrameMs} ms after the page was asked for (the opening transition)`);
  console.log(`  menu on the screen    ${r.menuMs} ms`);
  console.log(`  over ${r.seconds.toFixed(0)} s of play     ${r.framesPerSecond.toFixed(1)} frames/s, ` +
              `${r.stepsPerSecond.toFixed(1)} steps/s (${r.refreshesPerSecond.toFixed(1)} refreshes/s)`);
  console.log(`  memory after the run  wasm heap ${r.wasmHeapMB.toFixed(0)} MB, JS heap ${r.jsHeapMB ? r.jsHeapMB.toFixed(1) : '?'} MB`);
  let plain = 0;
  let packed = 0;
  for (const f of readdirSync(site)) {
    if (f.endsWith('.svg') || f === 'version.txt') continue;
    const data = readFileSync(join(site, f));
    const gz = f.endsWith('.png') ? data.length : gzipSync(data, { level: 6 }).length;
    plain += statSync(join(site, f)).size;
    packed += gz;
    if (/^gulpo\.(wasm|data|js)$/.test(f)) {
      console.log(`  ${f.padEnd(20)}  ${(data.length / 1048576).toFixed(2)} MB, ${(gz / 1048576).toFixed(2)} MB gzipped`);
    }
  }
  console.log(`  whole download        ${(plain / 1048576).toFixed(2)} MB, ${(packed / 1048576).toFixed(2)} MB gzipped`);
}

main().then(() => {
  console.log(failures() ? `\n${failures()} check(s) failed` : '\nall browser checks passed');
  process.exit(failures() ? 1 : 0);
}, (e) => {
  console.error(`FAIL ${e.message}`);
  process.exit(1);
});
