// The browser cases (web/tests/run.mjs runs them). Each reads the page's test hook and the
// screenshots; waits are for game time or a state, with a generous guard against a hang.
import { mkdtempSync, readFileSync, promises as fs } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { writeBuildList } from '../make-site.mjs';
import { decodePng, regionStats, shareUnlike } from './png.mjs';
import { CaseFailure, PHONE, sleep, startServer } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const DOWNLOAD_BUDGET_BYTES = 3 * 1024 * 1024;

// The Map2 wall the navigation case sends an enemy round: its footprint from the scene file.
function map2Box(name) {
  const scene = JSON.parse(readFileSync(path.join(here, '..', '..', 'assets', 'scenes', 'Map2.json'), 'utf8'));
  for (const root of scene.objects)
    for (const child of root.children || [])
      if (child.name === name) {
        const [x, , z] = child.position;
        const [w, , d] = child.scale;
        return { minX: x - w / 2, maxX: x + w / 2, minZ: z - d / 2, maxZ: z + d / 2 };
      }
  throw new Error(`Map2 has no '${name}'`);
}

const distance2d = (a, b) => Math.hypot(a.x - b.x, a.z - b.z);

// Whether the straight step from a to b (x and z) crosses the box: the slab test.
function stepCrossesBox(a, b, box) {
  let enter = 0;
  let leave = 1;
  for (const [from, to, min, max] of [[a.x, b.x, box.minX, box.maxX], [a.z, b.z, box.minZ, box.maxZ]]) {
    const d = to - from;
    if (Math.abs(d) < 1e-9) {
      if (from < min || from > max) return false;
      continue;
    }
    const t0 = (min - from) / d;
    const t1 = (max - from) / d;
    enter = Math.max(enter, Math.min(t0, t1));
    leave = Math.min(leave, Math.max(t0, t1));
  }
  return enter <= leave;
}

// From the menu to Map2 through its buttons, as a player taps.
async function playMap2(t, page) {
  await t.until(page, 'the menu', (h) => h.scene === 'Menu' && (h.controls || []).some((c) => c.label === 'PLAY'));
  await t.tapControl(page, 'PLAY');
  await t.until(page, 'the arena buttons', (h) => (h.controls || []).some((c) => c.label === 'MAP 2'));
  await t.tapControl(page, 'MAP 2');
  return t.until(page, 'Map2 with its player', (h) => h.scene === 'Map2' && h.player && h.arena, { timeout: 60000 });
}

// Game time passing (the frames may be slow on software GL).
async function gameSeconds(t, page, seconds, what = `${seconds} s of game time`) {
  const from = (await t.hook(page)).time;
  return t.until(page, what, (h) => h.time >= from + seconds, { timeout: 30000 + seconds * 20000 });
}

function yawDifference(a, b) {
  return ((b - a + 540) % 360) - 180;
}

// A spot on the look pad that no other control covers, in CSS pixels.
function openView(hook) {
  const pad = hook.controls.find((c) => c.type === 'TouchPad');
  if (!pad) return null;
  const others = hook.controls.filter((c) => c !== pad);
  for (const [fx, fy] of [[0.6, 0.3], [0.5, 0.25], [0.4, 0.3], [0.6, 0.5]]) {
    const x = pad.x + pad.w * fx, y = pad.y + pad.h * fy;
    if (!others.some((c) => x >= c.x && x <= c.x + c.w && y >= c.y && y <= c.y + c.h)) return { x, y };
  }
  return null;
}

