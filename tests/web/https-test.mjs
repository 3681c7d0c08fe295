// The page and the leaderboard over HTTPS, as a host serves them: the deploy folder's TLS site in
// a real nginx on loopback with a certificate made here, the service behind it on plain HTTP, and
// two installs in Chromium on phone screens. The first flies a record that is verified; the
// second, flying against it, meets the race-car tape with the first player's name.
//
//   node tests/web/https-test.mjs SITE_FOLDER NATIVE_BUILD
import { execFileSync, spawn } from 'node:child_process';
import { connect } from 'node:net';
import { chmodSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { LONG, check, failures, finger, freePort, phoneBrowser, sleep, startChild, stop } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, '..', '..');
const site = resolve(process.argv[2] || 'build/web/site');
const native = resolve(process.argv[3] || 'build/release');

// The TLS site as the README tells a host to fill it in, on this test's ports and folders.
function siteConfig(work, tlsPort, plainPort, servicePort) {
  let text = readFileSync(join(source, 'deploy', 'nginx', 'gulpo-leaderboard-tls.conf'), 'utf8');
  const changes = [
    ['listen 443 ssl http2;', `listen 127.0.0.1:${tlsPort} ssl http2;`],
    ['listen [::]:443 ssl http2;', ''],
    ['listen 80;', `listen 127.0.0.1:${plainPort};`],
    ['listen [::]:80;', ''],
    ['server 127.0.0.1:8700;', `server 127.0.0.1:${servicePort};`],
    ['/etc/ssl/gulpo/fullchain.pem', join(work, 'cert.pem')],
    ['/etc/ssl/gulpo/privkey.pem', join(work, 'key.pem')],
    ['/srv/gulpo/site', join(work, 'site')],
  ];
  for (const [from, to] of changes) {
    if (!text.includes(from)) throw new Error(`the TLS site no longer has '${from}'`);
    text = text.split(from).join(to);
  }
  return text;
}

