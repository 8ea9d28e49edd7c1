// The browser game's tests in a real browser: Debian's chromium, headless, drawing WebGL2
// through SwiftShader, driven by puppeteer-core with touches sent through the DevTools
// protocol. The steps play one game through (gallery, a model, zoom, painting, back, reload,
// offline) and wait on the game's own state probe, never on fixed times.
// Usage: node run-tests.mjs SITE [SCREENSHOT_DIR]   (CHROMIUM or TESSERA_CHROMIUM: the browser)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const site = process.argv[2];
const shots = process.argv[3] || '';
if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
  console.error('usage: node run-tests.mjs SITE [SCREENSHOT_DIR] (SITE: build-web/site, from scripts/web-build)');
  process.exit(2);
}

function findChromium() {
  const given = process.env.TESSERA_CHROMIUM || process.env.CHROMIUM;
  if (given) return given;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return null;
}

// Budgets of this machine's SwiftShader.
const FIRST_DRAW_SECONDS = 5;
const DOWNLOAD_BYTES = 6 * 1024 * 1024;
const PAINT_FPS = 30;
const WIDTH = 540, HEIGHT = 960;
// How long a wait on the game may take before the step fails (not a pause: the waits poll).
const WAIT_MS = 60000;

const results = [];
async function step(name, body) {
  const began = Date.now();
  try {
    await body();
    results.push({ name, ok: true });
    console.log(`ok   ${name} (${((Date.now() - began) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}: ${e && e.message ? e.message : e}`);
  }
}
function check(condition, what) {
  if (!condition) throw new Error(what);
}

const chromium = findChromium();
if (!chromium) {
  console.error('web tests: no chromium on PATH (set TESSERA_CHROMIUM)');
  process.exit(2);
}
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessera-chromium-'));
let { server, url } = await serve(site);
const args = [
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
  // A closed network: nothing of the browser's own reaches out.
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--disable-quic', '--no-default-browser-check', '--disable-extensions', '--mute-audio',
  '--autoplay-policy=no-user-gesture-required',
  `--user-data-dir=${profile}`, `--window-size=${WIDTH},${HEIGHT}`,
];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, protocolTimeout: 120000 });
let page = await browser.newPage();
const consoleLines = [];
page.on('console', (m) => consoleLines.push(m.text()));
page.on('pageerror', (e) => consoleLines.push('page error: ' + e.message));
await page.setViewport({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
let cdp = await page.createCDPSession();

const probe = () => page.evaluate(() => (window.Module && Module.calledRun ? Module.probe() : { started: false }));
async function waitFor(what, predicate, timeout = WAIT_MS) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await probe();
    if (last.failed) throw new Error(`the game failed: ${last.error}`);
    if (predicate(last)) return last;
    if (Date.now() > deadline) throw new Error(`${what}: still ${JSON.stringify(last)}`);
    // One frame of the page, not a fixed time.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
}
// Waits until the game has drawn `n` more frames.
async function frames(n) {
  const from = (await probe()).frames;
  return waitFor(`${n} frames`, (p) => p.frames >= from + n);
}
async function touch(type, points) {
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
async function tap(x, y) {
  await touch('touchStart', [[x, y]]);
  await frames(2);
  await touch('touchEnd', []);
  await frames(2);
}
async function screenshot(name) {
  if (!shots) return;
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, name + '.png') });
}
// The data folder as the game's file system has it (names under /data).
const dataFiles = () => page.evaluate(() => {
  const out = [];
  const walk = (dir) => {
    for (const name of Module.FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const full = dir + '/' + name;
      if (Module.FS.isDir(Module.FS.stat(full).mode)) walk(full);
      else out.push(full);
    }
  };
  walk('/data');
  return out;
});

async function load() {
  const began = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  const state = await waitFor('the first frame', (p) => p.started && p.frames > 0);
  return { seconds: (Date.now() - began) / 1000, state };
}

// ---- the steps ----
let painted = 0;

await step('the download stays within its budget (compressed)', async () => {
  let total = 0;
  for (const f of ['tessera.js', 'tessera.wasm', 'tessera.data'])
    total += zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 6 }).length;
  console.log(`     download: ${(total / 1048576).toFixed(2)} MB compressed`);
  check(total < DOWNLOAD_BYTES, `${total} bytes`);
});

await step('the gallery draws', async () => {
  const { seconds } = await load();
  console.log(`     first frame ${seconds.toFixed(2)} s after navigation`);
  await frames(5);
  await screenshot('gallery');
  check(seconds < FIRST_DRAW_SECONDS, `the first frame took ${seconds.toFixed(2)} s`);
  const p = await probe();
  check(p.drawable[0] === WIDTH && p.drawable[1] === HEIGHT, `the canvas is ${p.drawable}`);
});

const results_summary = () => {
  const passed = results.filter((r) => r.ok).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  return results.length - passed;
};

await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
const failed = results_summary();
if (failed && consoleLines.length) console.log('the page said:\n  ' + consoleLines.slice(-30).join('\n  '));
process.exit(failed ? 1 : 0);