export const cases = [
  {
    name: 'the menu draws',
    async run(t) {
      const page = await t.open('?test');
      await t.tapToPlay(page);
      const hook = await t.until(page, 'menu frames', (h) => h.scene === 'Menu' && h.frame > 10);
      t.figure(`first frame ${Math.round(hook.firstFrameMs)} ms after the navigation began`);
      const image = decodePng(await t.screenshot(page, 'menu'));
      const all = regionStats(image, 0, 0, image.width, image.height);
      t.check(all.colours > 20, `the screenshot is nearly one colour (${all.colours} colours)`);
      const title = hook.texts.find((x) => x.text === 'HORDE');
      t.check(title, 'no "HORDE" title on the menu');
      const ratio = image.width / PHONE.width;
      const inTitle = regionStats(image, title.x * ratio, title.y * ratio, title.w * ratio, title.h * ratio);
      // The sky: the same height as the title, at the screen's left edge.
      const sky = regionStats(image, 0, title.y * ratio, image.width * 0.08, title.h * ratio);
      t.check(inTitle.colours > 4, `the title's area is flat (${inTitle.colours} colours)`);
      // The letters: a good share of the title's box far from the sky's colour.
      const letters = shareUnlike(image, title.x * ratio, title.y * ratio, title.w * ratio, title.h * ratio, sky.mean, 60);
      t.check(letters > 0.05, `only ${(letters * 100).toFixed(1)}% of the title's area differs from the sky`);
      const canvas = hook.canvas;
      const expected = Math.round(PHONE.width * Math.min(PHONE.deviceScaleFactor, hook.renderScale));
      t.check(Math.abs(canvas.width - expected) <= 1, `the canvas is ${canvas.width} pixels wide, not ${expected}`);
    },
  },
  {
    name: 'a tap loads Map2; one finger moves, a second turns, lifting both stops both',
    async run(t) {
      const page = await t.open('?test');
      await t.tapToPlay(page);
      let hook = await playMap2(t, page);
      hook = await gameSeconds(t, page, 1.0, 'the arena settling');
      const stick = hook.controls.find((c) => c.type === 'Joystick');
      t.check(stick, 'no joystick on screen');
      const start = hook.player;
      const forward = { x: Math.sin((start.yaw * Math.PI) / 180), z: Math.cos((start.yaw * Math.PI) / 180) };
      const centre = { x: stick.x + stick.w / 2, y: stick.y + stick.h / 2 };
      const move = await page.touchscreen.touchStart(centre.x, centre.y);
      await move.move(centre.x, centre.y - stick.h * 0.45);
      hook = await gameSeconds(t, page, 2.0, 'walking');
      const walked = (hook.player.x - start.x) * forward.x + (hook.player.z - start.z) * forward.z;
      t.check(walked > 2.0, `one finger on the joystick walked ${walked.toFixed(2)} m forward in 2 s`);

      const view = openView(hook);
      t.check(view, 'no open spot on the look pad');
      const yaw0 = hook.player.yaw;
      const turn = await page.touchscreen.touchStart(view.x, view.y);
      for (let i = 1; i <= 8; i++) {
        await turn.move(view.x + i * 12, view.y);
        await gameSeconds(t, page, 0.05);
      }
      hook = await t.hook(page);
      const turned = yawDifference(yaw0, hook.player.yaw);
      t.check(Math.abs(turned) > 10, `a second finger dragged 96 px turned the view ${turned.toFixed(1)} degrees`);
      const stillWalking = await gameSeconds(t, page, 0.5);
      t.check(distance2d(stillWalking.player, hook.player) > 0.3, 'the first finger stopped walking when the second landed');

      await turn.end();
      await move.end();
      const lifted = await gameSeconds(t, page, 0.5, 'coming to rest');
      const later = await gameSeconds(t, page, 1.0);
      const drift = distance2d(lifted.player, later.player);
      const spin = Math.abs(yawDifference(lifted.player.yaw, later.player.yaw));
      t.check(drift < 0.1, `after lifting both fingers the player still moved ${drift.toFixed(2)} m in 1 s`);
      t.check(spin < 0.5, `after lifting both fingers the view still turned ${spin.toFixed(2)} degrees in 1 s`);
      await t.screenshot(page, 'map2');
    },
  },
  {
    name: 'the navigation mesh sends an enemy behind a wall round it to the player',
    async run(t) {
      const wall = map2Box('Ruin');
      const from = { x: 0, z: wall.maxZ + 6 };
      const page = await t.open(`?test&scene=Map2&seed=3&spawn=Zombie@${from.x},0,${from.z}`);
      await t.tapToPlay(page);
      let hook = await t.until(page, 'the mesh and the zombie', (h) => h.nav && h.nav.mesh && h.spawned && h.player,
        { timeout: 60000 });
      const id = hook.spawned;
      // The walk is counted from where the zombie was placed: on a loaded machine the first
      // reading can come late, once it has rounded the wall already.
      let travelled = 0;
      let last = { x: from.x, z: from.z };
      let inside = null;
      let passedBeside = false;
      hook = await t.until(page, 'the zombie reaching the player', (h) => {
        const z = (h.enemies || []).find((e) => e.id === id);
        if (!z) return false;
        travelled += distance2d(last, z);
        if (z.z > wall.minZ && z.z < wall.maxZ && z.x > wall.minX && z.x < wall.maxX) inside = inside || { ...z };
        // Level with the wall and beside it: at a reading, or on the step between two readings
        // (on a loaded machine they can be metres apart), which then crosses its span clear of it.
        const band = { minX: -Infinity, maxX: Infinity, minZ: wall.minZ, maxZ: wall.maxZ };
        if (stepCrossesBox(last, z, band) && !stepCrossesBox(last, z, wall)) passedBeside = true;
        last = z;
        return distance2d(z, h.player) < 2.5;
      }, { timeout: 120000 });
      const straight = distance2d(from, last);
      t.check(!inside, `the zombie stood inside the wall at (${inside?.x.toFixed(2)}, ${inside?.z.toFixed(2)})`);
      t.check(passedBeside, 'the zombie never passed beside the wall');
      t.check(travelled > straight * 1.05,
        `the zombie walked ${travelled.toFixed(1)} m against ${straight.toFixed(1)} m straight through the wall`);
      t.figure(`${travelled.toFixed(1)} m walked round, ${straight.toFixed(1)} m straight`);
    },
  },
  {
    name: 'enemies spawn and walk to a standing player, who takes damage',
    async run(t) {
      // Many seconds of play: a smaller canvas keeps software GL quick.
      const page = await t.open('?test&scene=Map2&seed=5', { viewport: { ...PHONE, deviceScaleFactor: 1 } });
      await t.tapToPlay(page);
      const first = await t.until(page, 'Map2', (h) => h.scene === 'Map2' && h.player && h.player.health > 0,
        { timeout: 60000 });
      const full = first.player.health;
      const hurt = await t.until(page, 'the player hurt', (h) => h.player && h.player.health < full, { timeout: 240000 });
      t.check(hurt.enemies.length > 0 || hurt.level > 1, 'the player was hurt with no enemy registered');
      t.figure(`hurt at ${hurt.time.toFixed(1)} s of game time, ${full} to ${hurt.player.health}`);
    },
  },
  {
    name: 'the tap starts the sound',
    async run(t) {
      // As a phone's browser does (headless Chromium lets sound run at once): no sound before a
      // gesture, and resume refused without one.
      const page = await t.open('?test', {
        beforeLoad: (p) =>
          p.evaluateOnNewDocument(() => {
            const Base = window.AudioContext;
            window.AudioContext = class extends Base {
              constructor(...args) {
                super(...args);
                if (!navigator.userActivation.hasBeenActive) super.suspend();
              }
              resume() {
                if (navigator.userActivation.hasBeenActive) return super.resume();
                return Promise.reject(new DOMException('no gesture yet', 'NotAllowedError'));
              }
            };
          }),
      });
      await t.until(page, 'the first frame', (h) => h.firstFrameMs !== null);
      await sleep(300);
      const before = await t.hook(page);
      t.check(before.audio.contexts.length > 0, 'the game made no audio context');
      t.check(!before.audio.contexts.includes('running'), `sound ran before any gesture (${before.audio.contexts})`);
      await t.tapToPlay(page);
      await playMap2(t, page);
      await t.until(page, 'the game\'s sounds', (h) => h.audio.contexts.includes('running') && h.audio.soundsStarted > 0);
    },
  },
  {
    name: 'a hidden tab pauses the arena; shown again, Continue runs it on',
    async run(t) {
      const page = await t.open('?test');
      await t.tapToPlay(page);
      await playMap2(t, page);
      await gameSeconds(t, page, 0.5);
      const other = await t.context.newPage();
      await other.bringToFront();
      const away = await t.until(page, 'the pause while hidden', (h) => h.hidden && h.pausePanel && h.timeScale === 0);
      await sleep(1000);
      const stillAway = await t.hook(page);
      t.check(stillAway.time === away.time, `game time ran while hidden (${away.time} to ${stillAway.time})`);
      t.check(stillAway.frame === away.frame, `frames ran while hidden (${away.frame} to ${stillAway.frame})`);
      await page.bringToFront();
      await other.close();
      const back = await t.until(page, 'shown again', (h) => !h.hidden && h.frame > away.frame + 10);
      t.check(back.pausePanel && back.time === away.time, 'shown again, the arena was not still paused');
      await t.tapControl(page, 'Continue');
      await t.until(page, 'running on', (h) => !h.pausePanel && h.time > away.time + 1.0);
    },
  },
  {
    name: 'held upright, an arena asks to be turned',
    async run(t) {
      const upright = { ...PHONE, width: PHONE.height, height: PHONE.width, isLandscape: false };
      const page = await t.open('?test&scene=Map2', { viewport: upright });
      await t.tapToPlay(page);
      const hook = await t.until(page, 'the turn-your-device screen', (h) => h.scene === 'Map2' && h.portraitNotice,
        { timeout: 60000 });
      t.check(hook.texts.some((x) => /turn/i.test(x.text)), 'no text asks to turn the device');
      const image = decodePng(await t.screenshot(page, 'upright'));
      t.check(regionStats(image, 0, 0, image.width, image.height).colours > 8, 'the upright screen is blank');
    },
  },
  {
    name: 'the back gesture leaves an arena for the menu',
    async run(t) {
      const page = await t.open('?test');
      await t.tapToPlay(page);
      await playMap2(t, page);
      await t.until(page, 'the arena in the history', (h) => h.inArena);
      const address = page.url();
      await page.goBack();
      const hook = await t.until(page, 'the menu after going back', (h) => h.scene === 'Menu' && !h.arena);
      t.check(page.url() === address, `going back left the page for ${page.url()}`);
      await t.until(page, 'the menu running', (h) => h.frame > hook.frame + 10);
      t.check((await t.hook(page)).best.Map2 >= 1, 'leaving the arena kept no best level');
    },
  },
  {
    name: 'the best level is kept in the browser across a reload',
    async run(t) {
      const page = await t.open('?test');
      await t.tapToPlay(page);
      await playMap2(t, page);
      await page.goBack();
      await t.until(page, 'the best level', (h) => h.scene === 'Menu' && h.best && h.best.Map2 >= 1);
      await sleep(500); // the store to IndexedDB is asynchronous
      await page.reload({ waitUntil: 'load' });
      const hook = await t.until(page, 'the game again', (h) => h.scene === 'Menu' && h.frame > 2);
      t.check(hook.best.Map2 >= 1, 'after a reload the best level was gone');
    },
  },
  {
    name: 'when the browser storage fails the game warns once and plays on',
    async run(t) {
      const page = await t.open('?test');
      const warnings = [];
      page.on('console', (m) => m.type() === 'warn' && /player files/.test(m.text()) && warnings.push(m.text()));
      await t.tapToPlay(page);
      await t.until(page, 'the menu', (h) => (h.controls || []).some((c) => c.label === 'SETTINGS'));
      // A full quota or a storage the browser took away: every store from now on fails.
      await page.evaluate(() => {
        IDBDatabase.prototype.transaction = () => {
          throw new DOMException('the quota is used up', 'QuotaExceededError');
        };
      });
      await t.tapControl(page, 'SETTINGS');
      const invert = await t.until(page, 'the settings', (h) => h.controls.some((c) => c.path.endsWith('InvertLook/Button')));
      const button = invert.controls.find((c) => c.path.endsWith('InvertLook/Button'));
      for (let i = 0; i < 3; i++) {
        const before = (await t.hook(page)).frame;
        await page.touchscreen.tap(button.x + button.w / 2, button.y + button.h / 2);
        await t.until(page, 'the setting saved', (h) => h.frame > before + 5);
        await sleep(300);
      }
      const hook = await t.until(page, 'the warning', (h) => h.warnings > 0);
      t.check(warnings.length === 1, `${warnings.length} warnings for three failed stores: ${warnings.join(' | ')}`);
      t.check(hook.errors === 0, `${hook.errors} errors logged`);
      await t.until(page, 'the game running on', (h) => h.frame > hook.frame + 10);
    },
  },
  {
    name: 'the browser\'s safe-area insets keep the controls clear of a notch',
    async run(t) {
      const insets = { left: 60, right: 40, top: 0, bottom: 20 };
      const page = await t.open('?test&scene=Map2', {
        beforeLoad: async (p) => {
          const session = await p.createCDPSession();
          await session.send('Emulation.setSafeAreaInsetsOverride', { insets });
        },
      });
      await t.tapToPlay(page);
      const hook = await t.until(page, 'Map2', (h) => h.scene === 'Map2' && h.controls.some((c) => c.type === 'Joystick'),
        { timeout: 60000 });
      const onScreen = hook.controls.filter((c) => c.type === 'Joystick' || c.type === 'TouchButton');
      const outside = onScreen.filter((c) => c.x < insets.left - 0.5 || c.x + c.w > PHONE.width - insets.right + 0.5 ||
        c.y < insets.top - 0.5 || c.y + c.h > PHONE.height - insets.bottom + 0.5);
      t.check(onScreen.length > 5, `only ${onScreen.length} on-screen controls`);
      t.check(outside.length === 0, `outside the safe area: ${outside.map((c) => `${c.label || c.path} at ${Math.round(c.x)},${Math.round(c.y)}`).join(', ')}`);
    },
  },
  {
    name: 'with a mouse and keyboard the desktop controls work',
    async run(t) {
      const desktop = { width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false };
      const page = await t.open('?test', { viewport: desktop });
      t.check(!(await page.evaluate(() => hordePage.coarsePointer())), 'a mouse counts as a coarse pointer');
      await t.until(page, 'the first frame', (h) => h.firstFrameMs !== null);
      await page.click('#play');
      await t.until(page, 'the menu', (h) => h.started && (h.controls || []).some((c) => c.label === 'PLAY'));
      t.check(!(await page.evaluate(() => !!document.fullscreenElement)), 'a desktop tap went full screen');
      for (const label of ['PLAY', 'MAP 2']) {
        const c = await t.until(page, label, (h) => (h.controls || []).some((x) => x.label === label));
        const target = c.controls.find((x) => x.label === label);
        await page.mouse.click(target.x + target.w / 2, target.y + target.h / 2);
      }
      let hook = await t.until(page, 'Map2', (h) => h.scene === 'Map2' && h.player, { timeout: 60000 });
      hook = await gameSeconds(t, page, 0.5);
      const start = hook.player;
      await page.keyboard.down('w');
      hook = await gameSeconds(t, page, 1.5, 'walking on W');
      await page.keyboard.up('w');
      const walked = distance2d(start, hook.player);
      t.check(walked > 1.0, `W walked ${walked.toFixed(2)} m in 1.5 s`);
    },
  },
  {
    name: 'a gamepad moves the player and its Start pauses, as on the desktop',
    async run(t) {
      // A standard-mapping pad through the Gamepad API, as the browser reports one.
      const page = await t.open('?test&scene=Map2', {
        viewport: { width: 960, height: 540, deviceScaleFactor: 1, isMobile: false, hasTouch: false },
        beforeLoad: (p) =>
          p.evaluateOnNewDocument(() => {
            const pad = {
              id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 1,
              axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
            };
            Object.defineProperty(navigator, 'getGamepads', { value: () => [pad, null, null, null], configurable: true });
            window.testPad = {
              connect() {
                const event = new Event('gamepadconnected');
                Object.defineProperty(event, 'gamepad', { value: pad });
                dispatchEvent(event);
              },
              set(axes, buttons = {}) {
                Object.assign(pad.axes, axes);
                for (const [i, down] of Object.entries(buttons)) pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
                pad.timestamp++;
              },
            };
          }),
      });
      await t.until(page, 'the first frame', (h) => h.firstFrameMs !== null);
      await page.click('#play');
      await t.until(page, 'Map2', (h) => h.scene === 'Map2' && h.player, { timeout: 60000 });
      await page.evaluate(() => testPad.connect());
      // A real stick never rests at exactly 0, and SDL takes an axis's first reading as its rest:
      // a little noise first, as from a pad in the hand.
      await page.evaluate(() => testPad.set({ 0: 0.01, 1: 0.01, 2: 0.01, 3: 0.01 }));
      let hook = await gameSeconds(t, page, 0.5);
      const start = hook.player;
      await page.evaluate(() => testPad.set({ 1: -1 }));
      hook = await gameSeconds(t, page, 1.5, 'walking on the stick');
      await page.evaluate(() => testPad.set({ 1: 0 }));
      const walked = distance2d(start, hook.player);
      t.check(walked > 1.0, `the left stick walked ${walked.toFixed(2)} m in 1.5 s`);
      await page.evaluate(() => testPad.set({}, { 9: true }));
      await t.until(page, 'the pause from Start', (h) => h.pausePanel && h.timeScale === 0);
    },
  },
  {
    name: 'the menu\'s Quit leaves a page that offers to play again',
    async run(t) {
      const page = await t.open('?test');
      await t.tapToPlay(page);
      await t.until(page, 'the menu', (h) => (h.controls || []).some((c) => c.label === 'QUIT'));
      await t.tapControl(page, 'QUIT');
      const hook = await t.until(page, 'the closed message', (h) => h.fault !== null, { timeout: 10000 });
      t.check(/closed/.test(await page.$eval('#fault-title', (e) => e.textContent)), `the message is '${hook.fault}'`);
      t.check((await page.$eval('#reload', (e) => e.textContent)) === 'Play again', 'no "Play again" button');
    },
  },
  {
    name: 'the drawing benchmark runs from the address at render scale 1 and prints its figure',
    async run(t) {
      let line = null;
      const page = await t.open('?bench=0.5', {
        beforeLoad: (p) => p.on('console', (m) => (line ||= m.text().startsWith('{"bench":"draw"') ? m.text() : null)),
      });
      const end = Date.now() + 60000;
      while (!line && Date.now() < end) await sleep(100);
      t.check(line, 'no figure on the console within 60 s');
      const figure = JSON.parse(line);
      t.figure(`${figure.fps} frames a second`);
      t.check(figure.figures === 100 && figure.frames > 0 && figure.seconds >= 0.5, `the figure is ${line}`);
      // The phone's ratio is 2; the benchmark keeps to its own scale of 1, never the automatic one.
      t.check(figure.width === PHONE.width && figure.height === PHONE.height, `drawn at ${figure.width}x${figure.height}`);
    },
  },
  {
    name: 'without WebGL 2 the page says so and offers a reload',
    async run(t) {
      let gameRequested = false;
      const page = await t.open('?test', {
        beforeLoad: async (p) => {
          p.on('request', (r) => (gameRequested ||= /horde\.(js|wasm|data)$/.test(r.url())));
          await p.evaluateOnNewDocument(() => {
            const getContext = HTMLCanvasElement.prototype.getContext;
            HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
              return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
            };
          });
        },
      });
      const hook = await t.until(page, 'the message', (h) => h.fault !== null, { timeout: 10000 });
      t.check(/WebGL 2/.test(await page.$eval('#fault-title', (e) => e.textContent)), `the message is '${hook.fault}'`);
      t.check(await page.$eval('#reload', (e) => e.offsetParent !== null), 'no reload button shown');
      t.check(!gameRequested, 'the game was downloaded anyway');
    },
  },
  {
    name: 'a lost graphics context stops the game with a message and a reload button',
    async run(t) {
      const page = await t.open('?test');
      await t.tapToPlay(page);
      await t.until(page, 'menu frames', (h) => h.frame > 10);
      await page.evaluate(() => document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context').loseContext());
      const hook = await t.until(page, 'the message', (h) => h.fault !== null, { timeout: 10000 });
      t.check(await page.$eval('#reload', (e) => e.offsetParent !== null), 'no reload button shown');
      await sleep(500);
      const later = await t.hook(page);
      t.check(later.frame <= hook.frame + 1, `frames ran on after the loss (${hook.frame} to ${later.frame})`);
    },
  },
  {
    name: 'nothing is loaded from another origin',
    async run(t) {
      t.expectConsoleError(/Content Security Policy|Refused to/);
      const page = await t.open('?test');
      await t.until(page, 'the first frame', (h) => h.firstFrameMs !== null);
      const other = t.otherOrigin.url;
      const outcome = await page.evaluate(async (url) => {
        const violations = [];
        document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
        const fetched = await fetch(url + 'probe').then(() => 'fetched', () => 'blocked');
        const loaded = (tag, attribute) =>
          new Promise((resolve) => {
            const element = document.createElement(tag);
            element.addEventListener('load', () => resolve('loaded'));
            element.addEventListener('error', () => resolve('blocked'));
            element[attribute] = url + tag;
            document.body.appendChild(element);
          });
        const script = await loaded('script', 'src');
        const image = await loaded('img', 'src');
        await new Promise((r) => setTimeout(r, 100));
        return { fetched, script, image, violations: violations.length };
      }, other);
      t.check(outcome.fetched === 'blocked', 'a fetch from another origin went through');
      t.check(outcome.script === 'blocked', 'a script from another origin ran');
      t.check(outcome.image === 'blocked', 'an image from another origin loaded');
      t.check(outcome.violations >= 3, `the policy reported ${outcome.violations} violations, not 3`);
      t.check(t.otherOrigin.requests.length === 0, `the other origin was asked for ${t.otherOrigin.requests.join(', ')}`);
      const headers = (await fetch(t.server.url)).headers;
      t.check(/default-src 'self'; script-src 'self' 'wasm-unsafe-eval'/.test(headers.get('content-security-policy') || ''),
        'the server sends no Content-Security-Policy');
    },
  },
  {
    name: 'the download fits its budget and the wasm streams',
    async run(t) {
      const list = JSON.parse(await fs.readFile(path.join(t.runner.options.site, 'files.json'), 'utf8'));
      let compressed = 0;
      for (const file of [...list.files.map((f) => f.path), 'files.json', 'sw.js']) {
        const body = await fs.readFile(path.join(t.runner.options.site, file));
        compressed += /\.png$/.test(file) ? body.length : gzipSync(body, { level: 6 }).length;
      }
      const mb = (compressed / (1024 * 1024)).toFixed(2);
      t.figure(`${mb} MB compressed`);
      t.check(compressed < DOWNLOAD_BUDGET_BYTES, `the site is ${mb} MB compressed, over 3 MB`);
      const wasm = await fetch(new URL('horde.wasm', t.server.url), { method: 'HEAD' });
      t.check(wasm.headers.get('content-type') === 'application/wasm', `horde.wasm is sent as ${wasm.headers.get('content-type')}`);
    },
  },
  {
    // It swaps the server's site (and puts the built one back on the same port).
    name: 'a new build served is taken by the service worker and offered as a reload',
    async run(t) {
      const site = t.runner.options.site;
      const page = await t.open('?test');
      await t.until(page, 'the first frame', (h) => h.firstFrameMs !== null);
      const before = JSON.parse(await fs.readFile(path.join(site, 'files.json'), 'utf8'));
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 100));
      });
      // The next build: one file changed, its list and worker written again.
      const next = mkdtempSync(path.join(os.tmpdir(), 'horde-next-build-'));
      await fs.cp(site, next, { recursive: true });
      await fs.appendFile(path.join(next, 'page.css'), '\n/* the next build */\n');
      const { build } = await writeBuildList(next);
      t.check(build !== before.build, 'a changed file gave the same build');
      const { port } = t.server;
      await t.server.stop();
      t.runner.server = await startServer(next, port);
      try {
        await page.reload({ waitUntil: 'load' });
        await page.waitForSelector('#update:not([hidden])', { timeout: 30000 }).catch(() => {
          throw new CaseFailure('the page did not offer the new build');
        });
        // The old cache goes once the new worker has finished activating.
        const caches = await page.evaluate(async (wanted) => {
          for (let i = 0; i < 100 && (await caches.keys()).join() !== wanted; i++) await new Promise((r) => setTimeout(r, 100));
          const names = await caches.keys();
          const out = {};
          for (const name of names)
            out[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname.replace(/^\//, ''));
          return out;
        }, `horde-${build}`);
        t.check(Object.keys(caches).join() === `horde-${build}`, `the caches are ${Object.keys(caches).join(', ')}`);
        const list = JSON.parse(await fs.readFile(path.join(next, 'files.json'), 'utf8'));
        const missing = list.files.map((f) => f.path).filter((p) => !caches[`horde-${build}`].includes(p));
        t.check(missing.length === 0, `the new cache lacks ${missing.join(', ')}`);
      } finally {
        await t.runner.server.stop();
        t.runner.server = await startServer(site, port);
        await fs.rm(next, { recursive: true, force: true });
      }
    },
  },
  {
    // Last: it stops the server (and starts it again on the same port).
    name: 'after a first visit the game starts offline from the service worker',
    async run(t) {
      const page = await t.open('?test');
      await t.until(page, 'the first frame', (h) => h.firstFrameMs !== null);
      const list = JSON.parse(await fs.readFile(path.join(t.runner.options.site, 'files.json'), 'utf8'));
      const cached = await page.evaluate(async (build) => {
        await navigator.serviceWorker.ready;
        for (let i = 0; i < 100 && !navigator.serviceWorker.controller; i++) await new Promise((r) => setTimeout(r, 100));
        const cache = await caches.open(`horde-${build}`);
        return (await cache.keys()).map((r) => new URL(r.url).pathname.replace(/^\//, ''));
      }, list.build);
      const missing = list.files.map((f) => f.path).filter((p) => !cached.includes(p));
      t.check(missing.length === 0, `the worker's cache lacks ${missing.join(', ')}`);
      t.check(await page.evaluate(() => !!navigator.serviceWorker.controller), 'the worker does not control the page');
      const { port } = t.server;
      await t.server.stop();
      try {
        t.check(await fetch(t.server.url).then(() => false, () => true), 'the server still answers');
        await page.reload({ waitUntil: 'load' });
        const hook = await t.until(page, 'the game offline', (h) => h.firstFrameMs !== null && h.frame > 10);
        t.check(hook.fault === null, `offline the page says: ${hook.fault}`);
        await t.tapToPlay(page);
        await t.until(page, 'the menu offline', (h) => h.scene === 'Menu' && h.frame > hook.frame + 10);
      } finally {
        t.runner.server = await startServer(t.runner.options.site, port);
      }
    },
  },
];
