// The browser build on a phone: an 800 x 360 touch screen at 3x density, measured once as it is
// and once with the processor slowed 4x (Chromium's CPU throttling, standing in for a mid-range
// phone). Each pass starts from an empty profile and reports the first frame, the longest
// main-thread task before the menu, steps and drawn frames per second in play, and the wasm heap.
// The slowed pass also checks the game's own time: 60 steps per second of play, whatever the
// drawing costs (a drawn-frame rate is reported, never checked).
//
//   node tests/web/phone-report.mjs SITE_FOLDER [--seconds N] [--rates 1,4] [--profile]
// --profile: also prints where the main thread's time went before the menu (4x pass), in all and
// in each task over 50 ms. The wasm's functions have their names in a build linked with
// --profiling-funcs (emcmake cmake -B build/web -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { LONG, check, failures, gameIn, startChild, stop } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const site = resolve(args.find((a) => !a.startsWith('--') && !/^[\d,.]+$/.test(a)) || 'build/web/site');
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const seconds = Number(option('--seconds', 20));
const rates = option('--rates', '1,4').split(',').map(Number);
const profile = args.includes('--profile');
const PHONE = { width: 800, height: 360 };
const DENSITY = 3;

async function main() {
  const web = startChild(process.execPath, [join(here, '..', '..', 'web', 'serve.mjs'), site, '--port', '0'],
                         /serving (\S+)/, 'the page server');
  const results = [];
  try {
    const url = (await web.found)[1];
    for (const rate of rates) results.push(await pass(url, rate));
  } finally {
    await stop(web.child);
  }
  print(results);
}

