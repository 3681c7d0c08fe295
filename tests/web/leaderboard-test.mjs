// The browser build against the real leaderboard service, on a phone-sized touch screen: a new
// record flown in the page is sent, verified by the service and shown in RANG LISTA; NOVO IME
// renames the player; with the service away the next record waits in the browser's store
// through a reload, and goes out once when the service is back.
//
//   node tests/web/leaderboard-test.mjs SITE_FOLDER NATIVE_BUILD
// NATIVE_BUILD holds gulpo-leaderboard. Prints how long a record took from the run's end to the
// board.
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { LONG, check, failures, finger, freePort, phoneBrowser, sleep, startChild, stop } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || 'build/web/site');
const native = resolve(process.argv[3] || 'build/release');

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'gulpo-board-'));
  // The page's own copy, so that its leaderboard.json can be set as a host would.
  const copy = join(work, 'site');
  cpSync(site, copy, { recursive: true });
  writeFileSync(join(copy, 'leaderboard.json'), '{"url": ""}\n');
  const web = startChild(process.execPath, [join(here, '..', '..', 'web', 'serve.mjs'), copy, '--port', '0'],
                         /serving (\S+)/, 'the page server');
  let service = null;
  let context;
  try {
    const page = (await web.found)[1];
    const origin = new URL(page).origin;
    const port = await freePort();
    const board = `http://127.0.0.1:${port}`;
    const startService = async () => {
      const s = startChild(join(native, 'gulpo-leaderboard'),
                           ['--port', String(port), '--db', join(work, 'board.db'), '--allow-origin', origin],
                           /listening on/, 'the leaderboard service');
      await s.found;
      return s.child;
    };
    service = await startService();
    const profile = join(work, 'profile');
    context = await phoneBrowser(profile);
    await run(context, page, copy, board, async () => { await stop(service); service = null; },
              async () => { service = await startService(); });
  } finally {
    if (context) await context.close().catch(() => {});
    await stop(service);
    await stop(web.child);
    rmSync(work, { recursive: true, force: true });
  }
}

