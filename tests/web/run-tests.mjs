// The browser game's tests in a real browser: Debian's chromium, headless, drawing WebGL2
// through SwiftShader, driven by puppeteer-core with touches sent through the DevTools
// protocol. The steps play one game through (gallery, a model, zoom, painting, back, reload,
// offline) and wait on the game's own state probe, never on fixed times.
// Usage: node run-tests.mjs [--budgets] SITE [SCREENSHOT_DIR]
//   (TESSERA_CHROMIUM or CHROMIUM: the browser, else chromium on PATH)
// The timing budgets (the first draw, the frame rate while painting) are printed; --budgets (the
// browser's benchmark) fails when they are missed. The suite itself does not time anything: on
// a busy machine SwiftShader is slow.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const enforceBudgets = process.argv.includes('--budgets');
const [site, shots = ''] = process.argv.slice(2).filter((a) => a !== '--budgets');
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
const missedBudgets = [];
function budget(condition, what) {
  if (condition) return;
  if (enforceBudgets) throw new Error(`budget missed: ${what}`);
  missedBudgets.push(what);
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
let thumbnails = [];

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
  budget(seconds < FIRST_DRAW_SECONDS, `the first frame took ${seconds.toFixed(2)} s (budget ${FIRST_DRAW_SECONDS} s)`);
  const p = await probe();
  check(p.drawable[0] === WIDTH && p.drawable[1] === HEIGHT, `the canvas is ${p.drawable}`);
});

const audioState = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));

await step('a tap is counted once, opens a model and starts the sound', async () => {
  const before = await probe();
  // (Headless chromium lets a page play before any touch, so only the after is checked.)
  await tap(90, 310);
  const sound = await audioState();
  check(sound === 'running', `the sound is ${sound} after the first touch`);
  const open = await waitFor('the model on screen', (p) => p.playing);
  check(open.presses === before.presses + 1, `one tap made ${open.presses - before.presses} presses`);
  await frames(10);
  await screenshot('tutorial');
  // A first start offers the tutorial: skipped here.
  await tap(270, 603);
  await frames(30);
  await screenshot('model');
});

await step('a pinch zooms', async () => {
  const before = (await probe()).zoom;
  const cx = WIDTH / 2, cy = HEIGHT / 2;
  await touch('touchStart', [[cx - 60, cy], [cx + 60, cy]]);
  await frames(2);
  for (let i = 1; i <= 10; ++i) {
    await touch('touchMove', [[cx - 60 - 12 * i, cy], [cx + 60 + 12 * i, cy]]);
    await frames(1);
  }
  await touch('touchEnd', []);
  const after = await waitFor('a closer view', (p) => p.zoom < before * 0.9, 10000);
  console.log(`     zoom ${before.toFixed(2)} -> ${after.zoom.toFixed(2)}`);
  await screenshot('zoomed');
});

await step('a hold and a drag paint cubes', async () => {
  const before = await probe();
  // On a cube with the chosen number (1, the first colour), then along that row of them.
  const path = [[290, 605], [270, 604], [250, 603], [230, 602], [210, 600], [190, 598], [170, 596], [150, 594],
    [130, 592], [110, 590], [90, 588]];
  await touch('touchStart', [path[0]]);
  await waitFor('the first cube painted under the held finger', (p) => p.painted > before.painted, 10000);
  const began = Date.now(), firstFrame = (await probe()).frames;
  for (const point of path.slice(1)) {
    await touch('touchMove', [point]);
    await frames(3);
  }
  const p = await probe();
  const fps = (p.frames - firstFrame) / ((Date.now() - began) / 1000);
  await touch('touchEnd', []);
  await frames(5);
  painted = (await probe()).painted;
  console.log(`     ${painted} cubes painted; ${fps.toFixed(1)} frames a second while painting`);
  await screenshot('painted');
  check(painted >= 2, `only ${painted} cubes painted`);
  budget(fps >= PAINT_FPS, `${fps.toFixed(1)} frames a second while painting (budget ${PAINT_FPS})`);
});

await step('back to the gallery shows the thumbnail', async () => {
  await tap(54, 54);  // the back arrow
  await waitFor('the gallery', (p) => !p.playing);
  const saved = await waitFor('the progress stored', (p) => !p.syncing && p.syncs > 0);
  check(saved.syncs > 0, 'nothing was written to the storage');
  const files = await dataFiles();
  thumbnails = files.filter((f) => f.endsWith('.png'));
  check(thumbnails.length > 0, `no thumbnail among ${files.join(', ')}`);
  await frames(20);
  await screenshot('gallery-after');
});

await step('a reload finds the progress', async () => {
  await load();
  const files = await dataFiles();
  for (const t of thumbnails) check(files.includes(t), `${t} is gone after the reload`);
  await tap(90, 310);
  const open = await waitFor('the model on screen', (p) => p.playing);
  await frames(10);
  check(open.painted === painted, `${open.painted} cubes painted after the reload, ${painted} before`);
  await tap(54, 54);
  await waitFor('the gallery', (p) => !p.playing && !p.syncing);
});

