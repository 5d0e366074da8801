// End to end in a real browser: the system Chromium, headless, driven by
// puppeteer-core, against a model program run with -m.
//
//   node monitor_e2e.mjs PROGRAM [NAME=VALUE...]
//
// NAME=VALUE pairs go into the program's environment. The test picks a
// recording (a toFile block) from the model's table, watches the signal of
// its first input in a scope, changes a parameter of the block that writes
// that signal, and checks, against the recording the model itself wrote:
// the scope's values period by period, and the change from the period the
// answer names on. It also checks that a wrong token, a page of another
// origin and a write to a read-only monitor (-M) are refused.
// Exit status 77 (skipped): the model has no table yet, or it has a
// sub-step loop that rewrites signals after its recording blocks ran and its
// module does not sample after the outer pass (orvel_monitor_sample), so
// that its scopes cannot equal its recordings; everything else is checked
// before such a skip. In CI (the environment sets CI) a skip is a failure:
// every model CI runs must be checked whole.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import { check, freshDir, launchBrowser, runTest, start as startProgram, writeParam } from './e2e_support.mjs';

const SKIP = process.env.CI ? 1 : 77;
const [program, ...envPairs] = process.argv.slice(2);
const extraEnv = Object.fromEntries(envPairs.map((p) => [p.slice(0, p.indexOf('=')), p.slice(p.indexOf('=') + 1)]));
let browser = null;

// Starts the program; resolves once it printed its URL.
function start(args, dir) {
  return startProgram(program, args, dir, { ...process.env, ...extraEnv });
}

async function stop(child) {
  child.kill('SIGINT');  // ends the run in order: end pass, recordings complete
  const { code } = await child.exited;
  check(code === 0, `the program ended with ${code}: ${child.err}`);
}

function readRecording(file) {
  const lines = fs.readFileSync(file, 'utf8').trim().split('\n');
  return lines.slice(1).map((l) => l.split(',').map(Number));  // row k: period k
}

async function openMonitor(url) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  const response = await page.goto(url);
  check(response.status() === 200, `the page answered ${response.status()}`);
  await page.waitForFunction(() => window.orvelMonitor && window.orvelMonitor.page.model !== null);
  return page;
}

// The recording to compare with, the signal it records and a parameter of
// the block that writes that signal.
function choose(model) {
  const rec = model.blocks.find((b) => b.type === 'toFile' && b.inputs && b.inputs.length > 0 && b.inputs[0] !== null);
  check(rec, 'no toFile block with known wiring in the table');
  const signal = rec.inputs[0];
  const writer = model.blocks.find((b) => b.outputs && b.outputs.includes(signal));
  check(writer, `no block writes signal ${model.signals[signal]}`);
  let param = writer.params.find((p) => p.writable && p.kind === 'real' && p.value !== null);
  let owner = writer;
  if (!param) {  // the writer has none: a writable parameter of a block feeding it
    for (const input of writer.inputs || []) {
      const feeder = model.blocks.find((b) => b.outputs && b.outputs.includes(input));
      const p = feeder && feeder.params.find((q) => q.writable && q.kind === 'real' && q.value !== null);
      if (p) { param = p; owner = feeder; break; }
    }
  }
  check(param, `no writable real parameter on ${writer.name} or the blocks feeding it`);
  return { file: `${rec.str}.csv`, signal, name: model.signals[signal], block: owner.name, path: `${owner.name}.${param.name}`, old: param.value };
}

// A scope of its own (the page opens with one already); its index.
async function addScopeWatching(page, name) {
  await page.click('#add-scope');
  const scope = '.scope:last-child';
  await page.$eval(`${scope} .window`, (el) => { el.value = '100000'; el.dispatchEvent(new Event('change')); });
  await page.click(`${scope} input[data-signal="${name}"]`);
  return page.evaluate(() => window.orvelMonitor.page.scopes.length - 1);
}

function scopeRows(csv) {
  const lines = csv.trim().split('\n');
  check(lines[0].startsWith('period,time,'), `CSV header: ${lines[0]}`);
  return lines.slice(1).map((l) => l.split(',').map(Number));
}

// Every row the scope kept equals the recording's row of the same period.
function compareWithRecording(scope, recording, column) {
  let previous = null;
  for (const [period, t, v] of scope) {
    const rec = recording[period];
    check(rec, `period ${period} is not in the recording`);
    check(rec[0] === t, `period ${period}: time ${t} in the scope, ${rec[0]} recorded`);
    check(rec[column] === v, `period ${period}: ${v} in the scope, ${rec[column]} recorded`);
    if (previous !== null) check(period > previous, `period ${period} after ${previous}`);
    previous = period;
  }
}

