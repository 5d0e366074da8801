// orvel-studio end to end, in the system Chromium driven by puppeteer-core,
// against the runtime installed into a temporary prefix as a user installs it.
//
//   node studio_e2e.mjs BUILD_DIR SOURCE_DIR
//
// From an empty page, by the page's own controls (palette, ports, parameter
// panel): a PI controller around a first-order plant, saved and compared
// with the expected file, built, run and its recording compared with a
// recomputation of the loop; an algebraic loop flagged on its blocks; a gain
// tuned on the running model, the recording changing from the answered
// period on; both shipped diagrams opened and saved back, generating the
// same modules. Screenshots for docs/studio.md go to ORVEL_STUDIO_SHOTS when set.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.env.ORVEL_E2E_NODE_MODULES, 'x.js'));
const puppeteer = require('puppeteer-core');

const [buildDir, sourceDir] = process.argv.slice(2);
const shots = process.env.ORVEL_STUDIO_SHOTS || '';
const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-studio-e2e-'));
let browser = null, studio = null;

function check(condition, message) { if (!condition) throw new Error(message); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, predicate, ms = 120000) {
  const until = Date.now() + ms;
  for (;;) {
    const v = await predicate();
    if (v) return v;
    check(Date.now() < until, `timed out waiting for ${what}`);
    await sleep(100);
  }
}

// ---------------------------------------------------------------- the page's controls
let page;
const state = () => page.$eval('#state', (e) => e.textContent);

// The page redraws its panel after an edit: a field found just before may
// be replaced by the time it is clicked. Such a step is taken again.
async function again(step) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await step();
    } catch (e) {
      if (attempt >= 5 || !/detached|not clickable|not an Element/i.test(e.message)) throw e;
    }
  }
}

async function setField(selector, text) {
  await again(async () => {
    const input = await page.waitForSelector(selector, { visible: true });
    await input.click({ clickCount: 3 });
    await page.keyboard.press('Backspace');
    await input.type(text);
  });
  await page.keyboard.press('Tab');  // fires change
}

async function addFromPalette(type) {
  await setField('#palette-filter', type);
  const before = await page.evaluate(() => window.studio.doc.blocks.length);
  await again(async () => (await page.waitForSelector(`.entry[data-type="${type}"]`, { visible: true })).click({ clickCount: 2 }));
  await waitFor(`${type} placed`, () => page.evaluate((n) => window.studio.doc.blocks.length === n + 1, before));
  return page.evaluate(() => window.studio.doc.blocks[window.studio.doc.blocks.length - 1].name);
}

// Where an element is now, read in one step in the page: the page redraws
// the diagram after every check, which detaches element handles.
async function boxOf(selector) {
  return waitFor(selector, () => page.evaluate((sel) => {
    const e = document.querySelector(sel);
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }, selector), 10000);
}

async function select(name) {
  const box = await boxOf(`g.block[data-block="${name}"] rect.body`);
  await page.mouse.click(box.x + 30, box.y + box.height / 2);
  await page.waitForSelector('#panel-block:not([hidden])');
}

async function param(name, label, text) {
  await select(name);
  await setField(`#panel-block input[data-param="${label}"]`, text);
}

async function rename(name, to) { await param(name, 'name', to); }

async function layout() { await page.click('#layout'); await page.click('#fit'); }

async function wire(from, j, to, i) {
  const a = await boxOf(`circle[data-block="${from}"][data-out="${j}"]`);
  const b = await boxOf(`circle[data-block="${to}"][data-in="${i}"]`);
  await page.mouse.move(a.x + a.width / 2, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 4 });
  await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2, { steps: 4 });
  await page.mouse.up();
  await waitFor(`wire ${from} -> ${to}`, () => page.evaluate((f, jj, t, ii) => {
    const bl = (n) => window.studio.doc.blocks.find((x) => x.name === n);
    return bl(t).in[ii] !== '' && bl(t).in[ii] === bl(f).out[jj];
  }, from, j, to, i));
}

// The findings of the diagram as it stands: once the check of the last
// edit has come back.
async function findings() {
  await waitFor('the check of the last edit', () => page.evaluate(() => (window.studio.checked || 0) === (window.studio.edits || 0)));
  return page.evaluate(() => window.studio.findings);
}

async function shot(name) {
  if (shots) await page.screenshot({ path: path.join(shots, name) });
}