// A small .vox: a tower of two colours (the public chunk format: MAIN holding SIZE, XYZI, RGBA).
function voxBytes() {
  const u32 = (v) => [v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255];
  const chunk = (id, content) => [...Buffer.from(id), ...u32(content.length), ...u32(0), ...content];
  const voxels = [];
  for (let x = 0; x < 4; ++x)
    for (let y = 0; y < 4; ++y)
      for (let z = 0; z < 8; ++z) voxels.push(x, y, z, z < 4 ? 1 : 2);
  const palette = new Array(256).fill(0xff808080);
  palette[0] = 0xff2040e0;  // red, as 0xAABBGGRR
  palette[1] = 0xffe0b040;  // blue
  const children = [...chunk('SIZE', [...u32(4), ...u32(4), ...u32(8)]),
    ...chunk('XYZI', [...u32(voxels.length / 4), ...voxels]), ...chunk('RGBA', palette.flatMap(u32))];
  return Buffer.from([...Buffer.from('VOX '), ...u32(150), ...Buffer.from('MAIN'), ...u32(0), ...u32(children.length),
    ...children]);
}
const MAKE_BUTTON = [270, 827];  // the sheet's Make, under the choices
const State = { Closed: 0, Previewing: 2, Choosing: 3, Failed: 5, Done: 6 };
let madeModels = [];

// The gallery's "+" (top bar, right) asks for the browser's picker; a file set on the page's file
// input is copied into the game's files and opens the import sheet. A mesh is made in the desktop
// game, which the sheet says; a .vox becomes a model in "My models", stored in the data folder.
await step('the + opens the picker; a mesh is for the desktop, a .vox becomes a model', async () => {
  const pickerOpened = () => page.evaluate(() => Module.tesseraPickerOpened || 0);
  const before = await pickerOpened();
  const { myModels: mine } = await probe();
  await tap(278, 45);
  check((await pickerOpened()) > before, 'the + did not open the picker');
  const fixture = path.join(profile, 'little box.obj');
  fs.writeFileSync(fixture, 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n');
  const input = await page.$('#tessera-file');
  check(input, 'the page has no file input');
  await input.uploadFile(fixture);
  const open = await waitFor('the sheet to answer the mesh', (p) => p.importSheet === State.Failed);
  check(open.importStatus === 'Import/notHere', `the sheet says ${open.importStatus}`);
  const copied = await page.evaluate(() => FS.readdir('/imported'));
  check(copied.includes('little box.obj'), `the game's files hold ${copied.join(', ')}`);
  await frames(5);
  await screenshot('import-sheet');

  // Another file on the open sheet: a .vox, previewed and then made.
  const vox = path.join(profile, 'little tower.vox');
  fs.writeFileSync(vox, voxBytes());
  const handed = (await probe()).files;
  await input.uploadFile(vox);
  // (The sheet is still on the mesh's answer for the frame the file is handed over in.)
  await waitFor('the .vox handed over', (p) => p.files > handed);
  await frames(2);
  const choosing = await waitFor('the preview of the .vox', (p) => p.importSheet !== State.Previewing);
  check(choosing.importSheet === State.Choosing, `the sheet says ${choosing.importStatus}`);
  await frames(5);
  await screenshot('import-vox');
  await tap(MAKE_BUTTON[0], MAKE_BUTTON[1]);
  const made = await waitFor('the model made and the gallery built again',
    (p) => p.importSheet === State.Closed && p.myModels.length > mine.length);
  check(made.myModels.length === mine.length + 1, `"My models" holds ${made.myModels.join(', ')}`);
  madeModels = made.myModels;
  await waitFor('the model stored', (p) => !p.syncing);
  const files = await dataFiles();
  const name = made.myModels[made.myModels.length - 1];
  check(files.some((f) => f.includes(name)), `no file of ${name} among ${files.join(', ')}`);
  await frames(10);
  await screenshot('import-made');
});

await step('a model made from a .vox is there after a reload', async () => {
  await load();
  const p = await waitFor('the gallery', (q) => q.myModels.length > 0, 10000);
  check(JSON.stringify(p.myModels) === JSON.stringify(madeModels),
    `"My models" holds ${p.myModels.join(', ')} after the reload, ${madeModels.join(', ')} before`);
  await frames(5);
  await screenshot('import-reloaded');
});

await step('the page works offline after the first load', async () => {
  const controlled = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return !!navigator.serviceWorker.controller;
  });
  check(controlled, 'no service worker controls the page');
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
  await load();
  await frames(5);
  await screenshot('offline');
});

await step('the page follows the pixel ratio and turns with the phone', async () => {
  await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await load();
  await waitFor('a portrait canvas at twice the points', (p) => p.drawable[0] === 720 && p.drawable[1] === 1280, 10000);
  await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await waitFor('the canvas turned', (p) => p.drawable[0] === 1280 && p.drawable[1] === 720, 10000);
  await frames(5);
  await screenshot('landscape');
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
if (missedBudgets.length) console.log('budgets missed (not failures here; --budgets makes them so):\n  ' + missedBudgets.join('\n  '));
if (failed && consoleLines.length) console.log('the page said:\n  ' + consoleLines.slice(-30).join('\n  '));
process.exit(failed ? 1 : 0);