// A page of another site that knows the token still cannot open the socket.
async function foreignOriginRefused(monitorUrl) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!DOCTYPE html><title>elsewhere</title>');
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const page = await browser.newPage();
  await page.goto(`http://localhost:${server.address().port}/`);
  const u = new URL(monitorUrl);
  const wsUrl = `ws://${u.host}/ws?token=${u.searchParams.get('token')}`;
  const outcome = await page.evaluate((w) => new Promise((resolve) => {
    const ws = new WebSocket(w);
    ws.onopen = () => resolve('open');
    ws.onclose = () => resolve('refused');
  }), wsUrl);
  await page.close();
  server.close();
  return outcome;
}

// 16 signals more in a second scope: the page keeps drawing. A count of
// animation frames over two seconds, never a time, is asserted.
async function finalModel(child) {
  return child.finalModel;
}

async function fluid(page, model) {
  const names = model.signals.slice(-16);
  await page.click('#add-scope');
  for (const n of names) await page.click(`.scope:last-child input[data-signal="${n}"]`);
  await page.waitForFunction(() => window.orvelMonitor.page.scopes.at(-1).t.length > 1000, { timeout: 60000 });
  const figures = await page.evaluate(() => new Promise((resolve) => {
    const s = window.orvelMonitor.page.scopes.at(-1);
    const draw = s.draw.bind(s);
    let frames = 0, drawing = 0;
    s.draw = () => {
      const t0 = performance.now();
      draw();
      drawing += performance.now() - t0;
      ++frames;
    };
    const start = performance.now(), periods = window.orvelMonitor.page.status.periods;
    setTimeout(() => resolve({
      frames, seconds: (performance.now() - start) / 1000, drawing,
      periods: window.orvelMonitor.page.status.periods - periods,
    }), 2000);
  }));
  console.log(`16 signals: ${figures.frames} frames in ${figures.seconds.toFixed(2)} s, ` +
    `${(figures.drawing / Math.max(1, figures.frames)).toFixed(2)} ms of drawing per frame, ` +
    `${figures.periods} periods in that time`);
  check(figures.frames >= 20, `only ${figures.frames} frames drawn in 2 s with 16 signals`);
}