// ---------------------------------------------------------------- the loop, recomputed
// constant r = 1; e = r - y; PI (Kp, Ki, lower -10, upper 10, no anti-windup);
// plant first_order_filter tau: y(k) = x(k), x(k+1) = x(k) + a (u(k) - x(k)).
function simulate(periods, T, tau, kp, tuned) {
  const a = -Math.expm1(-T / tau);
  let x = 0, integral = 0;
  const rows = [];
  let t = 0;
  for (let k = 0; k < periods; ++k) {
    const Kp = tuned && k >= tuned.from ? tuned.kp : kp;
    const y = x, e = 1 - y;
    const v = Kp * e + integral + 0;
    const u = v > 10 ? 10 : v < -10 ? -10 : v;
    rows.push([t, 1, y, u]);
    integral = integral + T * (4 * e);
    x = x + a * (u - x);
    t = t + T;
  }
  return rows;
}

function readRecording(file) {
  const lines = fs.readFileSync(file, 'utf8').trim().split('\n');
  check(lines[0] === 'time,u1,u2,u3', `recording header: ${lines[0]}`);
  return lines.slice(1).map((l) => l.split(',').map(Number));
}

function compare(recorded, expected, what) {
  check(recorded.length === expected.length, `${what}: ${recorded.length} rows, ${expected.length} expected`);
  let worst = 0;
  for (let k = 0; k < expected.length; ++k)
    for (let c = 0; c < 4; ++c) {
      // A second implementation with another libm's expm1: within rounding.
      const d = Math.abs(recorded[k][c] - expected[k][c]);
      worst = Math.max(worst, d);
      check(d <= 1e-12 * Math.max(1, Math.abs(expected[k][c])), `${what}: row ${k} column ${c}: ${recorded[k][c]} recorded, ${expected[k][c]} computed`);
    }
  console.log(`${what}: ${recorded.length} rows equal to the recomputation (largest difference ${worst})`);
}

