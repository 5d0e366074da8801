// What the monitor's browser tests share: the checks, fresh directories,
// the programs they start and the browser, each cleaned up once the test's
// main function is done, whatever its outcome.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.env.ORVEL_E2E_NODE_MODULES, 'x.js'));
const puppeteer = require('puppeteer-core');

const tempDirs = [];
const children = new Set();
const browsers = [];

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

export function freshDir(tag) {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), `orvel-e2e-${tag}-`));
  tempDirs.push(d);
  return d;
}

// Starts a model program with -m in its arguments; resolves once it printed
// its URL (child.url). child.exited resolves to { code, signal }.
export function start(program, args, dir, env) {
  const child = spawn(program, args, { cwd: dir, env, stdio: ['ignore', 'ignore', 'pipe'] });
  children.add(child);
  child.err = '';
  child.exited = once(child, 'exit').then(([code, signal]) => {
    children.delete(child);
    return { code, signal };
  });
  return new Promise((resolve, reject) => {
    child.stderr.on('data', (d) => {
      child.err += d;
      const m = /monitor: (http:\/\/\S+)/.exec(child.err);
      if (m && !child.url) {
        child.url = m[1];
        resolve(child);
      }
    });
    child.exited.then(() => { if (!child.url) reject(new Error(`no URL printed: ${child.err}`)); });
  });
}

// The system Chromium, headless, with a profile of its own.
export async function launchBrowser() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium', headless: true, args, userDataDir: freshDir('profile'),
  });
  browsers.push(browser);
  return browser;
}

// Writes a parameter as a user does (type the value, press Enter) and
// returns the page's answer: "in effect: ..." or "refused: ...".
export async function writeParam(page, name, value) {
  const input = `input[data-param="${name}"]`;
  await page.click(input, { clickCount: 3 });
  await page.type(input, String(value));
  await page.keyboard.press('Enter');
  const answer = `[data-answer="${name}"]`;
  await page.waitForFunction((sel) => /^(in effect|refused)/.test(document.querySelector(sel).textContent), {}, answer);
  return page.$eval(answer, (el) => el.textContent);
}

// Runs the test and exits with its status (1 when it threw).
export async function runTest(main) {
  let status = 1;
  try {
    status = await main();
  } catch (e) {
    console.error('FAILED:', e.message);
    status = 1;
  } finally {
    for (const b of browsers) await b.close();
    for (const c of children) c.kill('SIGKILL');  // only programs this test started
    for (const d of tempDirs) fs.rmSync(d, { recursive: true, force: true });
  }
  process.exit(status);
}
