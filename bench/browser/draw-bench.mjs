// The drawing benchmark in a browser: the built site (scripts/web) opened at `?bench=SECONDS`, so
// its page runs the game as `horde --draw-bench SECONDS` (100 figures), in headless Chromium on
// software WebGL (SwiftShader) at 960×540, and the frames per second the game prints.
//   node bench/browser/draw-bench.mjs [--seconds N] [--rounds N] [--size WxH] [--site DIR] [--screenshot FILE]
// Defaults: 10 s, 3 rounds (a fresh page each; the machine is shared, so the median is the
// figure), 960x540 at ratio 1, build-web/site. The screenshot is of the last round's last frame.
// Needs `npm ci --prefix web` (puppeteer-core) and the site. HORDE_BENCH_VERBOSE=1 echoes the
// page's console.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { startServer } from '../../web/tests/harness.mjs';
import { launchChromium, readOptions, root } from './bench-options.mjs';

const { options, usage } = readOptions('draw-bench', {
  seconds: '10', rounds: '3', size: '960x540', site: join(root, 'build-web', 'site'), screenshot: '',
});
if (!/^\d{1,4}(\.\d{1,3})?$/.test(options.seconds) || Number(options.seconds) < 0.1) usage('--seconds: a number from 0.1');
const size = /^(\d{3,4})x(\d{3,4})$/.exec(options.size);
if (!size) usage('--size: WIDTHxHEIGHT, e.g. 960x540');
const [width, height] = [Number(size[1]), Number(size[2])];

// One fresh page: the game's JSON line from the console, or an error naming what went wrong.
async function round(browser, address, last) {
  const page = await browser.newPage();
  try {
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    const errors = [];
    let timer;
    const line = new Promise((resolve, reject) => {
      page.on('console', (message) => {
        const text = message.text();
        if (process.env.HORDE_BENCH_VERBOSE) console.error(`page: ${message.type()}: ${text}`);
        if (text.startsWith('{"bench":"draw"')) resolve(text);
        else if (message.type() === 'error') errors.push(text);
      });
      const limit = Number(options.seconds) + 60; // loading and the warm-up on a busy machine
      timer = setTimeout(() => reject(new Error(`no figure within ${limit} s; errors: ${errors.join(' | ') || 'none'}`)),
        limit * 1000);
    });
    page.on('pageerror', (error) => {
      if (process.env.HORDE_BENCH_VERBOSE) console.error(`page error: ${error.stack}`);
      errors.push(error.message);
    });
    await page.goto(address);
    // The start screen covers the canvas until the tap; the game draws behind it meanwhile.
    await page.waitForSelector('#play', { visible: true, timeout: 60000 });
    await page.click('#play');
    const text = await line.finally(() => clearTimeout(timer));
    if (errors.length) throw new Error(`the page logged errors: ${errors.join(' | ')}`);
    if (last && options.screenshot) await page.screenshot({ path: options.screenshot });
    const renderer = await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return gl ? gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : 'no WebGL2';
    });
    return { ...JSON.parse(text), renderer };
  } finally {
    await page.close();
  }
}

const profile = mkdtempSync(join(tmpdir(), 'horde-draw-bench-'));
const results = [];
let server, browser;
try {
  server = await startServer(options.site);
  browser = await launchChromium(profile, [`--window-size=${width},${height}`]);
  const address = new URL(`?bench=${options.seconds}`, server.url).href;
  const rounds = Number(options.rounds);
  for (let i = 0; i < rounds; ++i) {
    results.push(await round(browser, address, i + 1 === rounds));
    console.log(JSON.stringify(results.at(-1)));
  }
} catch (error) {
  process.exitCode = 1;
  console.error(`draw-bench: ${error.message}`);
} finally {
  await browser?.close();
  await server?.stop();
  rmSync(profile, { recursive: true, force: true });
}
if (process.exitCode !== 1) {
  const rates = results.map((r) => r.fps).sort((a, b) => a - b);
  const median = rates[Math.floor(rates.length / 2)];
  const { figures, renderer } = results[0];
  // SwiftShader draws on the CPU, on several threads: the machine's load moves the figure.
  console.log(`browser drawing, ${figures} figures at ${width}x${height} on ${renderer}: median ${median} frames ` +
    `per second of ${rates.length} rounds (${rates.join(', ')}); aim >= 30: ${median >= 30 ? 'met' : 'missed'}; ` +
    `load average ${loadavg()[0].toFixed(1)}`);
}