// The diagram of docs/examples/pi_loop, without its comment and layout: what
// the page must write for the loop drawn below.
function expectedDiagram() {
  const text = fs.readFileSync(path.join(sourceDir, 'docs', 'examples', 'pi_loop', 'pi_loop.yaml'), 'utf8');
  return text.replace(/^(#.*\n)+/, '').replace(/layout:\n[\s\S]*$/, '');
}

// ---------------------------------------------------------------- a hostile client
// Raw requests, as a page of another site or a careless script sends them:
// each is answered with a status and a line, and the studio goes on.
function raw(url, { method = 'GET', path: p = '/', headers = {}, body = null }) {
  const u = new URL(url);
  return new Promise((resolve, reject) => {
    // Host as given, or none at all when the case leaves it out.
    const req = http.request({ host: '127.0.0.1', port: u.port, method, path: p, headers, setHost: false }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    if (body !== null) req.write(body);
    req.end();
  });
}

async function hostileRequests(url, token, work) {
  const port = new URL(url).port;
  const own = { 'X-Orvel-Token': token, Host: `127.0.0.1:${port}` };
  const json = (v) => ({ ...own, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(v) });
  const cases = [
    ['a rebound DNS name', { path: '/api/catalogue', headers: { ...own, Host: `evil.example:${port}` } }, 403],
    ['no Host', { path: '/api/catalogue', headers: { 'X-Orvel-Token': token } }, 403],
    ['another port in Host', { path: '/api/catalogue', headers: { ...own, Host: '127.0.0.1:1' } }, 403],
    ['another origin posting', { method: 'POST', path: '/api/check', headers: { ...json('{}'), Origin: 'http://evil.example' }, body: '{}' }, 403],
    ['no token', { path: '/api/diagram', headers: { Host: own.Host } }, 403],
    ['a wrong token', { path: '/api/diagram', headers: { ...own, 'X-Orvel-Token': 'f'.repeat(32) } }, 403],
    ['a page without its token', { path: '/studio.js', headers: { Host: own.Host } }, 403],
    ['a path out of the page', { path: `/../../etc/passwd?token=${token}`, headers: { Host: own.Host } }, 404],
    ['an unknown request', { path: '/api/nothing', headers: own }, 404],
    ['another method', { method: 'PUT', path: '/api/save', headers: json('{}'), body: '{}' }, 400],
    ['a body announced as 64 MiB', { method: 'POST', path: '/api/check', headers: { ...own, 'Content-Length': String(64 << 20) }, body: '{' }, 413],
    ['a body that is not JSON', { method: 'POST', path: '/api/check', headers: json('{"doc": '), body: '{"doc": ' }, 400],
    ['a diagram that is a number', { method: 'POST', path: '/api/check', headers: json('{"doc": 5}'), body: '{"doc": 5}' }, 400],
    ['nesting a million deep', { method: 'POST', path: '/api/check', headers: json('['.repeat(1 << 20)), body: '['.repeat(1 << 20) }, 400],
    ['blocks of every JSON type', { method: 'POST', path: '/api/check', headers: json('{"doc": {"blocks": [1, null, "x", [], {"name": {}}]}}'), body: '{"doc": {"blocks": [1, null, "x", [], {"name": {}}]}}' }, 200],
    ['saving as a program', { method: 'POST', path: '/api/save', headers: json('{"doc": {}, "path": "run.sh"}'), body: '{"doc": {}, "path": "run.sh"}' }, 400],
    ['a live write with nothing running', { method: 'POST', path: '/api/live', headers: json('{"param": "a.b", "value": 1}'), body: '{"param": "a.b", "value": 1}' }, 409],
    ['a run before a build', { method: 'POST', path: '/api/run', headers: json('{}'), body: '{}' }, 409],
    ['a build of an unsaved diagram', { method: 'POST', path: '/api/build', headers: json('{}'), body: '{}' }, 409],
  ];
  for (const [what, request, status] of cases) {
    const r = await raw(url, request);
    check(r.status === status, `${what}: answered ${r.status} (${r.text.trim().slice(0, 200)}), ${status} expected`);
    check(r.text.trim().length > 0, `${what}: answered without a reason`);
  }
  check(!fs.existsSync(path.join(work, 'run.sh')), 'a file that is no diagram was written');
  check((await raw(url, { path: '/api/catalogue', headers: own })).status === 200, 'the studio does not answer after the hostile requests');
  console.log(`${cases.length} hostile requests answered as expected`);
}

// ---------------------------------------------------------------- run
async function main() {
  // As a user installs it: the runtime, the generator and the studio in a prefix.
  const prefix = path.join(temp, 'prefix');
  execFileSync('cmake', ['--install', buildDir, '--prefix', prefix], { stdio: 'ignore' });
  const work = path.join(temp, 'work');
  fs.mkdirSync(work);
  studio = spawn(path.join(prefix, 'bin', 'orvel-studio'), [], { cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
  studio.stderr.on('data', (d) => process.stderr.write(`studio: ${d}`));
  const url = await new Promise((resolve, reject) => {
    let out = '';
    studio.stdout.on('data', (d) => { out += d; const m = /orvel-studio: (http:\/\/\S+)/.exec(out); if (m) resolve(m[1]); });
    studio.on('exit', (code) => reject(new Error(`orvel-studio ended with ${code}`)));
  });

  // The server refuses what is not its own page.
  const wrong = new URL(url);
  wrong.searchParams.set('token', '0'.repeat(32));
  check((await fetch(wrong)).status === 403, 'a wrong token is not refused');
  const api = new URL('/api/catalogue', url);
  check((await fetch(api)).status === 403, 'an API request without the token is not refused');
  const token = new URL(url).searchParams.get('token');
  check((await fetch(api, { headers: { 'X-Orvel-Token': token, Origin: 'http://evil.example' } })).status === 403, 'another origin is not refused');
  check((await fetch(new URL('/api/check', url), { method: 'POST', headers: { 'X-Orvel-Token': token }, body: '{"doc": ' })).status === 400, 'a malformed body is not refused');

  await hostileRequests(url, token, work);

  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, userDataDir: path.join(temp, 'profile') });
  page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width: 1500, height: 950 });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
  await shot('studio_empty.png');

  // ---- a PI loop from an empty page
  await setField('#model', 'pi_loop');
  await setField('#tsamp', '0.01');
  for (const [type, name] of [['constant', 'r'], ['soustraction', 'error'], ['pid_controller', 'pi'], ['first_order_filter', 'plant'], ['toFile', 'rec']])
    await rename(await addFromPalette(type), name);
  await layout();
  await param('r', 'Value', '1');
  for (const [label, value] of [['Kp', '2'], ['Ki', '4'], ['lower', '-10'], ['upper', '10'], ['anti_windup', '0']]) await param('pi', label, value);
  await param('plant', 'tau', '0.5');
  await param('rec', 'inputs', '3');
  await param('rec', 'str', 'pi_loop');
  await layout();  // the recorder's new inputs
  await wire('r', 0, 'error', 0);
  await wire('plant', 0, 'error', 1);
  await wire('error', 0, 'pi', 0);
  await wire('pi', 0, 'plant', 0);
  await wire('r', 0, 'rec', 0);
  await wire('plant', 0, 'rec', 1);
  await wire('pi', 0, 'rec', 2);
  await layout();
  check((await findings()).length === 0, `the drawn loop does not generate: ${JSON.stringify(await findings())}`);
  await setField('#path', 'pi_loop.yaml');
  await page.click('#save');
  await waitFor('the save', async () => /saved/.test(await state()));
  const saved = fs.readFileSync(path.join(work, 'pi_loop.yaml'), 'utf8');
  const withoutLayout = saved.slice(0, saved.indexOf('layout:\n'));
  check(withoutLayout === expectedDiagram(), `saved diagram:\n${saved}\nexpected:\n${expectedDiagram()}`);
  check(/layout:\n(  \w+: \[-?\d+, -?\d+\]\n){5}$/.test(saved), `layout section: ${saved}`);
  await shot('studio_diagram.png');

  // ---- build and run it
  await page.click('#build');
  await waitFor('the build', async () => /^(built|build failed)/.test(await state()), 300000);
  check(await state() === 'built', `build: ${await state()}\n${await page.$eval('#output', (e) => e.textContent)}`);
  await setField('#final-time', '2');
  await page.click('#run');
  await waitFor('the run', async () => /run ended/.test(await state()));
  check(await state() === 'run ended with status 0', await state());
  const runDir = path.join(work, 'build-pi_loop', 'run');
  compare(readRecording(path.join(runDir, 'pi_loop.csv')), simulate(200, 0.01, 0.5, 2), 'the studio-built run');

  // ---- an algebraic loop, flagged on both its blocks, then undone
  await wire('pi', 0, 'error', 1);
  const loop = (await findings()).find((f) => /algebraic loop/.test(f.message));
  check(loop && loop.blocks.includes('pi') && loop.blocks.includes('error'), `loop not reported on both blocks: ${JSON.stringify(await findings())}`);
  for (const name of ['pi', 'error'])
    check(await page.$eval(`g.block[data-block="${name}"]`, (e) => e.classList.contains('error')), `${name} is not flagged`);
  check(await page.$$eval('path.wire.error', (w) => w.length) >= 1, 'the loop\'s wires are not highlighted');
  await page.click('#undo');
  check((await findings()).length === 0, 'undo did not remove the loop');

  // ---- a diagram parameter used by name, a misspelt one found on its block, all undone
  const canvas = await boxOf('#canvas');
  await page.mouse.click(canvas.x + canvas.width - 10, canvas.y + canvas.height - 10);  // nothing selected
  await setField('#new-param-name', 'Kp0');
  await setField('#new-param-value', '1 + 1');
  await page.click('#new-param');
  await param('pi', 'Kp', 'Kp0');
  check((await findings()).length === 0, `a diagram parameter is not taken: ${JSON.stringify(await findings())}`);
  await param('pi', 'Kp', 'Kpx');
  const misspelt = (await findings()).find((f) => /Kpx/.test(f.message));
  check(misspelt && misspelt.blocks.includes('pi'), `a misspelt parameter is not found on its block: ${JSON.stringify(await findings())}`);
  for (let k = 0; k < 3; ++k) await page.click('#undo');
  check(await page.evaluate(() => window.studio.doc.parameters === undefined &&
                                   window.studio.doc.blocks.find((b) => b.name === 'pi').real.Kp === '2'), 'undo did not restore the diagram');

  // ---- tuning Kp on the running model: paced (-R) and without a final time,
  // stopped once it has run 100 periods with the new value
  await setField('#final-time', '');
  await page.click('#realtime');
  await page.click('#run');
  await waitFor('the monitor link', async () => /monitor connected/.test(await state()));
  // The value of a wire's signal under the mouse, from the running model.
  const onWire = await page.evaluate(() => {
    const w = document.querySelector('path.wire.hit[data-signal="plant"]');
    const p = w.getPointAtLength(w.getTotalLength() / 2).matrixTransform(w.getScreenCTM());
    return { x: p.x, y: p.y };
  });
  await page.mouse.move(onWire.x, onWire.y);
  const tip = await waitFor('a value on the hovered wire', () => page.$eval('#tip', (e) => (!e.hidden && /^plant = /.test(e.textContent) ? e.textContent : '')), 30000);
  const shown = Number(tip.slice('plant = '.length));
  check(Number.isFinite(shown) && shown > 0 && shown < 2, `the wire shows ${tip}`);
  await shot('studio_run.png');
  await page.mouse.move(5, 5);
  await param('pi', 'Kp', '3');
  const answer = await waitFor('the live answer', () => page.$eval('[data-answer="pi.Kp"]', (e) => (/^(in effect|refused)/.test(e.textContent) ? e.textContent : '')));
  const m = /^in effect: 3 from period (\d+)$/.exec(answer);
  check(m, `live write answered ${answer}`);
  const from = Number(m[1]);
  await waitFor('100 periods after the change', async () => {
    const p = /, (\d+) periods$/.exec(await state());
    return p && Number(p[1]) >= from + 100;
  }, 60000);
  await page.click('#stop');
  await waitFor('the tuned run', async () => /run ended/.test(await state()), 60000).catch(async (e) => {
    throw new Error(`${e.message}: the page says "${await state()}", the studio ${JSON.stringify((await (await fetch(new URL('/api/status', url), { headers: { 'X-Orvel-Token': new URL(url).searchParams.get('token') } })).json()).run).slice(0, 400)}`);
  });
  check(await state() === 'run ended with status 0', `a stopped run: ${await state()}`);
  const tuned = readRecording(path.join(runDir, 'pi_loop.csv'));
  compare(tuned, simulate(tuned.length, 0.01, 0.5, 2, { from, kp: 3 }), `the run tuned from period ${from}`);
  check(from > 0 && from < tuned.length, `tuned from period ${from} of ${tuned.length}`);
  await page.click('#keep');
  check(await page.evaluate(() => window.studio.doc.blocks.find((b) => b.name === 'pi').real.Kp === '3'), 'the tuned value was not kept in the diagram');

  // ---- export: the drawing as SVG, the model as an FMU with its fmu: section edited on the page
  const downloads = path.join(temp, 'downloads');
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.click('#export-svg');
  const svgFile = path.join(downloads, 'pi_loop.svg');
  await waitFor('the SVG download', () => fs.existsSync(svgFile) && fs.statSync(svgFile).size > 0, 30000);
  const svg = fs.readFileSync(svgFile, 'utf8');
  check(svg.startsWith('<svg') && ['r', 'error', 'pi', 'plant', 'rec'].every((n) => svg.includes(`data-block="${n}"`)),
    'the SVG does not hold every block');
  check((svg.match(/class="wire"/g) || []).length === 7, 'the SVG does not hold the seven wires');
  await page.click('#fmu-box summary');
  await page.$eval('#fmu-text', (e) => { e.value = ''; });
  await page.type('#fmu-text', JSON.stringify({ inputs: [{ signal: 'r' }], outputs: [{ signal: 'plant' }], parameters: [{ block: 'pi', real: '0' }] }));
  await page.click('#fmu-apply');
  check((await findings()).length === 0, `the fmu: section does not check: ${JSON.stringify(await findings())}`);
  await page.click('#build-fmu');
  await waitFor('the FMU build', async () => /^(built|build failed)/.test(await state()), 300000);
  check(await state() === 'built', `FMU build: ${await page.$eval('#output', (e) => e.textContent)}`);
  const unit = path.join(work, 'build-pi_loop', 'out', 'pi_loop.fmu');
  const listing = execFileSync('unzip', ['-l', unit], { encoding: 'utf8' });
  check(/modelDescription\.xml/.test(listing) && /binaries\/linux64\/pi_loop\.so/.test(listing), `the unit holds: ${listing}`);
  console.log('exported: the drawing as SVG, the model as pi_loop.fmu');

  // ---- port counts follow the parameters: a sum with "+-+" has three inputs
  const sum = await addFromPalette('sum');
  await layout();
  await param(sum, 'str', '+-+');
  check(await page.evaluate((n) => window.studio.doc.blocks.find((x) => x.name === n).in.length === 3, sum),
    'a sum with three signs does not have three inputs');
  check(await page.$$eval(`circle[data-block="${sum}"][data-in]`, (c) => c.length) === 3, 'the sum is not drawn with three inputs');
  for (let k = 0; k < 3; ++k) await page.click('#undo');  // the sign list, the layout, the sum
  check(await page.evaluate((n) => !window.studio.doc.blocks.some((x) => x.name === n), sum), 'undo did not take the sum back');

  // ---- a subsystem: placed from the palette, its file chosen, its ports
  // taken from the file, a parameter overridden; then opened as a diagram of
  // its own, where a mistake is found on the inner block
  fs.copyFileSync(path.join(sourceDir, 'docs', 'examples', 'subsystems', 'first_order_sensor.yaml'),
    path.join(work, 'first_order_sensor.yaml'));
  await rename(await addFromPalette('subsystem'), 'sensor');
  await layout();
  await param('sensor', 'file', 'first_order_sensor.yaml');
  await waitFor('the ports of the file', () => page.evaluate(() => {
    const b = window.studio.doc.blocks.find((x) => x.name === 'sensor');
    return b.in && b.in.length === 1 && b.out && b.out.length === 1;
  }));
  await param('sensor', 'tau', '0.02');
  await wire('plant', 0, 'sensor', 0);
  check((await findings()).length === 0, `the subsystem instance does not check: ${JSON.stringify(await findings())}`);
  check(await page.evaluate(() => window.studio.doc.blocks.find((x) => x.name === 'sensor').parameters.tau === '0.02'),
    'the override is not in the diagram');
  await page.click('#save');
  await waitFor('the save', async () => /^saved /.test(await state()));
  await select('sensor');
  await again(async () => (await page.waitForSelector('#panel-block button', { visible: true })).click());
  await waitFor('the subsystem open', () => page.evaluate(() => Array.isArray(window.studio.doc.inputs)));
  check((await findings()).length === 0, `the subsystem file does not check: ${JSON.stringify(await findings())}`);
  await layout();
  await param('lag', 'tau', '-1');
  const inner = (await findings()).find((f) => f.blocks.includes('lag'));
  check(inner && /tau/.test(inner.message), `the inner block's refusal is not found on it: ${JSON.stringify(await findings())}`);
  await page.click('#undo');
  check((await findings()).length === 0, 'undo did not take the mistake back');
  console.log('subsystem: instance checked, file opened and checked on its own');

  // ---- the shipped diagrams: opened and saved back, the same modules
  for (const model of ['pmsm_target', 'pmsm_sim_boucle_courant']) {
    const original = path.join(sourceDir, `${model}_gen`, `${model}.yaml`);
    const copy = path.join(work, `${model}.yaml`);
    fs.copyFileSync(original, copy);
    await setField('#path', copy);
    await page.click('#open');
    await waitFor(`${model} open`, () => page.evaluate((n) => window.studio.doc.model === n && window.studio.findings !== null, model));
    check((await findings()).length === 0, `${model} does not check: ${JSON.stringify(await findings())}`);
    // Saved unchanged: the same text, with the layout added.
    await page.click('#save');
    await waitFor('the save', async () => (await state()) === `saved ${copy}`);
    const back = fs.readFileSync(copy, 'utf8');
    const originalText = fs.readFileSync(original, 'utf8');
    check(back.startsWith(originalText) && /^layout:\n/.test(back.slice(originalText.length).replace(/^\n/, '')), `${model}: saving unchanged rewrote the text`);
    // Saved as a new file: written anew from the page's tree, the same module.
    const fresh = path.join(work, 'fresh', `${model}.yaml`);
    fs.mkdirSync(path.dirname(fresh), { recursive: true });
    await setField('#path', fresh);
    await page.click('#save');
    await waitFor('the save', async () => (await state()) === `saved ${fresh}`);
    const gen = path.join(prefix, 'bin', 'orvel-gen');
    const a = execFileSync(gen, ['--stdout', original]);
    const b = execFileSync(gen, ['--stdout', fresh]);
    check(a.equals(b), `${model}: the diagram written by the studio generates another module`);
    console.log(`${model}: opened, saved back and regenerated bit for bit`);
  }
  check(errors.length === 0, `errors on the page: ${errors.join('; ')}`);
  console.log('studio: all checks passed');
}

try {
  await main();
} catch (e) {
  console.error(`FAILED: ${e.message}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  if (studio) studio.kill('SIGINT');
  fs.rmSync(temp, { recursive: true, force: true });
}
