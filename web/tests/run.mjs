// The browser tests: the built site in Debian's Chromium, headless, driven over the DevTools
// protocol by puppeteer-core, on an emulated phone (780x360 CSS pixels at ratio 2, touch, mobile,
// landscape).
//   node web/tests/run.mjs --site DIR [--chromium PATH] [--only TEXT] [--shots DIR]
//     --site DIR      the site scripts/web wrote (build-web/site)
//     --chromium PATH the browser (default: $HORDE_CHROMIUM, else chromium on the PATH)
//     --only TEXT     run the cases whose name contains TEXT
//     --shots DIR     keep each case's screenshots there (to look at them)
// It serves the site with web/serve.mjs on a free port, runs each case in a fresh browser
// context, prints one line per case and exits non-zero when any failed. The page is opened with
// `?test`, which gives it the read-only hook `window.hordeTest` the cases read (web/site/page.js,
// app/WebPage.cpp). A console error or an uncaught page error fails the case it happens in.
import { accessSync, constants, mkdtempSync, mkdirSync, promises as fs, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { cases } from './cases.mjs';
import { Case, CaseFailure, startOtherOrigin, startServer } from './harness.mjs';

const usage = 'usage: node web/tests/run.mjs --site DIR [--chromium PATH] [--only TEXT] [--shots DIR]';
// Above the longest wait a case guards itself with (240 s for the player to be hurt) plus its
// page's loading; a case takes 1-30 s even on a loaded 2-core machine.
const kCaseLimitSeconds = 420;

function parseArguments(argv) {
  const options = { site: null, chromium: process.env.HORDE_CHROMIUM || null, only: null, shots: null };
  const names = { '--site': 'site', '--chromium': 'chromium', '--only': 'only', '--shots': 'shots' };
  for (let i = 0; i < argv.length; i++) {
    const key = names[argv[i]];
    if (!key) throw new Error(`unknown argument '${argv[i]}'`);
    if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
    options[key] = argv[++i];
  }
  if (!options.site) throw new Error('--site DIR is needed');
  return options;
}

function findOnPath(name) {
  for (const folder of (process.env.PATH || '').split(':')) {
    const file = path.join(folder || '.', name);
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {}
  }
  return null;
}

async function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`browser tests: ${error.message}\n${usage}`);
    process.exit(2);
  }
  const site = path.resolve(options.site);
  try {
    await fs.access(path.join(site, 'files.json'));
  } catch {
    console.error(`browser tests: '${options.site}' holds no built site (scripts/web writes build-web/site)`);
    process.exit(2);
  }
  const chromium = options.chromium || findOnPath('chromium');
  if (!chromium) {
    console.error('browser tests: no chromium on the PATH (apt-get install chromium, or --chromium PATH)');
    process.exit(2);
  }
  if (options.shots) mkdirSync(options.shots, { recursive: true });

  const profile = mkdtempSync(path.join(os.tmpdir(), 'horde-chromium-'));
  const args = [
    '--disable-gpu',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const runner = { options: { ...options, site }, server: null, otherOrigin: null };
  let browser = null;
  let failed = 0;
  try {
    runner.server = await startServer(site);
    runner.otherOrigin = await startOtherOrigin();
    browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args });
    const chosen = cases.filter((c) => !options.only || c.name.includes(options.only));
    if (chosen.length === 0) throw new Error(`no case matches '${options.only}'`);
    for (const { name, run } of chosen) {
      const begun = Date.now();
      const context = await browser.createBrowserContext();
      const c = new Case(runner, name, context);
      let failure = null;
      let timer = null;
      try {
        // A case that hangs fails, rather than holding the whole run (and CI) until it is killed.
        const limit = new Promise((_, reject) => {
          timer = setTimeout(() => reject(new CaseFailure(`not finished within ${kCaseLimitSeconds} s`)), kCaseLimitSeconds * 1000);
        });
        await Promise.race([run(c), limit]);
      } catch (error) {
        failure = error instanceof CaseFailure ? error.message : error.stack || String(error);
      } finally {
        clearTimeout(timer);
      }
      const unexpected = c.consoleErrors.filter((text) => !c.expectedErrors.some((p) => p.test(text)));
      if (!failure && unexpected.length) failure = `console error: ${unexpected.slice(0, 3).join(' | ')}`;
      await context.close().catch(() => {});
      const seconds = ((Date.now() - begun) / 1000).toFixed(1);
      const figures = c.figures.length ? ` (${c.figures.join(', ')})` : '';
      if (failure) {
        failed++;
        console.log(`FAIL ${name} [${seconds} s]: ${failure}`);
      } else {
        console.log(`ok   ${name} [${seconds} s]${figures}`);
      }
    }
    console.log(failed ? `browser tests: ${failed} of ${chosen.length} failed` : `browser tests: all ${chosen.length} passed`);
  } catch (error) {
    console.error(`browser tests: ${error.message}`);
    failed = failed || 1;
  } finally {
    if (browser) await browser.close().catch(() => {});
    if (runner.server) await runner.server.stop();
    if (runner.otherOrigin) await runner.otherOrigin.stop();
    rmSync(profile, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