// Debian's nginx.conf reduced to what the site needs, every file nginx writes inside `work`.
function mainConfig(work) {
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((t) => `  ${t}_temp_path ${join(work, t)};\n`).join('');
  return `worker_processes 1;\npid ${join(work, 'nginx.pid')};\nerror_log ${join(work, 'error.log')};\n` +
    'events { worker_connections 128; }\n' +
    `http {\n  include /etc/nginx/mime.types;\n  default_type application/octet-stream;\n  access_log off;\n${temp}` +
    `  include ${join(work, 'site.conf')};\n}\n`;
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'gulpo-https-'));
  // nginx's workers run as another user when the test runs as root: they read the page here.
  chmodSync(work, 0o755);
  const children = [];
  const contexts = [];
  try {
    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
                             '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
                             '-keyout', join(work, 'key.pem'), '-out', join(work, 'cert.pem')], { stdio: 'ignore' });
    // The host's copy of the page: its leaderboard is the page's own host ("/").
    cpSync(site, join(work, 'site'), { recursive: true });
    writeFileSync(join(work, 'site', 'leaderboard.json'), '{"url": "/"}\n');

    const servicePort = await freePort();
    const service = startChild(join(native, 'gulpo-leaderboard'),
                               ['--port', String(servicePort), '--db', join(work, 'board.db'), '--proxy', '127.0.0.1'],
                               /listening on/, 'the leaderboard service');
    children.push(service.child);
    await service.found;

    const [tlsPort, plainPort] = [await freePort(), await freePort()];
    writeFileSync(join(work, 'site.conf'), siteConfig(work, tlsPort, plainPort, servicePort));
    writeFileSync(join(work, 'nginx.conf'), mainConfig(work));
    mkdirSync(join(work, 'prefix'));
    const nginx = spawn('nginx', ['-p', join(work, 'prefix'), '-c', join(work, 'nginx.conf'), '-e',
                                  join(work, 'error.log'), '-g', 'daemon off;'], { stdio: 'ignore' });
    children.push(nginx);
    await listening(tlsPort, nginx, join(work, 'error.log'));
    const origin = `https://127.0.0.1:${tlsPort}`;

    // The certificate is this test's own: Chromium is told to take it, as a phone that trusts
    // the host's certificate would.
    const install = async (name) => {
      const context = await phoneBrowser(join(work, name), ['--ignore-certificate-errors']);
      contexts.push(context);
      const page = context.pages()[0] || await context.newPage();
      page.setDefaultTimeout(LONG);
      const player = finger(page, await context.newCDPSession(page));
      const calls = [];
      page.on('response', (r) => { if (r.url().includes('/v1/')) calls.push(r.url()); });
      const s = await player.open(`${origin}/`);
      check(s.leaderboard.url === origin, `${name}: the address is the page's own host, over HTTPS`, s.leaderboard.url);
      const registered = await player.until(`${name} registered`, (x) => x.leaderboard.player !== '' && x.leaderboard.online, 60_000);
      check(calls.length > 0 && calls.every((u) => u.startsWith(origin + '/v1/')),
            `${name}: every call to the service goes over HTTPS through nginx`, calls[0]);
      return { ...player, page, name: registered.leaderboard.player };
    };
    const board = async () => {
      try {
        const r = await fetch(`http://127.0.0.1:${servicePort}/v1/leaderboard?limit=10`);
        return r.ok ? (await r.json()).entries : [];
      } catch (e) {
        return [];
      }
    };
    const onBoard = async (test) => {
      const end = Date.now() + 60_000;
      while (Date.now() < end) {
        const entry = (await board()).find(test);
        if (entry) return entry;
        await sleep(200);
      }
      return null;
    };

    // The first install: a finger held until Gulpo burns out at the top, a short record.
    const first = await install('first');
    await first.startRun();
    const { s: over } = await first.fly(LONG, 0);
    const record = over.highScore;
    const entry = await onBoard((e) => e.score === record && e.name === first.name);
    check(entry !== null, 'the record flown over HTTPS is verified and on the board', `${record} by ${first.name}`);
    await first.page.waitForFunction(() => !window.gulpo.saving, null, { timeout: LONG });

    // The second install loads the board at its start and flies in a rhythm, longer, until the
    // tape names the first player ahead of it (a few runs at most).
    const second = await install('second');
    await second.until('the rival loaded', (x) => x.leaderboard.rows.some((r) => !r.mine && r.score === record), 30_000);
    const wanted = `Ispred tebe je ${first.name}`;
    let met = '';
    for (let attempt = 0; attempt < 4 && !met; attempt++) {
      await second.startRun();
      await second.fly(650, 330, (x) => { if (!met && (x.info || '').startsWith(wanted)) met = x.info; });
      if (!met) await second.open();
    }
    check(met !== '', 'the second install meets the race-car tape with the first player\'s name', met);
  } finally {
    for (const c of contexts) await c.close().catch(() => {});
    for (const c of children.reverse()) await stop(c);
    rmSync(work, { recursive: true, force: true });
  }
}

// Waits (bounded) for nginx to listen; its log tells why when it does not.
async function listening(port, child, log) {
  const end = Date.now() + 30_000;
  while (Date.now() < end && child.exitCode === null) {
    const open = await new Promise((ok) => {
      const s = connect(port, '127.0.0.1', () => { s.destroy(); ok(true); });
      s.on('error', () => ok(false));
    });
    if (open) return;
    await sleep(100);
  }
  let text = '';
  try { text = readFileSync(log, 'utf8').slice(-800); } catch (e) { /* none yet */ }
  throw new Error(`nginx did not listen on ${port}: ${text}`);
}

main().then(() => {
  console.log(failures() ? `\n${failures()} HTTPS check(s) failed` : '\nall HTTPS checks passed');
  process.exit(failures() ? 1 : 0);
}, (e) => {
  console.error(`FAIL ${e.message}`);
  process.exit(1);
});
