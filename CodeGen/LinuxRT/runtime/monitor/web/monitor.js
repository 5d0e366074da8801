// The live monitor's page: status, scopes of watched signals, block
// parameters. Speaks the WebSocket protocol of docs/monitor.md.
(function () {
  'use strict';

  const token = new URLSearchParams(location.search).get('token') || '';
  const $ = (id) => document.getElementById(id);
  const SAMPLE_FRAME = 1;
  // Rows kept beyond a scope's window before old ones are cut away in one go.
  const TRIM_SLACK = 4096;

  const page = {
    ws: null,
    model: null,
    status: null,
    scopes: [],
    nextScope: 1,
    nextWrite: 1,
    writes: new Map(),  // id -> resolve of the page's promise
    paramInputs: new Map(),  // "block.param" -> input element
  };

  // ---------- connection ----------
  function connect() {
    const ws = new WebSocket(`ws://${location.host}/ws?token=${encodeURIComponent(token)}`);
    ws.binaryType = 'arraybuffer';
    page.ws = ws;
    ws.onmessage = (ev) => {
      if (typeof ev.data === 'string') onMessage(JSON.parse(ev.data));
      else onFrame(ev.data);
    };
    ws.onclose = () => {
      const ended = page.status && page.status.state === 'ended';
      $('state').textContent = ended ? 'ended' : 'disconnected';
      if (!ended) $('notice').textContent = 'The connection to the program is closed.';
    };
  }

  function send(message) {
    if (page.ws && page.ws.readyState === WebSocket.OPEN) page.ws.send(JSON.stringify(message));
  }

  function onMessage(m) {
    switch (m.type) {
      case 'model': showModel(m); break;
      case 'status': showStatus(m); break;
      case 'set_result': showSetResult(m); break;
      case 'param': showParam(m.param, m.value); break;
      case 'error': $('notice').textContent = m.error; break;
      default: break;
    }
  }

  // ---------- status and model ----------
  function showStatus(s) {
    page.status = s;
    $('state').textContent = s.state;
    $('time').textContent = s.t === null ? '-' : s.t.toFixed(4) + ' s';
    $('wall').textContent = s.wall.toFixed(1) + ' s';
    $('periods').textContent = String(s.periods);
    $('dropped').textContent = String(s.dropped);
  }

  function showModel(m) {
    page.model = m;
    $('model').textContent = m.table ? m.model : 'Orvel RT monitor';
    $('tsamp').textContent = (m.tsamp * 1e6).toPrecision(6).replace(/\.?0+$/, '') + ' µs';
    $('mode').textContent = m.read_only ? 'Read-only monitor: parameters cannot be changed.' : '';
    if (!m.table) {
      $('notice').textContent = 'The model has no table: its blocks, parameters and signals are unknown.';
      $('add-scope').disabled = true;
    }
    showBlocks(m);
  }

  function showBlocks(m) {
    const box = $('blocks');
    box.textContent = '';
    page.paramInputs.clear();
    for (const b of m.blocks) {
      const div = document.createElement('div');
      div.className = 'block';
      const title = document.createElement('div');
      title.innerHTML = '<b></b> <span class="type"></span>';
      title.firstChild.textContent = b.name;
      title.lastChild.textContent = b.type + (b.str ? ` "${b.str}"` : '');
      div.appendChild(title);
      for (const p of b.params) div.appendChild(paramRow(b, p));
      box.appendChild(div);
    }
  }

  function paramRow(b, p) {
    const path = `${b.name}.${p.name}`;
    const row = document.createElement('div');
    row.className = 'param';
    const label = document.createElement('label');
    label.textContent = p.name;
    row.appendChild(label);
    const input = document.createElement('input');
    input.value = p.value === null ? 'NaN' : String(p.value);
    input.dataset.param = path;
    input.readOnly = !p.writable;
    input.title = p.writable ? 'Enter: write the value' : 'read-only';
    row.appendChild(input);
    const answer = document.createElement('span');
    answer.className = 'answer';
    answer.dataset.answer = path;
    row.appendChild(answer);
    if (p.writable) {
      input.addEventListener('keydown', (ev) => {
        if (ev.key !== 'Enter') return;
        answer.textContent = 'sent';
        answer.classList.remove('refused');
        setParam(path, Number(input.value));
      });
    }
    page.paramInputs.set(path, input);
    return row;
  }

  function setParam(path, value) {
    const id = page.nextWrite++;
    send({ type: 'set', id, param: path, value });
    return new Promise((resolve) => page.writes.set(id, resolve));
  }

  function showSetResult(m) {
    const answer = document.querySelector(`[data-answer="${CSS.escape(m.param)}"]`);
    if (answer) {
      answer.classList.toggle('refused', !m.ok);
      answer.textContent = m.ok ? `in effect: ${m.value} from period ${m.from_period}` : `refused: ${m.error}`;
    }
    if (m.ok) showParam(m.param, m.value);
    const resolve = page.writes.get(m.id);
    if (resolve) {
      page.writes.delete(m.id);
      resolve(m);
    }
  }

  function showParam(path, value) {
    const input = page.paramInputs.get(path);
    if (input && document.activeElement !== input) input.value = String(value);
  }

  // ---------- samples ----------
  // Binary frame: u32 kind, u32 m, u32 k, u32 0, m u32 signal numbers (padded
  // to 8 bytes), then k rows of m + 2 doubles: period, time, values.
  function onFrame(buf) {
    const head = new Uint32Array(buf, 0, 4);
    if (head[0] !== SAMPLE_FRAME) return;
    const m = head[1], k = head[2];
    const signals = new Uint32Array(buf, 16, m);
    const offset = 16 + 4 * (m + (m % 2));
    const rows = new Float64Array(buf, offset, k * (m + 2));
    for (const s of page.scopes) s.take(signals, rows, k);
  }

  class Scope {
    constructor(signalNumbers) {
      this.id = page.nextScope++;
      this.signals = [];  // signal numbers shown, in order
      this.window = 1.0;  // seconds of model time
      this.paused = false;
      this.autoscale = true;
      this.ymin = -1;
      this.ymax = 1;
      this.clear();
      this.build();
      for (const s of signalNumbers) this.toggle(s, true);
    }

    clear() {
      this.period = [];
      this.t = [];
      this.values = this.signals.map(() => []);
      this.first = 0;  // rows before it are outside the window, waiting to be cut
      this.dirty = true;
    }

    build() {
      const el = document.createElement('div');
      el.className = 'scope';
      el.dataset.scope = String(this.id);
      el.innerHTML = `
        <div class="controls">
          <b>Scope ${this.id}</b>
          <label>window <input type="number" class="window" min="0.001" step="any" value="${this.window}"> s</label>
          <label><input type="checkbox" class="pause"> pause</label>
          <label><input type="checkbox" class="autoscale" checked> autoscale</label>
          <label>y <input type="number" class="ymin" step="any" value="${this.ymin}"> to
            <input type="number" class="ymax" step="any" value="${this.ymax}"></label>
          <button type="button" class="csv">Save CSV</button>
          <button type="button" class="remove">Remove</button>
          <input type="search" class="filter" placeholder="filter signals">
        </div>
        <div class="signals"></div>
        <div class="plot"></div>`;
      const q = (sel) => el.querySelector(sel);
      q('.window').addEventListener('change', (ev) => {
        const w = Number(ev.target.value);
        if (w > 0) this.window = w;
        this.dirty = true;
      });
      q('.pause').addEventListener('change', (ev) => { this.paused = ev.target.checked; this.dirty = true; });
      q('.autoscale').addEventListener('change', (ev) => { this.autoscale = ev.target.checked; this.dirty = true; });
      q('.ymin').addEventListener('change', (ev) => { this.ymin = Number(ev.target.value); this.dirty = true; });
      q('.ymax').addEventListener('change', (ev) => { this.ymax = Number(ev.target.value); this.dirty = true; });
      q('.csv').addEventListener('click', () => this.save());
      q('.remove').addEventListener('click', () => removeScope(this));
      q('.filter').addEventListener('input', (ev) => {
        const f = ev.target.value.toLowerCase();
        for (const l of el.querySelectorAll('.signals label'))
          l.style.display = l.textContent.toLowerCase().includes(f) ? '' : 'none';
      });
      const list = q('.signals');
      page.model.signals.forEach((name, i) => {
        const label = document.createElement('label');
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.dataset.signal = name;
        box.addEventListener('change', () => this.toggle(i, box.checked));
        label.appendChild(box);
        label.appendChild(document.createTextNode(' ' + name));
        list.appendChild(label);
      });
      this.el = el;
      this.plotBox = q('.plot');
      $('scopes').appendChild(el);
      this.makePlot();
    }

    toggle(signal, on) {
      const at = this.signals.indexOf(signal);
      if (on && at < 0) this.signals.push(signal);
      if (!on && at >= 0) this.signals.splice(at, 1);
      const box = this.el.querySelectorAll('.signals input')[signal];
      if (box) box.checked = on;
      this.clear();
      this.makePlot();
      sendWatch();
    }

    makePlot() {
      if (this.plot) this.plot.destroy();
      const names = this.signals.map((s) => page.model.signals[s]);
      const palette = ['#1f77b4', '#d62728', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#7f7f7f',
        '#bcbd22', '#17becf'];
      const self = this;
      this.plot = new uPlot({
        width: Math.max(300, this.plotBox.clientWidth || 800),
        height: 260,
        scales: {
          x: { time: false },
          y: {
            range: (u, min, max) => {
              if (!self.autoscale) return [self.ymin, self.ymax];
              if (min === null || max === null) return [-1, 1];
              const pad = (max - min) * 0.05 || Math.abs(max) * 0.05 || 1;
              return [min - pad, max + pad];
            },
          },
        },
        cursor: { drag: { x: false, y: false } },
        series: [{ label: 'time (s)' }].concat(names.map((n, i) => ({
          label: n, stroke: palette[i % palette.length], width: 1, points: { show: false },
        }))),
        axes: [{}, {}],
      }, [[]].concat(names.map(() => [])), this.plotBox);
      this.dirty = true;
    }

    take(signals, rows, k) {
      if (this.paused || this.signals.length === 0) return;
      const stride = signals.length + 2;
      const at = this.signals.map((s) => signals.indexOf(s));
      if (at.every((a) => a < 0)) return;
      for (let r = 0; r < k; ++r) {
        const base = r * stride;
        this.period.push(rows[base]);
        this.t.push(rows[base + 1]);
        for (let j = 0; j < at.length; ++j) this.values[j].push(at[j] < 0 ? NaN : rows[base + 2 + at[j]]);
      }
      this.trim();
      this.dirty = true;
    }

    // Keeps the rows of the window; cutting happens in batches.
    trim() {
      const n = this.t.length;
      if (n === 0) return;
      const from = this.t[n - 1] - this.window;
      let i = this.first;
      while (i < n && this.t[i] < from) ++i;
      this.first = i;
      if (this.first > TRIM_SLACK) {
        this.period.splice(0, this.first);
        this.t.splice(0, this.first);
        for (const v of this.values) v.splice(0, this.first);
        this.first = 0;
      }
    }

    // Display only: at most two points (low and high) per pixel column.
    draw() {
      if (!this.dirty) return;
      this.dirty = false;
      this.trim();
      const n = this.t.length - this.first;
      const width = Math.max(100, this.plot.bbox.width / devicePixelRatio | 0);
      const x = [], ys = this.values.map(() => []);
      if (n <= 2 * width) {
        for (let i = this.first; i < this.t.length; ++i) {
          x.push(this.t[i]);
          for (let j = 0; j < ys.length; ++j) ys[j].push(this.values[j][i]);
        }
      } else {
        const per = n / width;
        for (let b = 0; b < width; ++b) {
          const lo = this.first + Math.floor(b * per), hi = this.first + Math.floor((b + 1) * per);
          if (hi <= lo) continue;
          x.push(this.t[lo], this.t[hi - 1]);
          for (let j = 0; j < ys.length; ++j) {
            const v = this.values[j];
            let mn = Infinity, mx = -Infinity, imn = lo, imx = lo;
            for (let i = lo; i < hi; ++i) {
              if (v[i] < mn) { mn = v[i]; imn = i; }
              if (v[i] > mx) { mx = v[i]; imx = i; }
            }
            if (mn === Infinity) { ys[j].push(NaN, NaN); continue; }
            if (imn <= imx) ys[j].push(mn, mx); else ys[j].push(mx, mn);
          }
        }
      }
      this.plot.setData([x].concat(ys));
    }

    // What the scope shows, every period of it, undecimated.
    csv() {
      const names = this.signals.map((s) => page.model.signals[s]);
      const lines = [['period', 'time'].concat(names).join(',')];
      for (let i = this.first; i < this.t.length; ++i) {
        const row = [this.period[i], this.t[i]];
        for (const v of this.values) row.push(v[i]);
        lines.push(row.join(','));
      }
      return lines.join('\n') + '\n';
    }

    save() {
      const blob = new Blob([this.csv()], { type: 'text/csv' });
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = `${page.model.model || 'model'}_scope${this.id}.csv`;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    }
  }

  function addScope(signals) {
    const s = new Scope(signals || []);
    page.scopes.push(s);
    return s;
  }

  function removeScope(s) {
    s.plot.destroy();
    s.el.remove();
    page.scopes.splice(page.scopes.indexOf(s), 1);
    sendWatch();
  }

  function sendWatch() {
    const all = new Set();
    for (const s of page.scopes) for (const n of s.signals) all.add(n);
    send({ type: 'watch', signals: Array.from(all).sort((a, b) => a - b) });
  }

  function frame() {
    for (const s of page.scopes) if (!s.paused) s.draw();
    requestAnimationFrame(frame);
  }

  $('add-scope').addEventListener('click', () => { if (page.model && page.model.table) addScope(); });
  window.addEventListener('resize', () => {
    for (const s of page.scopes) s.plot.setSize({ width: Math.max(300, s.plotBox.clientWidth), height: 260 });
  });

  // For scripts driving the page (the end-to-end test does).
  window.orvelMonitor = {
    page,
    addScope,
    setParam,
    scopeCsv: (i) => page.scopes[i].csv(),
  };

  connect();
  requestAnimationFrame(frame);
})();
