// The first arena's load in a browser: the built site (scripts/web) in headless Chromium on a
// phone-sized page, played as a player plays it: "Tap to play", then PLAY and MAP 2. Two figures
// a round: from the page's start to the game's first frame (the menu over its live backdrop),
// and from the tap on MAP 2 to Map2's first frame, both timed inside the page.
//   node bench/browser/load-bench.mjs [--rounds N] [--site DIR]
// Defaults: 5 rounds (a fresh browser profile each, so nothing is kept between them; the machine
// is shared, so the median is the figure), build-web/site. Needs `npm ci --prefix web`
// (puppeteer-core) and the site. To compare two builds, run it on each in turn (--site).
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { Case, PHONE, startServer } from '../../web/tests/harness.mjs';
import { launchChromium, readOptions, root } from './bench-options.mjs';

const { options } = readOptions('load-bench', { rounds: '5', site: join(root, 'build-web', 'site') });

// In the page: the time of the last touch, and of the first animation frame after the game's
// report names Map2 (the report comes at the start of each game frame, the frame is drawn in the
// same tick).
const WATCH = `(() => {
  window.hordeLoadBench = { tap: null, arena: null };
  addEventListener('touchstart', () => { window.hordeLoadBench.tap = performance.now(); }, true);
  const poll = () => {
    if (window.hordeTest.scene === 'Map2') window.hordeLoadBench.arena = performance.now();
    else requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
})()`;

async function evaluate(session, expression) {
  const { result, exceptionDetails } = await session.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false });
  if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.text}`);
  return result.value;
}

async function round(server) {
  const profile = mkdtempSync(join(tmpdir(), 'horde-load-bench-'));
  const browser = await launchChromium(profile);
  try {
    const context = browser.defaultBrowserContext();
    const t = new Case({ server, options: {} }, 'load', context);
    const page = await t.open('?test', { viewport: PHONE });
    const session = await page.createCDPSession();
    await t.tapToPlay(page);
    const first = await t.hook(page);
    await t.until(page, 'the menu', (h) => h.scene === 'Menu' && (h.controls || []).some((c) => c.label === 'PLAY'));
    await t.tapControl(page, 'PLAY');
    await t.until(page, 'the arena buttons', (h) => (h.controls || []).some((c) => c.label === 'MAP 2'));
    await evaluate(session, WATCH);
    await t.tapControl(page, 'MAP 2');
    await t.until(page, 'Map2', (h) => h.scene === 'Map2', { timeout: 60000 });
    let marks = null;
    for (let i = 0; i < 100 && !(marks && marks.arena !== null); ++i) {
      marks = await evaluate(session, 'window.hordeLoadBench');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    if (!marks || marks.tap === null || marks.arena === null) throw new Error('the tap or the arena frame was not seen');
    const errors = t.consoleErrors.filter((e) => !/offline copy/.test(e));
    if (errors.length) throw new Error(`the page logged errors: ${errors.join(' | ')}`);
    return { firstFrameMs: Math.round(first.firstFrameMs), arenaMs: Math.round(marks.arena - marks.tap) };
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const results = [];
let server;
try {
  server = await startServer(options.site);
  for (let i = 0; i < Number(options.rounds); ++i) {
    results.push(await round(server));
    console.log(JSON.stringify(results.at(-1)));
  }
} catch (error) {
  process.exitCode = 1;
  console.error(`load-bench: ${error.message}`);
} finally {
  await server?.stop();
}
if (process.exitCode !== 1) {
  const median = (key) => results.map((r) => r[key]).sort((a, b) => a - b)[Math.floor(results.length / 2)];
  console.log(`browser load, ${options.site}: median of ${results.length} rounds: the game's first frame ` +
    `${median('firstFrameMs')} ms after the page's start; Map2's first frame ${median('arenaMs')} ms after the tap ` +
    `on MAP 2; load average ${loadavg()[0].toFixed(1)}`);
}
