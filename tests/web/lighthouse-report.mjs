// Lighthouse's mobile audit of the page (its own phone and network throttling), with Debian's
// Chromium and software WebGL: the scores of performance, accessibility, best practices and the
// installable-app checks, and the audits that did not pass. Reports; checks nothing.
//   node tests/web/lighthouse-report.mjs SITE_FOLDER
import { execFile } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startChild, stop } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || 'build/web/site');

async function main() {
  const web = startChild(process.execPath, [join(here, '..', '..', 'web', 'serve.mjs'), site, '--port', '0'],
                         /serving (\S+)/, 'the page server');
  const dir = mkdtempSync(join(tmpdir(), 'gulpo-lighthouse-'));
  try {
    const url = (await web.found)[1].replace('127.0.0.1', 'localhost');
    const out = join(dir, 'report.json');
    await new Promise((ok, fail) => {
      execFile(process.execPath, [join(here, 'node_modules', 'lighthouse', 'cli', 'index.js'), url,
        '--output=json', `--output-path=${out}`, '--quiet', '--max-wait-for-load=90000',
        '--only-categories=performance,accessibility,best-practices,pwa',
        `--chrome-flags=--headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader --mute-audio --user-data-dir=${join(dir, 'profile')}`],
      { env: { ...process.env, CHROME_PATH: process.env.GULPO_CHROMIUM || '/usr/bin/chromium' }, timeout: 300_000 },
      (e, stdout, stderr) => (e ? fail(new Error(`lighthouse: ${e.message} ${stderr.slice(-400)}`)) : ok()));
    });
    const r = JSON.parse(readFileSync(out, 'utf8'));
    // GULPO_LIGHTHOUSE_JSON=FILE keeps the whole report (its trace's tasks, every audit).
    if (process.env.GULPO_LIGHTHOUSE_JSON) copyFileSync(out, process.env.GULPO_LIGHTHOUSE_JSON);
    console.log(`\nLighthouse ${r.lighthouseVersion} (mobile), ${r.environment.hostUserAgent.replace(/.*(Chrome\/\S+).*/, '$1')}:`);
    for (const [id, c] of Object.entries(r.categories)) {
      console.log(`  ${c.title.padEnd(16)} ${c.score === null ? '?' : c.score.toFixed(2)}`);
      const failed = c.auditRefs.map((a) => r.audits[a.id])
        .filter((a) => a && a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== 'informative' &&
                       a.scoreDisplayMode !== 'manual' && a.scoreDisplayMode !== 'notApplicable');
      if (id !== 'performance') for (const a of failed) console.log(`      not passed: ${a.title}`);
    }
    const m = (id) => r.audits[id] && r.audits[id].displayValue;
    console.log(`  first contentful paint ${m('first-contentful-paint')}, largest ${m('largest-contentful-paint')}, ` +
                `total blocking time ${m('total-blocking-time')}, interactive ${m('interactive')}, ` +
                `speed index ${m('speed-index')}`);
    // What the audit counted: the largest paint's element and the main thread's long tasks.
    const lcp = r.audits['largest-contentful-paint-element'];
    const lcpItem = lcp && lcp.details && lcp.details.items && lcp.details.items[0];
    const node = lcpItem && (lcpItem.node || (lcpItem.items && lcpItem.items[0] && lcpItem.items[0].node));
    if (node) console.log(`  largest paint: ${node.snippet || node.selector}`);
    const tasks = (r.audits['long-tasks'] && r.audits['long-tasks'].details && r.audits['long-tasks'].details.items) || [];
    if (tasks.length) {
      console.log(`  long tasks (${tasks.length}): ` + tasks.slice(0, 12).map((t) =>
        `${Math.round(t.duration)} ms at ${Math.round(t.startTime)} (${String(t.url).split('/').pop() || '?'})`).join(', '));
    }
  } finally {
    await stop(web.child);
    rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`FAIL ${e.message}`);
  process.exit(1);
});
