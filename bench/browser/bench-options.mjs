// What the browser benchmarks share: the repository's root, puppeteer-core from web/'s packages,
// the browser they launch, and `--name value` options over defaults, with the checks every benchmark makes (--rounds, a
// built --site).
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const puppeteer = createRequire(join(root, 'web', 'package.json'))('puppeteer-core');

// Headless Chromium as the benchmarks run it: software WebGL 2 (ANGLE on SwiftShader), nothing
// fetched in the background, in the caller's profile folder.
export function launchChromium(userDataDir, extraArgs = []) {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir,
    args: [
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
      '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      ...extraArgs,
    ],
  });
}

// Reads process.argv into a copy of `defaults` (which must hold `rounds` and `site`); `usage`
// prints a message in the program's name and exits 2.
export function readOptions(program, defaults) {
  const usage = (message) => {
    console.error(`${program}: ${message}`);
    process.exit(2);
  };
  const options = { ...defaults };
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; i += 2) {
    const name = args[i].replace(/^--/, '');
    if (!args[i].startsWith('--') || !(name in options) || args[i + 1] === undefined)
      usage(`unknown argument or missing value: ${args[i]}`);
    options[name] = args[i + 1];
  }
  if (!/^[1-9]\d?$/.test(options.rounds)) usage('--rounds: a whole number from 1 to 99');
  if (!existsSync(join(options.site, 'files.json'))) usage(`'${options.site}' holds no built site: run scripts/web first`);
  return { options, usage };
}