async function run(context, pageUrl, copy, board, stopService, startService) {
  const page = context.pages()[0] || await context.newPage();
  page.setDefaultTimeout(LONG);
  const cdp = await context.newCDPSession(page);
  // Every answer the page got to a run it sent: id, status, token.
  const sent = [];
  page.on('request', (q) => {
    if (q.method() !== 'POST' || !q.url().startsWith(board + '/v1/runs')) return;
    q.response().then((r) => {
      let id = '';
      try { id = JSON.parse(q.postData() || '{}').id || ''; } catch (e) { /* not a record */ }
      sent.push({ id, status: r ? r.status() : 0, token: q.headers().authorization || '' });
    }, () => sent.push({ id: '', status: 0 }));
  });
  page.on('requestfailed', (q) => {
    if (q.method() === 'POST' && q.url().startsWith(board + '/v1/runs')) sent.push({ id: '', status: 0 });
  });

  const { state, until, open, toPage, tap, startRun, fly } = finger(page, cdp);
  const savesWritten = () => page.waitForFunction(() => !window.gulpo.saving, null, { timeout: LONG });
  const getBoard = async () => {
    try {
      const r = await fetch(`${board}/v1/leaderboard?limit=10`);
      return r.ok ? (await r.json()).entries : [];
    } catch (e) {
      return [];
    }
  };
  // Polls the board (bounded) until an entry passes the test.
  const onBoard = async (test, timeout = 60_000) => {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      const entry = (await getBoard()).find(test);
      if (entry) return entry;
      await sleep(200);
    }
    return null;
  };
  // What the service says of a run the page sent (for a failure's message).
  const runStatus = async (x) => {
    if (!x) return 'nothing was sent';
    try {
      const r = await fetch(`${board}/v1/runs/${x.id}`, { headers: { Authorization: x.token } });
      return `${r.status} ${await r.text()}`;
    } catch (e) {
      return String(e);
    }
  };
  // The first start registers the install with the service, before any run is flown.
  let s = await open(`${pageUrl}?leaderboard=${encodeURIComponent(board)}`);
  s = await until('the install registered', (x) => x.leaderboard.player !== '' && x.leaderboard.online, 30_000);
  const firstName = s.leaderboard.player;
  check(true, 'the first start registers with the service', firstName);

  // A run to a new record, with a finger held until Gulpo burns out at the top.
  await startRun();
  let ended;
  ({ s, at: ended } = await fly(LONG, 0));
  const best = s.highScore;
  check(best > 0, 'the run ends with a new record', best);
  const entry = await onBoard((e) => e.score === best);
  const seconds = (Date.now() - ended) / 1000;
  check(entry !== null && entry.name === firstName, 'the record is verified and on the board',
        `${seconds.toFixed(1)} s from the run's end to the board`);
  if (!entry) console.log('  the service says: ' + await runStatus(sent.find((x) => x.status === 202)));
  const player = entry ? entry.player : '';
  check(sent.filter((x) => x.status === 202).length === 1, 'the run was sent once', JSON.stringify(sent.map((x) => x.status)));
  await until('the outbox empty', (x) => x.leaderboard.waiting === 0, 30_000);
  await savesWritten();

  // After a reload the same account (kept in the browser's storage) and RANG LISTA shows the record.
  s = await open();
  check(s.leaderboard.player === firstName, 'a reload keeps the account', s.leaderboard.player);
  await tap(toPage(-880, 450));
  s = await until('RANG LISTA with the record', (x) => x.leaderboard.panel &&
                  x.leaderboard.rows.some((r) => r.mine && r.score === best), 30_000);
  check(true, 'RANG LISTA shows the record as the player\'s', JSON.stringify(s.leaderboard.rows[0]));
  // GLEDAJ on its row: the verified run flown again in the page at 4X, to the board's score, and
  // the player's own money and high score as they were.
  const own = { money: s.money, highScore: s.highScore };
  await tap(toPage(545, 307));
  s = await until('the run watched', (x) => x.leaderboard.watching !== undefined, 30_000);
  await tap(toPage(-460, 440));
  s = await until('the watch at 4X', (x) => x.leaderboard.watching === 4 || x.leaderboard.panel, 30_000);
  s = await until('the watch over', (x) => x.leaderboard.watching === undefined && x.leaderboard.panel, LONG);
  const shown = best.toLocaleString('de-DE');
  const note = s.leaderboard.note || '';
  check(note.startsWith('KRAJ') && note.includes(`sa ${shown} (na listi ${shown})`),
        'a watched run ends with the board\'s score', note);
  check(s.money === own.money && s.highScore === own.highScore, 'watching leaves the player\'s own state',
        JSON.stringify({ money: s.money, highScore: s.highScore }));
  await tap(toPage(-250, -378));
  s = await until('a new name', (x) => x.leaderboard.player !== firstName, 30_000);
  const renamed = await onBoard((e) => e.player === player && e.name === s.leaderboard.player, 30_000);
  check(renamed !== null, 'NOVO IME renames the player on the service', s.leaderboard.player);
  await tap(toPage(250, -378));
  await until('the panel closed', (x) => !x.leaderboard.panel, 30_000);
  await savesWritten();

  // The service away: the next record waits in the browser's store, through a reload.
  await stopService();
  await page.reload();
  await page.waitForFunction(() => window.gulpo && window.gulpo.firstFrameMs !== null, null, { timeout: LONG });
  await until('the menu', (x) => x.screens.menu === true);
  let second = null;
  for (let attempt = 0; attempt < 4 && !second; attempt++) {
    if (attempt > 0) await open();
    await startRun();
    // In a rhythm, below the top, for a longer flight than the first.
    ({ s } = await fly(650, 330));
    if (s.highScore > best) second = s.highScore;
  }
  check(second !== null, 'a second run beats the record', second);
  s = await until('the record waiting', (x) => x.leaderboard.waiting === 1 && !x.leaderboard.online, 30_000);
  await savesWritten();
  s = await open();
  await page.waitForTimeout(3000);
  s = await state();
  check(s.leaderboard.waiting === 1 && s.highScore === second, 'after a reload the record still waits in the store',
        `waiting ${s.leaderboard.waiting}`);

  // The service back on the same port and storage: after a reload the record goes out, once.
  const before = sent.length;
  await startService();
  s = await open();
  await until('the outbox empty', (x) => x.leaderboard.waiting === 0, 60_000);
  const back = Date.now();
  const verified = await onBoard((e) => e.player === player && e.score === second);
  check(verified !== null, 'the waiting record is verified and on the board',
        `${((Date.now() - back) / 1000).toFixed(1)} s from its sending to the board`);
  const answered = sent.slice(before).filter((x) => x.status === 202);
  check(answered.length === 1, 'it was sent once', JSON.stringify(sent.slice(before).map((x) => x.status)));
  if (answered.length === 1) {
    const r = await fetch(`${board}/v1/runs/${answered[0].id}`, { headers: { Authorization: answered[0].token } });
    const run = r.ok ? await r.json() : {};
    check(run.status === 'verified' && run.score === second, 'the service holds it as verified', JSON.stringify(run));
  }

  // The host's leaderboard.json is read at every start, past the offline copy (the service worker
  // holds the game by now): "/" names the page's own host.
  await page.waitForFunction(async () => !!(await navigator.serviceWorker.ready).active, null, { timeout: LONG });
  writeFileSync(join(copy, 'leaderboard.json'), '{"url": "/"}\n');
  s = await open(pageUrl);
  check(s.leaderboard.url === new URL(pageUrl).origin, 'the address comes from leaderboard.json beside the page',
        s.leaderboard.url);
  await page.close();
}

main().then(() => {
  console.log(failures() ? `\n${failures()} leaderboard check(s) failed` : '\nall leaderboard checks passed');
  process.exit(failures() ? 1 : 0);
}, (e) => {
  console.error(`FAIL ${e.message}`);
  process.exit(1);
});