async function main() {
  check(program, 'usage: node monitor_e2e.mjs PROGRAM [NAME=VALUE...]');
  browser = await launchBrowser();

  // ---- a writable monitor ----
  const dir = freshDir('run');
  const child = await start(['-m', '0'], dir);
  const url = new URL(child.url);
  const wrong = new URL(child.url);
  wrong.searchParams.set('token', '0'.repeat(32));
  const refusedPage = await browser.newPage();
  check((await refusedPage.goto(wrong.href)).status() === 403, 'a wrong token is not refused');
  const noToken = new URL(child.url);
  noToken.search = '';
  check((await refusedPage.goto(noToken.href)).status() === 403, 'a request without token is not refused');
  await refusedPage.close();

  const page = await openMonitor(url.href);
  const first = await page.evaluate(() => window.orvelMonitor.page.model);
  if (!first.table) {
    const notice = await page.$eval('#notice', (el) => el.textContent);
    check(/no table/.test(notice), `the page does not say the model has no table: ${notice}`);
    console.log(`${SKIP === 77 ? 'SKIPPED' : 'FAILED (CI)'}: the model has no table`);
    await stop(child);
    return SKIP;
  }
  // The wiring is known once a period has run.
  await page.waitForFunction(() => window.orvelMonitor.page.model.blocks.some((b) => b.inputs));
  const model = await page.evaluate(() => window.orvelMonitor.page.model);
  check((await page.$eval('#model', (el) => el.textContent)) === model.model, 'the model name is not shown');
  await page.waitForFunction(() => document.getElementById('state').textContent === 'running');
  const target = choose(model);
  console.log(`watching ${target.name} (recorded in ${target.file}), changing ${target.path}`);

  const mine = await addScopeWatching(page, target.name);
  await page.waitForFunction((i) => window.orvelMonitor.page.scopes[i].t.length >= 500, { timeout: 60000 }, mine);
  const newValue = target.old * 2 + 1;
  const answer = await writeParam(page, target.path, newValue);
  const m = /^in effect: (\S+) from period (\d+)$/.exec(answer);
  check(m, `the write was not answered with the value in effect: ${answer}`);
  check(Number(m[1]) === newValue, `in effect ${m[1]}, written ${newValue}`);
  const from = Number(m[2]);
  console.log(`the write is in effect from period ${from}`);
  await page.waitForFunction((f, i) => {
    const s = window.orvelMonitor.page.scopes[i];
    return s.period.length > 0 && s.period[s.period.length - 1] >= f + 500;
  }, { timeout: 60000 }, from, mine);
  check(await foreignOriginRefused(child.url) === 'refused', 'a page of another origin opened the socket');
  const ownOrigin = await page.evaluate((w) => new Promise((resolve) => {
    const ws = new WebSocket(w);
    ws.onopen = () => { ws.close(); resolve('open'); };
    ws.onclose = () => resolve('refused');
  }), `ws://${url.host}/ws?token=${url.searchParams.get('token')}`);
  check(ownOrigin === 'open', 'the page\'s own origin is refused');

  const [csv, wall] = await page.evaluate((i) => [window.orvelMonitor.scopeCsv(i), window.orvelMonitor.page.status.wall], mine);
  // Drops are counted in the status messages, sent after the samples of
  // their round: one sent after the snapshot counts every drop before it.
  await page.waitForFunction((w) => window.orvelMonitor.page.status.wall > w, { timeout: 60000 }, wall);
  const dropped = await page.evaluate(() => window.orvelMonitor.page.status.dropped);
  if (model.signals.length >= 16) await fluid(page, model);
  child.finalModel = await page.evaluate(() => window.orvelMonitor.page.model);
  await page.close();
  await stop(child);

  const recording = readRecording(path.join(dir, target.file));
  const scope = scopeRows(csv);
  check(scope.length >= 1000, `only ${scope.length} rows in the scope`);
  if (dropped === 0) check(scope[scope.length - 1][0] - scope[0][0] === scope.length - 1, 'periods missing in the scope');
  check(scope.some((r) => r[0] < from) && scope.some((r) => r[0] >= from), 'the scope does not span the change');
  // A sub-step loop rewrites signals after the recording blocks ran: the
  // scope shows the recorded values only when the module samples after its
  // outer pass (orvel_monitor_sample).
  const substeps = model.blocks.some((b) => b.continuous_state);
  const final = await finalModel(child);
  let compared = true;
  if (substeps && final.sample_point !== 'outer_pass') {
    compared = false;
    console.log('NOT COMPARED: the module has a sub-step loop and does not call orvel_monitor_sample');
  } else {
    compareWithRecording(scope, recording, 1);
    console.log(`scope: ${scope.length} periods equal to the recording; dropped ${dropped}`);
  }

  // Any model against its own run without the monitor: the same periods
  // until the one before `from`; from `from` on the change shows (a
  // regulator at its limit may hide it for a while: 200 periods are looked at).
  const plainDir = freshDir('plain');
  const plain = spawn(program, ['-f', String((from + 200) * model.tsamp)], { cwd: plainDir, env: { ...process.env, ...extraEnv }, stdio: 'ignore' });
  const [code] = await once(plain, 'exit');
  check(code === 0, `the run without monitor ended with ${code}`);
  const base = readRecording(path.join(plainDir, target.file));
  check(base.length >= from + 200 && recording.length >= from + 200, `runs too short: ${base.length}, ${recording.length} periods`);
  for (let k = 0; k < from; ++k) check(base[k].every((x, i) => x === recording[k][i]), `period ${k} differs before the change`);
  let firstChange = -1;
  for (let k = from; k < from + 200 && firstChange < 0; ++k) if (base[k][1] !== recording[k][1]) firstChange = k;
  check(firstChange >= 0, `the change does not show in the 200 periods from ${from}`);
  console.log(`the recording differs from the run without monitor from period ${firstChange} on (the write: from ${from})`);
  if (model.model === 'monitor_model') {
    // The test model records gain * time: a closed form, period by period.
    for (let k = 0; k < recording.length; ++k) {
      const [t, product] = recording[k];
      const gain = k < from ? target.old : newValue;
      check(product === gain * t, `period ${k}: recorded ${product}, expected ${gain} * ${t}`);
    }
  }

  // ---- a read-only monitor ----
  const roDir = freshDir('ro');
  const ro = await start(['-m', '0', '-M'], roDir);
  const roPage = await openMonitor(ro.url);
  await roPage.waitForFunction(() => window.orvelMonitor.page.model.blocks.some((b) => b.inputs));
  check(await roPage.$eval(`input[data-param="${target.path}"]`, (el) => el.readOnly), 'the parameter is editable on a read-only monitor');
  check(/read-only/i.test(await roPage.$eval('#mode', (el) => el.textContent)), 'the page does not say it is read-only');
  // Its block still comes first, among those one could tune, not folded away.
  const unfolded = await roPage.$$eval('#blocks > .block', (els) => els.map((el) => el.dataset.block));
  check(unfolded.includes(target.block), `${target.block} is folded on a read-only monitor: first come ${unfolded}`);
  const refused = await roPage.evaluate((p, v) => window.orvelMonitor.setParam(p, v), target.path, newValue);
  check(!refused.ok && /read-only/.test(refused.error), `a read-only monitor answered ${JSON.stringify(refused)}`);
  const periods = await roPage.evaluate(() => window.orvelMonitor.page.status.periods);
  await roPage.waitForFunction((n) => window.orvelMonitor.page.status.periods > n + 50, {}, periods);
  await roPage.close();
  await stop(ro);
  const roRecording = readRecording(path.join(roDir, target.file));
  if (model.model === 'monitor_model')
    for (const [t, product] of roRecording) check(product === target.old * t, 'a read-only monitor changed the model');
  console.log('refused: wrong token, missing token, another origin, a write to a read-only monitor');
  return compared ? 0 : SKIP;
}

await runTest(main);
