// What the browser cases work with (web/tests/run.mjs runs them, cases.mjs holds them): the
// site's server, another origin to be kept out, and each case's browser context, pages, hook
// readings and console errors.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// The phone the cases emulate unless they say otherwise.
export const PHONE = { width: 780, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };

// web/serve.mjs on a free port (or the given one), as the player would run it.
export async function startServer(site, port = 0) {
  const child = spawn(process.execPath, [path.join(here, '..', 'serve.mjs'), '--root', site, '--port', String(port)], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let said = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`serve.mjs printed no address: ${said}`)), 10000);
    const read = (chunk) => {
      said += chunk;
      const found = /serving .* at (http:\/\/\S+)/.exec(said);
      if (found) clearTimeout(timer), resolve(found[1]);
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => reject(new Error(`serve.mjs exited (${code}): ${said.trim()}`)));
  });
  return {
    url,
    port: Number(new URL(url).port),
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGTERM');
        // A server that does not go within a few seconds is ended, so a case never waits on it.
        setTimeout(() => child.exitCode === null && child.kill('SIGKILL'), 5000).unref();
      }),
  };
}

// Another origin (another port): the page must never reach it.
export async function startOtherOrigin() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
    response.end('other origin');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, requests, stop: () => new Promise((r) => server.close(r)) };
}

export class CaseFailure extends Error {}

// What a case works with: its own browser context, pages opened on the site, the hook, and
// the console's errors (any one fails the case unless the case expects it).
export class Case {
  constructor(runner, name, context) {
    this.runner = runner;
    this.name = name;
    this.context = context;
    this.consoleErrors = [];
    this.expectedErrors = [];
    this.shots = 0;
    this.figures = [];
    this.sessions = new Map();
  }

  get server() {
    return this.runner.server;
  }
  get otherOrigin() {
    return this.runner.otherOrigin;
  }

  // Console errors matching `pattern` are part of what this case checks.
  expectConsoleError(pattern) {
    this.expectedErrors.push(pattern);
  }

  async watch(page) {
    page.on('console', (message) => {
      if (message.type() === 'error') this.consoleErrors.push(message.text());
    });
    page.on('pageerror', (error) => this.consoleErrors.push(`uncaught: ${error.message}`));
  }

  // A page of the site on the phone (or `viewport`), opened at `query` (test mode by default).
  async open(query = '?test', { viewport = PHONE, beforeLoad } = {}) {
    const page = await this.context.newPage();
    await this.watch(page);
    await page.setViewport(viewport);
    if (beforeLoad) await beforeLoad(page);
    await page.goto(new URL(query, this.server.url).href, { waitUntil: 'load' });
    return page;
  }

  // The hook's fields, read in one go.
  // Read over the page's own DevTools session: puppeteer's evaluate counts as a user gesture,
  // which would unlock sound and full screen without any tap.
  async hook(page) {
    if (!this.sessions.has(page)) this.sessions.set(page, await page.createCDPSession());
    const { result, exceptionDetails } = await this.sessions.get(page).send('Runtime.evaluate', {
      expression: 'window.hordeTest ? JSON.stringify(Object.fromEntries(Object.keys(hordeTest).map((k) => [k, hordeTest[k]]))) : null',
      returnByValue: true,
      userGesture: false,
    });
    if (exceptionDetails) throw new Error(`reading the hook: ${exceptionDetails.text}`);
    return result.value ? JSON.parse(result.value) : null;
  }

  // Reads the hook until `predicate(hook)` holds and returns that reading; fails the case with
  // `what` after `timeout` ms (a guard against a hang, not a measure: the cases count game time).
  async until(page, what, predicate, { timeout = 30000 } = {}) {
    const end = Date.now() + timeout;
    let hook = null;
    for (;;) {
      hook = await this.hook(page).catch(() => null);
      if (hook && predicate(hook)) return hook;
      if (Date.now() > end) break;
      await sleep(100);
    }
    const summary = hook
      ? JSON.stringify({ scene: hook.scene, frame: hook.frame, time: hook.time, fault: hook.fault })
      : 'no hook';
    throw new CaseFailure(`${what}: not within ${timeout / 1000} s (${summary})`);
  }

  // The game's first frame is up and the start screen offers the tap; then taps it.
  async tapToPlay(page) {
    await this.until(page, 'the first frame', (h) => h.firstFrameMs !== null);
    const box = await (await page.$('#play')).boundingBox();
    if (!box) throw new CaseFailure('no "Tap to play" button');
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await this.until(page, 'the tap to start', (h) => h.started, { timeout: 5000 });
  }

  // The control whose label or path matches, from the hook (CSS pixels).
  async control(page, match) {
    const { controls } = await this.hook(page);
    const found = (controls || []).find((c) => c.label === match || c.path === match || c.path.endsWith('/' + match));
    if (!found) throw new CaseFailure(`no control '${match}' on screen (${(controls || []).map((c) => c.label || c.path).join(', ')})`);
    return found;
  }

  async tapControl(page, match) {
    const c = await this.control(page, match);
    await page.touchscreen.tap(c.x + c.w / 2, c.y + c.h / 2);
    return c;
  }

  async screenshot(page, label) {
    const buffer = await page.screenshot({ type: 'png' });
    if (this.runner.options.shots) {
      const file = path.join(this.runner.options.shots, `${this.name.replace(/[^a-z0-9]+/gi, '-')}-${++this.shots}-${label}.png`);
      writeFileSync(file, buffer);
    }
    return buffer;
  }

  // A figure worth printing with the result (not a pass or fail).
  figure(text) {
    this.figures.push(text);
  }

  check(condition, what) {
    if (!condition) throw new CaseFailure(what);
  }
}

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

