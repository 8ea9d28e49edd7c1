// A small static server for the browser build's page (build-web/site): the right types for
// wasm and the manifest, gzip where the browser takes it, and no caching by the browser itself
// (the service worker keeps the offline copy). `node serve.mjs SITE [HOST] [PORT]` prints the
// address; port 0 (the default) takes a free one.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
};

export function serve(root, { host = '127.0.0.1', port = 0 } = {}) {
  const base = fs.realpathSync(root);
  const gzipped = new Map();
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.resolve(base, '.' + name);
    // Nothing outside the site folder, however the address is spelt.
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, stat) => {
      if (err || !stat.isFile() || (req.method !== 'GET' && req.method !== 'HEAD')) {
        res.writeHead(err ? 404 : 405).end();
        return;
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
      };
      const wantsGzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
      if (!wantsGzip || path.extname(file) === '.png') {
        res.writeHead(200, { ...headers, 'Content-Length': stat.size });
        if (req.method === 'HEAD') res.end();
        else fs.createReadStream(file).pipe(res);
        return;
      }
      const key = file + ':' + stat.mtimeMs + ':' + stat.size;
      let body = gzipped.get(key);
      if (!body) {
        body = zlib.gzipSync(fs.readFileSync(file), { level: 6 });
        gzipped.set(key, body);
      }
      res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': body.length, Vary: 'Accept-Encoding' });
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const { port: chosen } = server.address();
      resolve({ server, url: `http://${host.includes(':') ? `[${host}]` : host}:${chosen}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [site, host = '127.0.0.1', port = '0'] = process.argv.slice(2);
  if (!site) {
    console.error('usage: node serve.mjs SITE [HOST] [PORT]');
    process.exit(2);
  }
  const { url } = await serve(site, { host, port: Number(port) });
  console.log(`tessera: the game is at ${url} (Ctrl+C stops)`);
}
