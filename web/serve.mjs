// The web build's static server: no dependencies beyond node.
//   node web/serve.mjs --root DIR [--host ADDR] [--port N]
// Serves DIR (build-web/site) at http://ADDR:N/ (default 127.0.0.1:8080; --port 0 takes any free
// port) and prints the address to open. Only GET and HEAD, only files below DIR (no dot files,
// no way out through '..' or a link), each with its MIME type (.wasm as application/wasm, so the
// browser compiles it while it downloads), the page's Content-Security-Policy, gzip when the
// browser takes it, and an ETag so a reload revalidates instead of downloading again.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import { isIP } from 'node:net';
import { networkInterfaces } from 'node:os';
import path from 'node:path';
import { gzip } from 'node:zlib';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

export const CONTENT_SECURITY_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};
// Worth compressing: everything but the already compressed images.
const COMPRESSED = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.wasm', '.data', '.svg', '.txt']);

const usage = 'usage: node web/serve.mjs --root DIR [--host ADDR] [--port N]';

// The command line, checked: a bad value is one message and exit status 2.
export function parseArguments(argv) {
  const options = { root: null, host: '127.0.0.1', port: 8080 };
  for (let i = 0; i < argv.length; i++) {
    const flag = argv[i];
    if (flag === '-h' || flag === '--help') return { help: true };
    if (!['--root', '--host', '--port'].includes(flag)) throw new Error(`unknown argument '${flag}'`);
    if (i + 1 >= argv.length) throw new Error(`${flag} needs a value`);
    const value = argv[++i];
    if (flag === '--root') options.root = value;
    if (flag === '--host') {
      if (value !== 'localhost' && isIP(value) === 0) throw new Error(`--host: '${value}' is not an IP address or localhost`);
      options.host = value;
    }
    if (flag === '--port') {
      if (!/^[0-9]{1,5}$/.test(value) || Number(value) > 65535) throw new Error(`--port: '${value}' is not a port from 0 to 65535`);
      options.port = Number(value);
    }
  }
  if (!options.root) throw new Error('--root DIR is needed');
  return options;
}

// The file a request path names below `root` (a real path, links resolved), or null when it
// names nothing servable there.
async function resolveFile(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || decoded.includes('\\')) return null;
  const parts = decoded.split('/').filter((p) => p !== '');
  // No '..' and no hidden files: nothing the site does not mean to publish.
  if (parts.some((p) => p === '..' || p.startsWith('.'))) return null;
  let file = path.join(root, ...parts);
  try {
    let stat = await fs.stat(file);
    if (stat.isDirectory()) {
      file = path.join(file, 'index.html');
      stat = await fs.stat(file);
    }
    if (!stat.isFile()) return null;
    const real = await fs.realpath(file);
    if (real !== root && !real.startsWith(root + path.sep)) return null;
    return { file: real, stat };
  } catch {
    return null;
  }
}

const gzipAsync = promisify(gzip);
// Compressed bodies, kept while the file is unchanged (the site is a few files).
const compressedCache = new Map();
async function compressed(file, stat) {
  const key = `${file}:${stat.size}:${stat.mtimeMs}`;
  let entry = compressedCache.get(file);
  if (!entry || entry.key !== key) {
    entry = { key, body: gzipAsync(await fs.readFile(file), { level: 6 }) };
    compressedCache.set(file, entry);
  }
  return entry.body;
}

function send(response, status, text, extra = {}) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...baseHeaders(), ...extra });
  response.end(text + '\n');
}

function baseHeaders() {
  return {
    'Content-Security-Policy': CONTENT_SECURITY_POLICY,
    'X-Content-Type-Options': 'nosniff',
    'Referrer-Policy': 'no-referrer',
    'Cross-Origin-Resource-Policy': 'same-origin',
  };
}

export function createSiteServer(rootDir) {
  return createServer(async (request, response) => {
    try {
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        send(response, 405, 'method not allowed', { Allow: 'GET, HEAD' });
        return;
      }
      const urlPath = (request.url || '/').split('?')[0].split('#')[0];
      const found = urlPath.startsWith('/') ? await resolveFile(rootDir, urlPath) : null;
      if (!found) {
        send(response, 404, 'not found');
        return;
      }
      const { file, stat } = found;
      const extension = path.extname(file).toLowerCase();
      const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
      const headers = {
        ...baseHeaders(),
        'Content-Type': TYPES[extension] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ETag: etag,
        Vary: 'Accept-Encoding',
      };
      if (request.headers['if-none-match'] === etag) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      const acceptsGzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
      if (acceptsGzip && COMPRESSED.has(extension)) {
        const body = await compressed(file, stat);
        response.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': body.length });
        response.end(request.method === 'HEAD' ? undefined : body);
        return;
      }
      response.writeHead(200, { ...headers, 'Content-Length': stat.size });
      if (request.method === 'HEAD') {
        response.end();
        return;
      }
      createReadStream(file)
        .on('error', () => response.destroy())
        .pipe(response);
    } catch (error) {
      if (!response.headersSent) send(response, 500, 'server error');
      else response.destroy();
      console.error(`serve: ${request.url}: ${error.message}`);
    }
  });
}

// The addresses a phone on the same network could open, for a server on every interface.
function networkAddresses(port) {
  const out = [];
  for (const list of Object.values(networkInterfaces()))
    for (const a of list || [])
      if (!a.internal && a.family === 'IPv4') out.push(`http://${a.address}:${port}/`);
  return out;
}

async function main() {
  let options;
  try {
    options = parseArguments(process.argv.slice(2));
  } catch (error) {
    console.error(`serve: ${error.message}\n${usage}`);
    process.exit(2);
  }
  if (options.help) {
    console.log(usage);
    return;
  }
  let root;
  try {
    root = await fs.realpath(options.root);
    if (!(await fs.stat(root)).isDirectory()) throw new Error('not a folder');
    await fs.access(path.join(root, 'index.html'));
  } catch {
    console.error(`serve: --root: '${options.root}' is not a folder holding index.html (scripts/web builds the site)`);
    process.exit(2);
  }
  const server = createSiteServer(root);
  server.on('error', (error) => {
    const what = error.code === 'EADDRINUSE' ? 'is in use' : error.code === 'EADDRNOTAVAIL' ? 'is not on this machine' : error.message;
    console.error(`serve: ${options.host}:${options.port} ${what}`);
    process.exit(1);
  });
  server.listen(options.port, options.host, () => {
    const { port } = server.address();
    const everywhere = options.host === '0.0.0.0' || options.host === '::';
    const shown = everywhere ? '127.0.0.1' : options.host;
    const host = shown.includes(':') ? `[${shown}]` : shown;
    const local = `http://${host}:${port}/`;
    console.log(`Horde: serving ${options.root} at ${local}`);
    if (everywhere) {
      for (const address of networkAddresses(port)) console.log(`  on the network: ${address}`);
      console.log('  (over plain http from another machine the game plays, but does not install or work offline)');
    }
    console.log('Open it in a browser; Ctrl+C stops the server.');
  });
  // close() alone waits for every keep-alive connection a browser holds open, which can be forever.
  const stop = () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) main();
