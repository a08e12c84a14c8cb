// Assembles the static site of the web build.
//   node web/make-site.mjs --build DIR --out DIR [--icon-renderer PATH] [--recast DIR]
//     --build DIR          the web build's CMake folder (build-web/game): the game's emscripten
//                          output horde.js, horde.wasm and horde.data is taken from DIR/app
//     --out DIR            the site to write (build-web/site); replaced whole, so a server running
//                          on it never sees half a build
//     --icon-renderer PATH the game's icon renderer, `horde-icon SIZE FILE`: a .js file is run
//                          with node, anything else as a program; by default the native build's
//                          (build/app/horde-icon beside this folder)
//     --recast DIR         the navigation module's files (default: web/node_modules/@recast-navigation/wasm/dist)
// The site: the page (web/site: index.html, page.js, page.css, manifest.webmanifest, sw.js), the
// game's three files, the navigation module's two, the icons drawn by horde-icon, and files.json,
// the list the service worker caches: each file's path, size and SHA-256, and the build's hash,
// which is also written into sw.js so a new build is noticed. It prints the download's size.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, promises as fs } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const usage = 'usage: node web/make-site.mjs --build DIR --out DIR [--icon-renderer PATH] [--recast DIR]';

export const PAGE_FILES = ['index.html', 'page.js', 'page.css', 'manifest.webmanifest', 'sw.js'];
export const GAME_FILES = ['horde.js', 'horde.wasm', 'horde.data'];
export const RECAST_FILES = ['recast-navigation.wasm.js', 'recast-navigation.wasm.wasm'];
// Favicon, Apple's home-screen icon, and the manifest's two.
export const ICON_SIZES = [32, 180, 192, 512];
export const DOWNLOAD_BUDGET_BYTES = 3 * 1024 * 1024; // compressed, the whole site

class UsageError extends Error {}

function parseArguments(argv) {
  const options = { build: null, out: null, iconRenderer: null, recast: path.join(here, 'node_modules/@recast-navigation/wasm/dist') };
  const names = { '--build': 'build', '--out': 'out', '--icon-renderer': 'iconRenderer', '--recast': 'recast' };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '-h' || argv[i] === '--help') return null;
    const key = names[argv[i]];
    if (!key) throw new UsageError(`unknown argument '${argv[i]}'`);
    if (i + 1 >= argv.length || argv[i + 1] === '') throw new UsageError(`${argv[i]} needs a value`);
    options[key] = argv[++i];
  }
  if (!options.build) throw new UsageError('--build DIR is needed');
  if (!options.out) throw new UsageError('--out DIR is needed');
  return options;
}

async function requireFile(file, what) {
  try {
    if ((await fs.stat(file)).isFile()) return;
  } catch {}
  throw new Error(`${what}: '${file}' is missing`);
}

