// The page around the game. It checks for WebGL 2, loads the game (horde.js, which fetches
// horde.wasm and the preloaded data, horde.data) with a loading bar, and starts it on a tap:
// browsers allow sound, full screen and the orientation lock only inside a gesture. It tells
// the game when the tab is hidden or shown and when the browser's back gesture should leave an
// arena, gives it the safe-area insets and the kind of pointer, shows a message with a reload
// button when the game cannot run, and installs the service worker that keeps it for offline.
//
// The game calls the page through `window.hordePage` (app/WebPage.cpp); the page calls the game
// through its exported functions (_horde_page_*). With `?test` in the address the page also
// keeps a read-only `window.hordeTest` for the browser tests (web/tests); with `?bench=SECONDS`
// the game runs its drawing benchmark (bench/browser/draw-bench.mjs) instead of the menu.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const testMode = params.has('test');
  const canvas = document.getElementById('canvas');
  const start = document.getElementById('start');
  const play = document.getElementById('play');
  const status = document.getElementById('status');
  const progress = document.getElementById('progress');
  const progressBar = document.getElementById('progress-bar');

  let runtimeReady = false; // the game's exported functions may be called
  let firstFrameAt = null;  // ms after the navigation began
  let started = false;      // the player tapped to play
  let faultText = null;
  let inArena = false;      // a history entry was pushed for the arena
  let popsToIgnore = 0;     // our own history.back() calls
  let testSnapshot = null;  // the game's latest test report

  // --- Sound: every AudioContext the game makes is kept, so the tap can resume it ----------
  const audioContexts = [];
  let soundsStarted = 0;    // sources started while their context ran
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Base = window[name];
    if (typeof Base !== 'function' || Base.hordeTracked) continue;
    const Tracked = class extends Base {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
        // Made after the tap: the page has had its gesture, so it may run at once.
        if (started && this.state !== 'running') this.resume().catch(() => {});
      }
    };
    Tracked.hordeTracked = true;
    window[name] = Tracked;
  }
  if (testMode) {
    // Buffer sources carry their own start (with an offset), so each kind is counted.
    for (const Node of [window.AudioScheduledSourceNode, window.AudioBufferSourceNode]) {
      if (typeof Node !== 'function' || !Object.prototype.hasOwnProperty.call(Node.prototype, 'start')) continue;
      const startSource = Node.prototype.start;
      Node.prototype.start = function (...args) {
        if (this.context.state === 'running') soundsStarted++;
        return startSource.apply(this, args);
      };
    }
  }

  // --- Messages --------------------------------------------------------------------------
  function fault(title, text) {
    if (faultText !== null) return; // the first cause is the one worth reading
    faultText = text;
    document.getElementById('fault-title').textContent = title;
    document.getElementById('fault-text').textContent = text;
    start.hidden = true;
    document.getElementById('fault').hidden = false;
    callGame('horde_page_stop');
  }
  document.getElementById('reload').addEventListener('click', () => location.reload());
  document.getElementById('update-reload').addEventListener('click', () => location.reload());

  function setProgress(fraction) {
    if (fraction === null) {
      progress.classList.add('unknown');
      progress.removeAttribute('aria-valuenow');
      return;
    }
    progress.classList.remove('unknown');
    const percent = Math.round(Math.min(1, Math.max(0, fraction)) * 100);
    progressBar.style.width = `${percent}%`;
    progress.setAttribute('aria-valuenow', String(percent));
  }

  function megabytes(bytes) {
    return (bytes / (1024 * 1024)).toFixed(1);
  }

  // --- The game's calls into the page -----------------------------------------------------
  function callGame(name, ...args) {
    const fn = runtimeReady && window.Module ? window.Module['_' + name] : undefined;
    if (typeof fn === 'function') fn(...args);
  }

  const insets = [0, 0, 0, 0];
  const probe = document.getElementById('safe-area');
  function readInsets() {
    const style = getComputedStyle(probe);
    const px = (v) => Math.max(0, parseFloat(v) || 0);
    insets[0] = px(style.paddingLeft);
    insets[1] = px(style.paddingTop);
    insets[2] = px(style.paddingRight);
    insets[3] = px(style.paddingBottom);
  }
  readInsets();
  addEventListener('resize', readInsets);
  screen.orientation?.addEventListener?.('change', readInsets);

  const coarse = matchMedia('(pointer: coarse)');

  // The render scale: the game draws at the device's pixel ratio capped by the scale it asks
  // for. Its window reads the ratio from window.devicePixelRatio whenever the window resizes, so
  // the page answers with the capped one and sends a resize when the cap changes.
  const ratioSource = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ||
    Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio');
  const deviceRatio = () => (ratioSource && ratioSource.get ? ratioSource.get.call(window) : 1) || 1;
  let ratioCap = Infinity;
  Object.defineProperty(window, 'devicePixelRatio', {
    configurable: true,
    enumerable: true,
    get: () => Math.min(deviceRatio(), ratioCap),
  });

  window.hordePage = Object.freeze({
    testMode: () => testMode,
    // Left, top, right, bottom, in CSS pixels (the game's screen points).
    safeArea: () => insets.slice(),
    coarsePointer: () => coarse.matches,
    hidden: () => document.hidden,
    deviceRatio,
    capPixelRatio(cap) {
      const next = cap > 0 ? cap : Infinity;
      if (next === ratioCap) return;
      ratioCap = next;
      dispatchEvent(new Event('resize'));
    },
    // Test mode: "Template@x,y,z" to place in the first arena frame (app/WebPage.cpp).
    testSpawn: () => (testMode ? params.get('spawn') : null),
    // The game drew its first frame: the start screen lets it show and offers the tap.
    frameDrawn() {
      if (firstFrameAt !== null) return;
      firstFrameAt = performance.now();
      if (faultText !== null) return;
      start.classList.add('ready');
      progress.hidden = true;
      status.hidden = true;
      play.hidden = false;
      if (!testMode) play.focus({ preventScroll: true });
      registerServiceWorker();
    },
    // The active scene changed; `arena` when it is one to leave by going back.
    sceneChanged(scene, arena) {
      if (arena && !inArena) {
        history.pushState({ horde: 'arena', scene }, '');
        inArena = true;
      } else if (!arena && inArena) {
        // Left by the game's own buttons: take the arena's entry off again.
        inArena = false;
        if (history.state && history.state.horde === 'arena') {
          popsToIgnore++;
          history.back();
        }
      }
    },
    // The game quit (the menu's Quit): the page stays, and offers to start again.
    ended() {
      document.getElementById('reload').textContent = 'Play again';
      fault('Horde has closed', 'You quit the game.');
    },
    // The game's test report (test mode only): a JSON object the runner reads.
    testReport(json) {
      if (testMode) testSnapshot = JSON.parse(json);
    },
  });

  addEventListener('popstate', () => {
    if (popsToIgnore > 0) {
      popsToIgnore--;
      return;
    }
    if (inArena) {
      inArena = false;
      callGame('horde_page_back');
    }
  });

  document.addEventListener('visibilitychange', () => callGame('horde_page_visibility', document.hidden ? 1 : 0));
  // No long-press menu and no pinch zoom (Safari's gesture events) over the game.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());

  // --- The tap: sound, full screen, landscape ------------------------------------------------
  function startPlaying() {
    if (started || firstFrameAt === null || faultText !== null) return;
    started = true;
    // Inside the gesture, before anything waits: resume is only allowed here.
    for (const context of audioContexts) if (context.state !== 'running') context.resume().catch(() => {});
    if (coarse.matches) enterFullscreen();
    start.hidden = true;
    canvas.focus({ preventScroll: true });
  }
  function enterFullscreen() {
    const root = document.documentElement;
    const lock = () => {
      const orientation = screen.orientation;
      if (orientation && typeof orientation.lock === 'function') orientation.lock('landscape').catch(() => {});
    };
    // Refused (an iPhone, an embedded view): the game's own "turn your device" screen stands in.
    if (!document.fullscreenElement && typeof root.requestFullscreen === 'function')
      root.requestFullscreen({ navigationUI: 'hide' }).then(lock, () => {});
    else lock();
  }
  start.addEventListener('click', startPlaying);
  addEventListener('keydown', (e) => {
    if (!started && (e.key === 'Enter' || e.key === ' ')) startPlaying();
  });

  // --- Faults ---------------------------------------------------------------------------------
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    fault('The graphics stopped',
      'The browser took the game’s graphics away (it may have run short of memory, or its graphics reset). ' +
      'Reload to play again.');
  });
  addEventListener('error', (e) => {
    if (firstFrameAt === null) fault('Horde could not start', describe(e.error || e.message));
  });
  addEventListener('unhandledrejection', (e) => {
    if (firstFrameAt === null) fault('Horde could not start', describe(e.reason));
  });
  function describe(what) {
    const text = String((what && what.message) || what || 'an unknown error');
    if (/NetworkError|Failed to fetch|network/i.test(text))
      return `The game’s files could not be downloaded (${text}). Check the connection and reload.`;
    return text;
  }

  // --- Offline and install --------------------------------------------------------------------
  let workerRegistered = false;
  function registerServiceWorker() {
    // A service worker needs a secure context: http://127.0.0.1 or https, not a phone opening
    // the machine's address over plain http, where the game plays without it.
    if (workerRegistered || !('serviceWorker' in navigator) || !isSecureContext) return;
    workerRegistered = true;
    const hadController = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (hadController) document.getElementById('update').hidden = false;
    });
    // Registering again also checks for a new build, now rather than at the browser's leisure.
    navigator.serviceWorker
      .register('sw.js')
      .then((registration) => registration.update())
      .catch((e) => console.warn(`offline copy not installed or not updated: ${e.message}`));
  }

  // --- The test hook --------------------------------------------------------------------------
  if (testMode) {
    const fromGame = (key) => () => (testSnapshot ? testSnapshot[key] : undefined);
    const hook = {};
    for (const key of ['frame', 'time', 'timeScale', 'scene', 'arena', 'level', 'gameOver', 'pausePanel',
      'portraitNotice', 'player', 'enemies', 'spawned', 'nav', 'controls', 'texts', 'errors', 'warnings',
      'renderScale', 'best'])
      Object.defineProperty(hook, key, { get: fromGame(key), enumerable: true });
    const page = {
      started: () => started,
      firstFrameMs: () => firstFrameAt,
      fault: () => faultText,
      audio: () => ({ contexts: audioContexts.map((c) => c.state), soundsStarted }),
      inArena: () => inArena,
      hidden: () => document.hidden,
      pixelRatio: () => window.devicePixelRatio,
      canvas: () => ({ width: canvas.width, height: canvas.height }),
    };
    for (const [key, get] of Object.entries(page)) Object.defineProperty(hook, key, { get, enumerable: true });
    Object.defineProperty(window, 'hordeTest', { value: Object.freeze(hook), enumerable: false, writable: false });
  }

  // --- Loading the game -------------------------------------------------------------------------
  function hasWebGL2() {
    try {
      const probeCanvas = document.createElement('canvas');
      const gl = probeCanvas.getContext('webgl2');
      if (!gl) return false;
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return true;
    } catch {
      return false;
    }
  }
  if (!hasWebGL2()) {
    fault('Horde needs WebGL 2',
      'This browser does not offer WebGL 2, or has it switched off (hardware acceleration off, or a blocked ' +
      'graphics driver). Try a current Chrome, Firefox or Safari with hardware acceleration on, then reload.');
    return;
  }

  setProgress(null);
  const Module = {
    canvas,
    // Only the tests choose a scene or a seed from the address, and the drawing benchmark
    // (bench/browser/draw-bench.mjs) its seconds.
    arguments: testMode ? testArguments() : benchArguments(),
    print: (text) => console.log(text),
    // The game's log: "[error] …" lines are errors, "[warning] …" warnings, the rest notes.
    printErr(text) {
      if (text.startsWith('[error]')) console.error(text);
      else if (text.startsWith('[warning]')) console.warn(text);
      else console.log(text);
    },
    setStatus(text) {
      if (!text || firstFrameAt !== null) return;
      const bytes = /^Downloading data\.\.\. \((\d+)\/(\d+)\)/.exec(text);
      if (bytes) {
        const [done, total] = [Number(bytes[1]), Number(bytes[2])];
        setProgress(total > 0 ? done / total : null);
        status.textContent = `Downloading ${megabytes(done)} of ${megabytes(total)} MB…`;
      } else {
        status.textContent = 'Starting…';
      }
    },
    monitorRunDependencies(left) {
      if (left === 0 && firstFrameAt === null && faultText === null) {
        setProgress(1);
        status.textContent = 'Starting…';
      }
    },
    onRuntimeInitialized() {
      runtimeReady = true;
      if (document.hidden) callGame('horde_page_visibility', 1);
    },
    onAbort(what) {
      fault('Horde stopped', `The game stopped on an error: ${describe(what)}. Reload to start again.`);
    },
  };
  window.Module = Module;

  // `?bench=SECONDS`: the game's drawing benchmark in place of the menu; it prints its figure as
  // one JSON line on the console.
  function benchArguments() {
    const seconds = params.get('bench');
    return seconds && /^\d{1,4}(\.\d{1,3})?$/.test(seconds) ? ['--draw-bench', seconds] : [];
  }

  function testArguments() {
    const out = [];
    const scene = params.get('scene');
    if (scene && /^[A-Za-z0-9_-]{1,64}$/.test(scene)) out.push('--scene', scene);
    const seed = params.get('seed');
    if (seed && /^[0-9]{1,20}$/.test(seed)) out.push('--seed', seed);
    return out;
  }

  const script = document.createElement('script');
  script.src = 'horde.js';
  script.async = true;
  script.addEventListener('error', () =>
    fault('Horde could not start', describe('NetworkError: horde.js could not be downloaded')));
  document.body.appendChild(script);
})();