async function pass(url, rate) {
  const dir = mkdtempSync(join(tmpdir(), 'gulpo-phone-'));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: process.env.GULPO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
    viewport: PHONE, deviceScaleFactor: DENSITY, hasTouch: true, isMobile: true,
  });
  try {
    const page = context.pages()[0] || await context.newPage();
    page.setDefaultTimeout(LONG);
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    // Every main-thread task over 50 ms, from the page's very start.
    await page.addInitScript(() => {
      // A known stretch of time on the page's clock, found again in the profile: the two clocks' offset.
      window.gulpoMarkAt = performance.now();
      const gulpoClockMark = () => { const t = performance.now(); while (performance.now() - t < 3); };
      gulpoClockMark();
      window.gulpoLongTasks = [];
      try {
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) window.gulpoLongTasks.push({ at: e.startTime, ms: e.duration });
        }).observe({ type: 'longtask', buffered: true });
      } catch (e) { /* no long-task timing */ }
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    if (profile && rate > 1) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
      await cdp.send('Profiler.start');
    }
    await page.goto(url);
    await page.waitForFunction(() => window.gulpo && window.gulpo.firstFrameMs !== null, null,
                               { timeout: LONG, polling: 100 });
    const firstFrameMs = await page.evaluate(() => window.gulpo.firstFrameMs);
    const { state, until } = gameIn(page);
    await until('the menu', (s) => s.screens.menu === true, 5 * LONG);
    let hot = null;
    const menuMs = await page.evaluate(() => performance.now());
    const tasks = await page.evaluate(() => window.gulpoLongTasks.slice());
    if (profile && rate > 1) {
      const p = (await cdp.send('Profiler.stop')).profile;
      hot = summarise(p);
      hot.tasks = eachTask(p, tasks.filter((x) => x.at < menuMs), await page.evaluate(() => window.gulpoMarkAt));
    }
    const before = (t) => tasks.filter((x) => x.at < t).reduce((m, x) => Math.max(m, x.ms), 0);
    const heapAtMenuMB = await page.evaluate(() => Module.HEAP8.length / 1048576);

    // IGRAJ!, then a tap: a run.
    const toPage = (x, y) => {
      const s = Math.min(PHONE.width / 2220, PHONE.height / 1080);
      return { x: PHONE.width / 2 + x * s, y: PHONE.height / 2 - y * s };
    };
    const touch = (type, p) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
    const tap = async (p) => { await touch('touchStart', p); await page.waitForTimeout(60); await touch('touchEnd'); };
    await tap(toPage(0, -190));
    await until('the tap-to-play screen', (s) => s.screens.tapToPlay === true);
    await tap(toPage(0, 0));
    await until('a run', (s) => s.isPlaying === true && s.player.mode === 'normal');
    // The run keeps going: lives enough for the whole measurement.
    await page.evaluate(() => window.gulpo.command('set extraLives 50'));

    if (process.env.GULPO_PROFILE_PLAY) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
      await cdp.send('Profiler.start');
    }
    const playFrom = await page.evaluate(() => performance.now());
    const play = await page.evaluate(async (ms) => {
      const g = window.gulpo;
      const a = g.stats();
      const f0 = JSON.parse(g.command('state')).frame;
      const t0 = performance.now();
      let down = false;
      const timer = setInterval(() => { g.command((down = !down) ? 'touch down' : 'touch up'); }, 700);
      await new Promise((ok) => setTimeout(ok, ms));
      clearInterval(timer);
      g.command('touch up');
      const b = g.stats();
      const f1 = JSON.parse(g.command('state')).frame;
      const elapsed = (performance.now() - t0) / 1000;
      return {
        seconds: elapsed,
        stepsPerSecond: (f1 - f0) / elapsed,
        drawsPerSecond: (b.draws - a.draws) / elapsed,
        refreshesPerSecond: (b.refreshes - a.refreshes) / elapsed,
        density: b.density,
        resizes: b.resizes,
        heapMB: Module.HEAP8.length / 1048576,
        jsHeapMB: performance.memory ? performance.memory.usedJSHeapSize / 1048576 : null,
      };
    }, seconds * 1000);
    if (process.env.GULPO_PROFILE_PLAY) hot = summarise((await cdp.send('Profiler.stop')).profile);
    const s = await state();
    const all = await page.evaluate(() => window.gulpoLongTasks.slice());
    const inPlay = all.filter((x) => x.at >= playFrom);
    play.longestTaskMs = inPlay.reduce((m, x) => Math.max(m, x.ms), 0);
    play.longTasks = inPlay.length;
    if (rate > 1) {
      check(play.stepsPerSecond > 59 && play.stepsPerSecond < 61,
            `at ${rate}x CPU throttling the game keeps 60 steps per second of play`, play.stepsPerSecond.toFixed(2));
    }
    check(errors.length === 0, `${rate}x: no page errors`, errors.slice(0, 3).join(' | ') || undefined);
    return { rate, firstFrameMs, menuMs, longestBeforeFirstFrame: before(firstFrameMs),
             longestBeforeMenu: before(menuMs), longTasksBeforeMenu: tasks.filter((x) => x.at < menuMs).length,
             heapAtMenuMB, play, frame: s.frame, hot,
             slowest: tasks.filter((x) => x.at < menuMs).sort((a, b) => b.ms - a.ms).slice(0, 6) };
  } finally {
    await context.close().catch(() => {});
    rmSync(dir, { recursive: true, force: true });
  }
}

// Time per function (self, and with what it calls) over the profile, the largest first.
function summarise(p) {
  const self = new Map();
  const inclusive = new Map();
  const byId = new Map(p.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of p.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const name = (n) => {
    const f = n.callFrame;
    return `${f.functionName || '(anonymous)'} ${f.url ? f.url.split('/').pop() : ''}`.trim();
  };
  const dt = p.timeDeltas || [];
  (p.samples || []).forEach((id, i) => {
    const ms = (dt[i] || 0) / 1000;
    const key = name(byId.get(id));
    self.set(key, (self.get(key) || 0) + ms);
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const k = name(byId.get(at));
      if (seen.has(k)) continue;
      seen.add(k);
      inclusive.set(k, (inclusive.get(k) || 0) + ms);
    }
  });
  const top = (m, n) => [...m.entries()].sort((a, b) => b[1] - a[1]).slice(0, n);
  return { self: top(self, 12), inclusive: top(inclusive, Number(process.env.GULPO_PROFILE_TOP || 30)).filter(([k]) => !/^\((root|program|idle)\)/.test(k)) };
}