// Code that builds functions from strings: the page's policy (no 'unsafe-eval') refuses it.
function dynamicCode(source) {
  const found = /(^|[^\w.$])(eval\s*\(|new\s+Function\s*\()/.exec(source);
  return found ? source.slice(Math.max(0, found.index - 40), found.index + 60).replace(/\s+/g, ' ') : null;
}

function renderIcons(renderer, folder) {
  const [command, prefix] = renderer.endsWith('.js') ? [process.execPath, [renderer]] : [renderer, []];
  for (const size of ICON_SIZES) {
    const file = path.join(folder, `icon-${size}.png`);
    try {
      execFileSync(command, [...prefix, String(size), file], { stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (error) {
      const said = error.stderr ? String(error.stderr).trim() : error.message;
      throw new Error(`the icon renderer '${renderer}' failed for ${size}: ${said}`);
    }
  }
}

// Writes the service worker's list of an assembled site (files.json: every file but the list and
// the worker, which name the build themselves) and the worker with the build's hash in it.
export async function writeBuildList(site) {
  const listed = [];
  const walk = async (folder) => {
    for (const entry of (await fs.readdir(path.join(site, folder), { withFileTypes: true })).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const name = folder ? `${folder}/${entry.name}` : entry.name;
      if (entry.isDirectory()) await walk(name);
      else if (name !== 'files.json' && name !== 'sw.js') listed.push(name);
    }
  };
  await walk('');
  const files = [];
  for (const f of listed) {
    const file = path.join(site, f);
    files.push({ path: f, bytes: (await fs.stat(file)).size, sha256: await sha256(file) });
  }
  const build = createHash('sha256')
    .update(files.map((f) => `${f.path} ${f.sha256}\n`).join(''))
    .digest('hex')
    .slice(0, 16);
  await fs.writeFile(path.join(site, 'files.json'), JSON.stringify({ build, files }, null, 1) + '\n');
  const worker = await fs.readFile(path.join(here, 'site', 'sw.js'), 'utf8');
  if (!worker.includes("'@BUILD@'")) throw new Error("web/site/sw.js: no '@BUILD@' to write the build into");
  await fs.writeFile(path.join(site, 'sw.js'), worker.replace("'@BUILD@'", `'${build}'`));
  return { build, listed };
}

async function sha256(file) {
  return createHash('sha256').update(await fs.readFile(file)).digest('hex');
}

export async function makeSite(options) {
  const gameDir = path.join(options.build, 'app');
  for (const f of GAME_FILES) await requireFile(path.join(gameDir, f), 'the game (scripts/web builds it)');
  for (const f of RECAST_FILES) await requireFile(path.join(options.recast, f), 'the navigation module (npm ci --prefix web)');
  for (const f of PAGE_FILES) await requireFile(path.join(here, 'site', f), 'the page');
  const renderer = options.iconRenderer ?? path.join(here, '..', 'build', 'app', 'horde-icon');
  await requireFile(renderer, options.iconRenderer ? '--icon-renderer' : 'the icon renderer (HORDE_TARGETS=horde-icon scripts/build)');

  const gameScript = await fs.readFile(path.join(gameDir, 'horde.js'), 'utf8');
  const dynamic = dynamicCode(gameScript);
  if (dynamic)
    throw new Error(`horde.js builds code from strings, which the page's policy refuses (link with -sDYNAMIC_EXECUTION=0): …${dynamic}…`);

  // Built beside the old site and swapped in whole.
  const out = path.resolve(options.out);
  const staging = `${out}.new`;
  await fs.rm(staging, { recursive: true, force: true });
  await fs.mkdir(path.join(staging, 'icons'), { recursive: true });
  for (const f of PAGE_FILES) if (f !== 'sw.js') await fs.copyFile(path.join(here, 'site', f), path.join(staging, f));
  for (const f of GAME_FILES) await fs.copyFile(path.join(gameDir, f), path.join(staging, f));
  for (const f of RECAST_FILES) await fs.copyFile(path.join(options.recast, f), path.join(staging, f));
  renderIcons(path.resolve(renderer), path.join(staging, 'icons'));

  const manifest = JSON.parse(await fs.readFile(path.join(staging, 'manifest.webmanifest'), 'utf8'));
  for (const icon of manifest.icons) await requireFile(path.join(staging, icon.src), 'an icon the manifest names');

  const { build, listed } = await writeBuildList(staging);

  const old = `${out}.old`;
  await fs.rm(old, { recursive: true, force: true });
  if (existsSync(out)) await fs.rename(out, old);
  await fs.rename(staging, out);
  await fs.rm(old, { recursive: true, force: true });

  let bytes = 0;
  let gzipped = 0;
  for (const f of [...listed, 'files.json', 'sw.js']) {
    const body = await fs.readFile(path.join(out, f));
    bytes += body.length;
    gzipped += /\.png$/.test(f) ? body.length : gzipSync(body, { level: 6 }).length;
  }
  return { build, files: listed.length + 2, bytes, gzipped };
}

async function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`make-site: ${error.message}\n${usage}`);
    process.exit(2);
  }
  if (!options) {
    console.log(usage);
    return;
  }
  try {
    const site = await makeSite(options);
    const mb = (n) => (n / (1024 * 1024)).toFixed(2);
    console.log(`make-site: ${options.out}: build ${site.build}, ${site.files} files, ${mb(site.bytes)} MB, ` +
      `${mb(site.gzipped)} MB to download compressed`);
    if (site.gzipped > DOWNLOAD_BUDGET_BYTES)
      console.warn(`make-site: warning: the download is over its ${mb(DOWNLOAD_BUDGET_BYTES)} MB budget`);
  } catch (error) {
    console.error(`make-site: ${error.message}`);
    process.exit(1);
  }
}

if (process.argv[1] && import.meta.url === `file://${path.resolve(process.argv[1])}`) main();
