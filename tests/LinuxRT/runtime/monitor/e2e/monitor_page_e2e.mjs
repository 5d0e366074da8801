// The page as a user sees it, in a real browser (the system Chromium,
// headless, driven by puppeteer-core), against the monitor's test model:
//
//   node monitor_page_e2e.mjs PROGRAM
//
// The page opens on a scope of the recorded signals, editable blocks come
// first and the others are folded, the filter finds blocks, a signal added
// to a scope shows from the next frames, a single-shot rising trigger and a
// normal falling one capture the window the recording holds around the
// edge, the cursors read the recording's differences, a signal moves to an
// axis of its own, a refused write shows the block's reason, and the tuned
// values downloaded as a -P file reproduce the tuned run's recording.
//
// The model (tests/LinuxRT/runtime/monitor/monitor_model.c) records
// product = gain * T and fan.3 in monitor_rec.csv and sat = product limited
// to [lower, upper] in monitor_sat.csv; its periods are paced to 200 µs.
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import path from 'node:path';

import { check, freshDir, launchBrowser, runTest, start as startProgram, writeParam } from './e2e_support.mjs';

const [program] = process.argv.slice(2);
const env = { ...process.env, MONITOR_MODEL_PACE_US: '200' };
let browser = null;

function start(args, dir) {
  return startProgram(program, args, dir, env);
}

// Rows of a recording: [time, u1, u2, ...], row k for period k.
function recording(file) {
  return fs.readFileSync(file, 'utf8').trim().split('\n').slice(1).map((l) => l.split(',').map(Number));
}

function scopeRows(csv) {
  return csv.trim().split('\n').slice(1).map((l) => l.split(',').map(Number));
}

// The first period whose value in `column` crosses `level` the given way,
// found in the recording itself.
function edgeInRecording(rows, column, level, rising) {
  for (let k = 1; k < rows.length; ++k) {
    const a = rows[k - 1][column], b = rows[k][column];
    if (rising ? a < level && b >= level : a > level && b <= level) return k;
  }
  return -1;
}

// The periods a window of `window` seconds with `pre` of it before the edge
// at period k holds, from the recording's times.
function windowAround(rows, k, window, pre) {
  const from = rows.findIndex((r) => r[0] >= rows[k][0] - pre * window);
  let to = k;
  while (to + 1 < rows.length && rows[to + 1][0] <= rows[k][0] + (window - pre * window)) ++to;
  return [from, to];
}

function fromPeriod(answer) {
  const m = /^in effect: \S+ from period (\d+)$/.exec(answer);
  check(m, `the write was not taken: ${answer}`);
  return Number(m[1]);
}

async function setTrigger(page, t) {
  await page.evaluate((trigger) => window.orvelMonitor.page.scopes[0].setTrigger(trigger), t);
}

async function waitForCapture(page, triggerPeriodAbove) {
  await page.waitForFunction((p) => {
    const c = window.orvelMonitor.page.scopes[0].capture;
    return c !== null && c.triggerPeriod > p;
  }, { timeout: 60000 }, triggerPeriodAbove);
  return page.evaluate(() => {
    const s = window.orvelMonitor.page.scopes[0];
    return { triggerPeriod: s.capture.triggerPeriod, armed: s.armed, csv: s.csv() };
  });
}