// Where each long task's time went: the functions its samples were in, with what they call, the
// engine's plumbing left out (the main loop, the calls between JavaScript and the wasm).
const PLUMBING = /^\((root|program|idle|garbage collector)\)|^(Browser_mainLoop_runner|runIter|callUserCallback|browserIterationFunc|js-to-wasm.*|wasm-to-js|invoke_\w+|legalfunc.*|dynCall.*|_emscripten_asm_const_int|\(anonymous\)|\d+|gulpo::WebRunner::TickThunk.*)$/;
function eachTask(p, tasks, markAt) {
  const byId = new Map(p.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of p.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const name = (n) => n.callFrame.functionName || '(anonymous)';
  const times = [];
  let t = p.startTime;
  for (const d of p.timeDeltas || []) times.push((t += d));
  const mark = (p.samples || []).findIndex((id) => name(byId.get(id)) === 'gulpoClockMark');
  if (mark < 0) return [];
  const offset = times[mark] / 1000 - markAt;
  return tasks.map((task) => {
    const inclusive = new Map();
    (p.samples || []).forEach((id, i) => {
      const at = times[i] / 1000 - offset;
      if (at < task.at || at > task.at + task.ms) return;
      const ms = ((p.timeDeltas[i + 1] || 0) / 1000);
      const seen = new Set();
      for (let a = id; a !== undefined; a = parent.get(a)) {
        const k = name(byId.get(a));
        if (seen.has(k) || PLUMBING.test(k)) continue;
        seen.add(k);
        inclusive.set(k, (inclusive.get(k) || 0) + ms);
      }
    });
    const top = [...inclusive.entries()].sort((a, b) => b[1] - a[1]).slice(0, 5);
    return { ...task, top };
  });
}

function print(results) {
  const f = (v, d = 0) => (v === null || v === undefined ? '?' : Number(v).toFixed(d));
  console.log(`\nPhone screen ${PHONE.width} x ${PHONE.height} at ${DENSITY}x density, headless Chromium, software WebGL:`);
  for (const r of results) {
    console.log(`  CPU ${r.rate}x: first frame ${f(r.firstFrameMs)} ms, menu ${f(r.menuMs)} ms; longest task ` +
                `${f(r.longestBeforeFirstFrame)} ms before the first frame, ${f(r.longestBeforeMenu)} ms before ` +
                `the menu (${r.longTasksBeforeMenu} over 50 ms)`);
    console.log(`           play ${f(r.play.seconds)} s: ${f(r.play.stepsPerSecond, 1)} steps/s, ` +
                `${f(r.play.drawsPerSecond, 1)} drawn frames/s (${f(r.play.refreshesPerSecond, 1)} refreshes/s` +
                `${r.play.density ? `, canvas ${f(r.play.density, 1)} px per CSS px after ${r.play.resizes} resizes` : ''}); wasm heap ${f(r.heapAtMenuMB)} MB ` +
                `at the menu, ${f(r.play.heapMB)} MB after play; JS heap ${f(r.play.jsHeapMB)} MB`);
    console.log(`           in play: ${r.play.longTasks} tasks over 50 ms, the longest ${f(r.play.longestTaskMs)} ms; ` +
                `slowest before the menu: ${r.slowest.map((x) => `${f(x.ms)} ms at ${f(x.at)}`).join(', ')}`);
    if (r.hot) {
      console.log('           main thread before the menu, self time (ms):');
      for (const [name, ms] of r.hot.self) console.log(`             ${ms.toFixed(0).padStart(6)}  ${name}`);
      console.log('           and with what each calls (ms):');
      for (const [name, ms] of r.hot.inclusive) console.log(`             ${ms.toFixed(0).padStart(6)}  ${name}`);
      console.log('           each task over 50 ms before the menu, and where its time went (ms, with callees):');
      for (const task of r.hot.tasks || []) {
        console.log(`             ${f(task.ms).padStart(4)} ms at ${f(task.at)}: ` +
                    (task.top.map(([name, ms]) => `${name.slice(0, 60)} ${ms.toFixed(0)}`).join(' | ') || '?'));
      }
    }
  }
}

main().then(() => {
  console.log(failures() ? `\n${failures()} check(s) failed` : '\nall phone checks passed');
  process.exit(failures() ? 1 : 0);
}, (e) => {
  console.error(`FAIL ${e.message}`);
  process.exit(1);
});