async function main() {
  check(program, 'usage: node monitor_page_e2e.mjs PROGRAM');
  browser = await launchBrowser();

  const dir = freshDir('tuned');
  const child = await start(['-m', '0'], dir);
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  check((await page.goto(child.url)).status() === 200, 'the page is not served');

  // ---- a scope of the recorded signals at load, on a live curve ----
  await page.waitForFunction(() => window.orvelMonitor && window.orvelMonitor.page.scopes.length >= 1, { timeout: 60000 });
  check(await page.evaluate(() => window.orvelMonitor.page.scopes.length) === 1, "more than one scope at load");
  const model = await page.evaluate(() => window.orvelMonitor.page.model);
  const shown = await page.evaluate(() => window.orvelMonitor.page.scopes[0].signals.map((s) => window.orvelMonitor.page.model.signals[s]));
  check(JSON.stringify(shown) === JSON.stringify(['product', 'fan.3', 'sat']), `the first scope shows ${shown}`);
  await page.waitForFunction(() => {
    const s = window.orvelMonitor.page.scopes[0];
    return s.t.length > 100 && s.values.every((v) => Number.isFinite(v[v.length - 1]));
  }, { timeout: 60000 });
  console.log('the page opened on a scope of product, fan.3 and sat');

  // ---- editable blocks first, the others folded, the filter ----
  const layout = await page.evaluate(() => ({
    open: [...document.querySelectorAll('#blocks > .block')].map((b) => b.dataset.block),
    folded: [...document.querySelectorAll('#other-blocks > .block')].map((b) => b.dataset.block),
    foldedOpen: document.getElementById('other-blocks').open,
  }));
  const editable = model.blocks.filter((b) => b.params.some((p) => p.writable)).map((b) => b.name);
  check(JSON.stringify(layout.open) === JSON.stringify(editable), `blocks shown first: ${layout.open}, editable: ${editable}`);
  check(JSON.stringify(layout.folded) === JSON.stringify(model.blocks.map((b) => b.name).filter((n) => !editable.includes(n))),
    `folded: ${layout.folded}`);
  check(!layout.foldedOpen, 'the blocks with nothing to edit are not folded');
  await page.type('#block-filter', 'sat');
  const found = await page.evaluate(() => [...document.querySelectorAll('#blocks .block')]
    .filter((b) => b.style.display !== 'none').map((b) => b.dataset.block));
  check(JSON.stringify(found) === JSON.stringify(['sat', 'rec_sat']), `the filter "sat" shows ${found}`);
  await page.$eval('#block-filter', (el) => { el.value = ''; el.dispatchEvent(new Event('input')); });

  // ---- a signal added to a scope shows from the next frames ----
  // The page asks, the server hands the list to the loop, the loop samples
  // it from its next period: the signal arrives a few 20 ms rounds later,
  // far sooner than the scope's window of 1 s, and the rows shown stay.
  const before = await page.evaluate(() => {
    const s = window.orvelMonitor.page.scopes[0];
    return { frames: window.orvelMonitor.page.frames, rows: s.t.length, t: s.t[s.t.length - 1] };
  });
  await page.click('.scope input[data-signal="clock"]');
  await page.waitForFunction(() => {
    const s = window.orvelMonitor.page.scopes[0];
    const v = s.values[s.signals.indexOf(1)];
    return v && v.length > 0 && Number.isFinite(v[v.length - 1]);
  }, { timeout: 60000 });
  const after = await page.evaluate(() => {
    const s = window.orvelMonitor.page.scopes[0];
    const v = s.values[s.signals.indexOf(1)];
    return { frames: window.orvelMonitor.page.frames, rows: s.t.length, t: s.t[v.findIndex((x) => Number.isFinite(x))] };
  });
  console.log(`clock shows ${after.frames - before.frames} frames and ${(after.t - before.t).toFixed(4)} s of model time after it was added`);
  check(after.t - before.t < 0.25, `clock showed ${after.t - before.t} s of model time after it was added`);
  check(after.rows >= before.rows, 'adding a signal threw away the rows shown');
  await page.click('.scope input[data-signal="clock"]');  // off again

  // ---- single-shot trigger, rising on product ----
  await page.$eval('.scope .window', (el) => { el.value = '0.2'; el.dispatchEvent(new Event('change')); });
  const now = await page.evaluate(() => window.orvelMonitor.page.status.t);
  const level = Math.ceil((now + 0.6) * 2.5);  // product = 2.5 T reaches it in 0.6 s at least
  await setTrigger(page, { mode: 'single', source: 2, edge: 'rising', level, pre: 0.25 });
  const rising = await waitForCapture(page, -1);
  check(!rising.armed, 'a single shot re-armed after its capture');
  console.log(`rising through ${level}: captured at period ${rising.triggerPeriod}`);

  // ---- cursors on the capture ----
  const k = rising.triggerPeriod;
  const ts = scopeRows(rising.csv);
  const tAt = (p) => ts.find((r) => r[0] === p)[1];
  await page.$eval('.scope .cursor-1', (el, t) => { el.value = String(t); el.dispatchEvent(new Event('change')); }, tAt(k - 100));
  await page.$eval('.scope .cursor-2', (el, t) => { el.value = String(t); el.dispatchEvent(new Event('change')); }, tAt(k + 200));
  const readout = await page.evaluate(() => window.orvelMonitor.page.scopes[0].readout());
  const table = await page.$$eval('.scope .cursor-readout tr', (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)));
  await page.click('.scope .u-over', { offset: { x: 5, y: 5 } });
  const clicked = await page.evaluate(() => window.orvelMonitor.page.scopes[0].cursors[0]);
  check(clicked !== null && clicked < tAt(k - 100), `a click near the left edge put cursor 1 at ${clicked}`);

  // ---- an axis of its own for sat ----
  await page.select('.scope select.axis[data-signal="sat"]', '2');
  const axes = await page.evaluate(() => {
    const s = window.orvelMonitor.page.scopes[0];
    const j = s.signals.indexOf(window.orvelMonitor.page.model.signals.indexOf('sat'));
    return { scale: s.plot.series[j + 1].scale, others: s.plot.series.slice(1).filter((_, i) => i !== j).map((x) => x.scale),
      axes: s.plot.axes.map((a) => a.scale) };
  });
  check(axes.scale === 'y2' && axes.others.every((x) => x === 'y1'), `sat on ${axes.scale}, the others on ${axes.others}`);
  check(JSON.stringify(axes.axes) === JSON.stringify(['x', 'y1', 'y2']), `axes: ${axes.axes}`);

  // ---- tuning: a refusal with the block's reason, two writes taken ----
  const refused = await writeParam(page, 'sat.lower', 20);
  check(refused === 'refused: sat (saturation): parameter lower (realPar[0]) = 20 is above upper (realPar[1]) = 11',
    `a lower limit above upper: ${refused}`);
  check(await page.$eval('input[data-param="sat.lower"]', (el) => el.value) === '0', 'the refused value stays in the field');
  const fromUpper = fromPeriod(await writeParam(page, 'sat.upper', 9));

  // ---- normal trigger, falling on product: the write that turns the gain negative ----
  await setTrigger(page, { mode: 'normal', source: 2, edge: 'falling', level: 0, pre: 0.5 });
  const fromGain = fromPeriod(await writeParam(page, 'gain.Value', -1));
  const falling = await waitForCapture(page, k);
  const stillArmed = await page.evaluate(() => window.orvelMonitor.page.scopes[0].armed);
  check(stillArmed, 'a normal trigger did not re-arm');
  console.log(`falling through 0: captured at period ${falling.triggerPeriod}, the write in effect from ${fromGain}`);

  // ---- the tuned values as a -P file ----
  const downloads = freshDir('download');
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  const done = new Promise((resolve) => cdp.on('Browser.downloadProgress', (e) => { if (e.state === 'completed') resolve(); }));
  await page.click('#download-params');
  await done;
  const file = path.join(downloads, 'monitor_model_tuned.yaml');
  const text = fs.readFileSync(file, 'utf8');
  const entries = text.split('\n').filter((l) => l !== '' && !l.startsWith('#'));
  check(JSON.stringify(entries) === JSON.stringify(['"gain.Value": -1', '"sat.upper": 9']), `the file holds ${JSON.stringify(entries)}`);

  // Block names may hold anything a diagram allows: the file's keys are
  // quoted, so a YAML reader (Debian's python3-yaml here) gives them back.
  const hostile = ['a"b.c', 'x: y.z', '#not.a comment', 'back\\slash.p', 'new\nline.q', 'tab\t.r', "it's.s", '[0].t'];
  const hostileFile = await page.evaluate((names) => {
    const p = window.orvelMonitor.page;
    const saved = [new Map(p.values), new Map(p.startValues)];
    names.forEach((n, i) => { p.startValues.set(n, 0); p.values.set(n, i + 0.5); });
    const text = window.orvelMonitor.paramFile();
    [p.values, p.startValues] = saved;
    return text;
  }, hostile);
  const parsed = spawnSync('python3', ['-c', 'import json, sys, yaml; print(json.dumps(yaml.safe_load(sys.stdin)))'], { input: hostileFile });
  check(parsed.status === 0, `python3-yaml cannot read the file: ${parsed.stderr}`);
  const back = JSON.parse(parsed.stdout);
  hostile.forEach((n, i) => check(back[n] === i + 0.5, `the key ${JSON.stringify(n)} came back as ${JSON.stringify(back)}`));

  await page.close();
  child.kill('SIGINT');
  check((await child.exited).code === 0, `the tuned run ended badly: ${child.err}`);

  // ---- against the recordings ----
  const rec = recording(path.join(dir, 'monitor_rec.csv'));
  const sat = recording(path.join(dir, 'monitor_sat.csv'));
  const risingEdge = edgeInRecording(rec, 1, level, true);
  check(risingEdge === k, `the recording crosses ${level} at period ${risingEdge}, the trigger said ${k}`);
  const [from, to] = windowAround(rec, k, 0.2, 0.25);
  check(ts[0][0] === from && ts[ts.length - 1][0] === to, `captured ${ts[0][0]}..${ts[ts.length - 1][0]}, the window is ${from}..${to}`);
  for (const [period, t, product, fan3, s] of ts) {
    check(rec[period][0] === t && rec[period][1] === product && rec[period][2] === fan3 && sat[period][1] === s,
      `period ${period} of the capture differs from the recordings`);
  }
  check(readout.dt === rec[k + 200][0] - rec[k - 100][0], `cursor dt ${readout.dt}`);
  const product = readout.signals.find((x) => x.name === 'product');
  check(product.a === rec[k - 100][1] && product.b === rec[k + 200][1] && product.diff === rec[k + 200][1] - rec[k - 100][1],
    `cursor readout of product: ${JSON.stringify(product)}`);
  const row = table.find((r) => r[0] === 'product');
  check(row && row[3] === String(product.diff), `the readout table shows ${JSON.stringify(row)}`);
  const fallingEdge = edgeInRecording(rec.slice(k), 1, 0, false) + k;
  check(falling.triggerPeriod === fallingEdge && fallingEdge === fromGain,
    `falling edge at ${fallingEdge} in the recording, ${falling.triggerPeriod} captured, the write from ${fromGain}`);
  for (const [period, , p] of scopeRows(falling.csv)) check(rec[period][1] === p, `falling capture, period ${period}`);
  for (let q = 0; q < sat.length; ++q) {
    const upper = q < fromUpper ? 11 : 9;
    check(sat[q][1] <= upper && sat[q][1] >= 0, `period ${q}: sat ${sat[q][1]} outside [0, ${upper}]`);
  }

  // ---- -P with the downloaded file reproduces the tuned run ----
  const again = freshDir('again');
  const replay = spawn(program, ['-P', file, '-f', String(rec[rec.length - 1][0] + model.tsamp / 2)], { cwd: again, env, stdio: 'ignore' });
  const [code] = await once(replay, 'exit');
  check(code === 0, `the run with the file ended with ${code}`);
  const rec2 = recording(path.join(again, 'monitor_rec.csv'));
  const sat2 = recording(path.join(again, 'monitor_sat.csv'));
  check(rec2.length >= rec.length, `${rec2.length} periods with the file, ${rec.length} tuned`);
  const tunedFrom = Math.max(fromGain, fromUpper);
  for (let q = tunedFrom; q < rec.length; ++q) {
    check(rec2[q].every((x, i) => x === rec[q][i]) && sat2[q].every((x, i) => x === sat[q][i]),
      `period ${q}: the run with the file differs from the tuned run`);
  }
  console.log(`-P ${path.basename(file)}: periods ${tunedFrom}..${rec.length - 1} equal to the tuned run`);
  return 0;
}

await runTest(main);
