// The live monitor's page: status, scopes of watched signals (with trigger,
// axes and cursors), block parameters and the file of the values tuned here.
// Speaks the WebSocket protocol of docs/monitor.md.
(function () {
  'use strict';

  const token = new URLSearchParams(location.search).get('token') || '';
  const $ = (id) => document.getElementById(id);
  const SAMPLE_FRAME = 1;
  // Rows kept beyond a scope's window before old ones are cut away in one go.
  const TRIM_SLACK = 4096;
  // Signals of the scope a page opens with when the model records none.
  const FIRST_SIGNALS = 4;
  const AXIS_GROUPS = 4;
  const PALETTE = ['#1f77b4', '#d62728', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#7f7f7f',
    '#bcbd22', '#17becf'];

  const page = {
    ws: null,
    model: null,
    status: null,
    scopes: [],
    nextScope: 1,
    nextWrite: 1,
    frames: 0,  // sample frames received
    writes: new Map(),  // id -> resolve of the page's promise
    paramInputs: new Map(),  // "block.param" -> input element
    startValues: new Map(),  // "block.param" -> value when the page first saw the model
    values: new Map(),  // "block.param" -> value in effect, as the program last said
    kinds: new Map(),  // "block.param" -> 'real' | 'int'
    openedScope: false,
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
    const first = page.model === null;
    page.model = m;
    $('model').textContent = m.table ? m.model : 'Orvel RT monitor';
    $('tsamp').textContent = (m.tsamp * 1e6).toPrecision(6).replace(/\.?0+$/, '') + ' µs';
    $('mode').textContent = m.read_only ? 'Read-only monitor: parameters cannot be changed.' : '';
    if (!m.table) {
      $('notice').textContent = 'The model has no table: its blocks, parameters and signals are unknown.';
      $('add-scope').disabled = true;
      $('download-params').disabled = true;
    }
    for (const b of m.blocks) {
      for (const p of b.params) {
        const path = `${b.name}.${p.name}`;
        // A second model message (once the wiring is known) keeps what the page learnt since.
        if (first || !page.startValues.has(path)) page.startValues.set(path, p.value);
        if (first || !page.values.has(path)) page.values.set(path, p.value);
        page.kinds.set(path, p.kind);
      }
    }
    showBlocks(m);
    openFirstScope(m);
  }

  // The signals the model records: the inputs of its recording blocks, in
  // table order; null while the wiring is not known yet.
  function recordedSignals(m) {
    const recorders = m.blocks.filter((b) => b.type === 'toFile');
    if (recorders.length === 0) return [];
    if (recorders.some((b) => !b.inputs)) return null;
    const signals = [];
    for (const b of recorders)
      for (const s of b.inputs) if (s !== null && !signals.includes(s)) signals.push(s);
    return signals.slice(0, m.max_watched);
  }

  // The page opens on a live curve: one scope of the recorded signals, or of
  // the first few when nothing is recorded.
  function openFirstScope(m) {
    if (page.openedScope || !m.table || m.signals.length === 0) return;
    let signals = recordedSignals(m);
    if (signals === null) return;  // the next model message has the wiring
    if (signals.length === 0) signals = m.signals.slice(0, FIRST_SIGNALS).map((_, i) => i);
    page.openedScope = true;
    addScope(signals);
  }

  // Blocks with something to edit first; the others folded; one filter.
  function showBlocks(m) {
    const box = $('blocks');
    box.textContent = '';
    page.paramInputs.clear();
    // On a read-only monitor the blocks one could tune elsewhere still come first.
    const editable = (b) => b.params.some((p) => p.writable || p.live);
    const rest = document.createElement('details');
    rest.id = 'other-blocks';
    const summary = document.createElement('summary');
    const others = m.blocks.filter((b) => !editable(b));
    summary.textContent = `Blocks with nothing to edit (${others.length})`;
    rest.appendChild(summary);
    for (const b of m.blocks.filter(editable)) box.appendChild(blockEntry(b));
    for (const b of others) rest.appendChild(blockEntry(b));
    if (others.length > 0) box.appendChild(rest);
    filterBlocks();
  }

  function blockEntry(b) {
    const div = document.createElement('div');
    div.className = 'block';
    div.dataset.block = b.name;
    div.dataset.search = `${b.name} ${b.type}`.toLowerCase();
    const title = document.createElement('div');
    title.innerHTML = '<b></b> <span class="type"></span>';
    title.firstChild.textContent = b.name;
    title.lastChild.textContent = b.type + (b.str ? ` "${b.str}"` : '');
    div.appendChild(title);
    for (const p of b.params) div.appendChild(paramRow(b, p));
    return div;
  }

  function filterBlocks() {
    const f = $('block-filter').value.trim().toLowerCase();
    for (const el of document.querySelectorAll('#blocks .block'))
      el.style.display = f === '' || el.dataset.search.includes(f) ? '' : 'none';
    // A filter looks into the folded blocks too.
    if (f !== '' && $('other-blocks')) $('other-blocks').open = true;
  }

  function paramRow(b, p) {
    const path = `${b.name}.${p.name}`;
    const row = document.createElement('div');
    row.className = 'param';
    const label = document.createElement('label');
    label.textContent = p.name;
    row.appendChild(label);
    const input = document.createElement('input');
    const value = page.values.has(path) ? page.values.get(path) : p.value;
    input.value = value === null ? 'NaN' : String(value);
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
    else {  // the program kept the value it had
      const input = page.paramInputs.get(m.param);
      if (input && page.values.has(m.param)) input.value = String(page.values.get(m.param));
    }
    const resolve = page.writes.get(m.id);
    if (resolve) {
      page.writes.delete(m.id);
      resolve(m);
    }
  }

  function showParam(path, value) {
    page.values.set(path, value);
    const input = page.paramInputs.get(path);
    if (input && document.activeElement !== input) input.value = String(value);
  }

  // ---------- the parameter file ----------
  // The values changed while this page was open, as a -P FILE.yaml reads
  // them: one "BLOCK.PARAM": VALUE per line, keys quoted (block names may
  // hold any character), numbers in their shortest exact form.
  function paramFile() {
    const lines = [`# Values tuned on the live monitor of ${page.model ? page.model.model : 'the model'}.`,
      '# Start a run with them: PROGRAM -P THIS_FILE.yaml (after the -P options of this run).'];
    for (const [path, value] of page.values) {
      if (value === null || value === page.startValues.get(path)) continue;
      lines.push(`${JSON.stringify(path)}: ${String(value)}`);
    }
    return lines.join('\n') + '\n';
  }

  function downloadParams() {
    download(paramFile(), 'application/yaml', `${page.model.model || 'model'}_tuned.yaml`);
  }

  function download(text, type, name) {
    const blob = new Blob([text], { type });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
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
    ++page.frames;
    for (const s of page.scopes) s.take(signals, rows, k);
  }

  // The last row at or before time t (a sample holds until the next), -1 if none.
  function rowAt(times, from, t) {
    let lo = from, hi = times.length - 1, found = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (times[mid] <= t) { found = mid; lo = mid + 1; } else hi = mid - 1;
    }
    return found;
  }

  class Scope {
    constructor(signalNumbers) {
      this.id = page.nextScope++;
      this.signals = [];  // signal numbers shown, in order
      this.groups = [];  // axis group (1..AXIS_GROUPS) of each shown signal
      this.window = 1.0;  // seconds of model time
      this.paused = false;
      this.autoscale = true;
      this.ymin = -1;
      this.ymax = 1;
      // Trigger: off (rolling), normal (every edge) or single (the first, then stop).
      this.trigger = { mode: 'off', source: -1, edge: 'rising', level: 0, pre: 0.1 };
      this.armed = false;
      this.pending = -1;  // row of an edge found, waiting for the rows after it
      this.capture = null;  // { period, t, values, triggerPeriod, triggerTime }
      this.cursors = [null, null];  // model times, null when not placed
      this.clear();
      this.build();
      for (const s of signalNumbers) this.toggle(s, true);
    }

    clear() {
      this.period = [];
      this.t = [];
      this.values = this.signals.map(() => []);
      this.first = 0;  // rows before it are outside the window, waiting to be cut
      this.scanned = 1;  // rows before it were searched for an edge
      this.pending = -1;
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
        <div class="controls trigger">
          <label>trigger <select class="trigger-mode">
            <option value="off">off (rolling)</option><option value="normal">normal</option>
            <option value="single">single shot</option></select></label>
          <label>on <select class="trigger-source"></select></label>
          <select class="trigger-edge"><option value="rising">rising</option><option value="falling">falling</option></select>
          <label>level <input type="number" class="trigger-level" step="any" value="0"></label>
          <label>pre-trigger <input type="number" class="trigger-pre" min="0" max="1" step="0.05" value="0.1"></label>
          <button type="button" class="arm">Arm</button>
          <span class="trigger-state"></span>
        </div>
        <div class="signals"></div>
        <div class="shown"></div>
        <div class="plot"></div>
        <div class="controls cursors">
          <label>cursor 1 <input type="number" class="cursor-1" step="any" placeholder="t (s)"></label>
          <label>cursor 2 <input type="number" class="cursor-2" step="any" placeholder="t (s)"></label>
          <span class="hint">click the plot: cursor 1, shift-click: cursor 2</span>
        </div>
        <table class="cursor-readout"></table>`;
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
      const triggerInput = () => {
        this.setTrigger({
          mode: q('.trigger-mode').value,
          source: Number(q('.trigger-source').value),
          edge: q('.trigger-edge').value,
          level: Number(q('.trigger-level').value),
          pre: Number(q('.trigger-pre').value),
        });
      };
      for (const c of ['.trigger-mode', '.trigger-source', '.trigger-edge', '.trigger-level', '.trigger-pre'])
        q(c).addEventListener('change', triggerInput);
      q('.arm').addEventListener('click', () => this.arm());
      for (const i of [0, 1]) {
        q(`.cursor-${i + 1}`).addEventListener('change', (ev) => {
          this.setCursor(i, ev.target.value === '' ? null : Number(ev.target.value));
        });
      }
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

    // A signal on or off. The rows already kept stay: a new signal shows
    // from the next frame that carries it, the others keep their history.
    toggle(signal, on) {
      const at = this.signals.indexOf(signal);
      if (on && at < 0) {
        this.signals.push(signal);
        this.groups.push(1);
        this.values.push(new Array(this.t.length).fill(NaN));
        if (this.capture) this.capture.values.push(new Array(this.capture.t.length).fill(NaN));
      }
      if (!on && at >= 0) {
        this.signals.splice(at, 1);
        this.groups.splice(at, 1);
        this.values.splice(at, 1);
        if (this.capture) this.capture.values.splice(at, 1);
      }
      const box = this.el.querySelectorAll('.signals input')[signal];
      if (box) box.checked = on;
      if (!this.signals.includes(this.trigger.source)) this.trigger.source = this.signals.length > 0 ? this.signals[0] : -1;
      this.showControls();
      this.makePlot();
      sendWatch();
    }

    // Signals shown, each with its axis group.
    showControls() {
      const shown = this.el.querySelector('.shown');
      shown.textContent = '';
      this.signals.forEach((s, j) => {
        const label = document.createElement('label');
        label.style.color = PALETTE[j % PALETTE.length];
        label.appendChild(document.createTextNode(page.model.signals[s] + ' axis '));
        const select = document.createElement('select');
        select.className = 'axis';
        select.dataset.signal = page.model.signals[s];
        for (let g = 1; g <= AXIS_GROUPS; ++g) select.add(new Option(String(g), String(g), false, this.groups[j] === g));
        select.addEventListener('change', () => this.setAxis(s, Number(select.value)));
        label.appendChild(select);
        shown.appendChild(label);
      });
      const source = this.el.querySelector('.trigger-source');
      source.textContent = '';
      for (const s of this.signals) source.add(new Option(page.model.signals[s], String(s), false, s === this.trigger.source));
    }

    setAxis(signal, group) {
      const j = this.signals.indexOf(signal);
      if (j < 0 || !(group >= 1 && group <= AXIS_GROUPS)) return;
      this.groups[j] = group;
      this.showControls();
      this.makePlot();
    }

    setTrigger(t) {
      this.trigger = { ...this.trigger, ...t };
      if (!this.signals.includes(this.trigger.source)) this.trigger.source = this.signals.length > 0 ? this.signals[0] : -1;
      this.trigger.pre = Math.min(1, Math.max(0, this.trigger.pre || 0));
      const q = (sel) => this.el.querySelector(sel);
      q('.trigger-mode').value = this.trigger.mode;
      q('.trigger-source').value = String(this.trigger.source);
      q('.trigger-edge').value = this.trigger.edge;
      q('.trigger-level').value = String(this.trigger.level);
      q('.trigger-pre').value = String(this.trigger.pre);
      this.arm();
    }

    // Waits for the next edge from the rows to come (a capture stays shown
    // until a new one replaces it).
    arm() {
      this.armed = this.trigger.mode !== 'off';
      this.pending = -1;
      this.scanned = Math.max(1, this.t.length);
      this.showTriggerState();
      this.dirty = true;
    }

    showTriggerState() {
      const text = this.trigger.mode === 'off' ? ''
        : this.armed ? (this.pending >= 0 ? 'triggered, filling' : 'armed, waiting for the edge')
          : 'stopped (single shot): Arm for the next';
      this.el.querySelector('.trigger-state').textContent = text;
    }

    setCursor(i, t) {
      this.cursors[i] = t === null || Number.isNaN(t) ? null : t;
      this.el.querySelector(`.cursor-${i + 1}`).value = this.cursors[i] === null ? '' : String(this.cursors[i]);
      this.showReadout();
      if (this.plot) this.plot.redraw(false);
    }

    // The rows the plot shows: the capture in trigger mode, else the window.
    shownRows() {
      if (this.trigger.mode !== 'off') {
        const c = this.capture;
        return c ? { period: c.period, t: c.t, values: c.values, from: 0 } : { period: [], t: [], values: this.values.map(() => []), from: 0 };
      }
      return { period: this.period, t: this.t, values: this.values, from: this.first };
    }

    // For each signal: its values at both cursors and their difference.
    readout() {
      const rows = this.shownRows();
      const at = this.cursors.map((c) => (c === null ? -1 : rowAt(rows.t, rows.from, c)));
      const value = (j, r) => (r < 0 ? null : rows.values[j][r]);
      const result = {
        t: at.map((r) => (r < 0 ? null : rows.t[r])),
        period: at.map((r) => (r < 0 ? null : rows.period[r])),
        signals: this.signals.map((s, j) => {
          const a = value(j, at[0]), b = value(j, at[1]);
          return { name: page.model.signals[s], a, b, diff: a === null || b === null ? null : b - a };
        }),
      };
      result.dt = result.t[0] === null || result.t[1] === null ? null : result.t[1] - result.t[0];
      return result;
    }

    showReadout() {
      const table = this.el.querySelector('.cursor-readout');
      table.textContent = '';
      if (this.cursors.every((c) => c === null)) return;
      const r = this.readout();
      const show = (x) => (x === null ? '-' : String(x));
      const row = (cells, tag) => {
        const tr = document.createElement('tr');
        for (const c of cells) {
          const td = document.createElement(tag);
          td.textContent = c;
          tr.appendChild(td);
        }
        table.appendChild(tr);
      };
      row(['', 'cursor 1', 'cursor 2', '2 − 1'], 'th');
      row(['time (s)', show(r.t[0]), show(r.t[1]), show(r.dt)], 'td');
      for (const s of r.signals) row([s.name, show(s.a), show(s.b), show(s.diff)], 'td');
    }

    makePlot() {
      if (this.plot) this.plot.destroy();
      const names = this.signals.map((s) => page.model.signals[s]);
      const self = this;
      const used = [...new Set(this.groups)].sort((a, b) => a - b);
      const range = (u, min, max) => {
        if (!self.autoscale) return [self.ymin, self.ymax];
        if (min === null || max === null) return [-1, 1];
        const pad = (max - min) * 0.05 || Math.abs(max) * 0.05 || 1;
        return [min - pad, max + pad];
      };
      const scales = { x: { time: false } };
      const axes = [{}];
      used.forEach((g, i) => {
        scales[`y${g}`] = { range };
        axes.push({ scale: `y${g}`, side: i % 2 === 0 ? 3 : 1, grid: { show: i === 0 }, label: used.length > 1 ? `axis ${g}` : '' });
      });
      if (used.length === 0) {
        scales.y1 = { range };
        axes.push({ scale: 'y1' });
      }
      this.plot = new uPlot({
        width: Math.max(300, this.plotBox.clientWidth || 800),
        height: 260,
        scales,
        cursor: { drag: { x: false, y: false } },
        series: [{ label: 'time (s)' }].concat(names.map((n, i) => ({
          label: n, scale: `y${this.groups[i]}`, stroke: PALETTE[i % PALETTE.length], width: 1, points: { show: false },
        }))),
        axes,
        hooks: { draw: [(u) => self.drawMarks(u)] },
      }, [[]].concat(names.map(() => [])), this.plotBox);
      this.plot.over.addEventListener('click', (ev) => {
        const t = this.plot.posToVal(ev.offsetX, 'x');
        this.setCursor(ev.shiftKey ? 1 : 0, t);
      });
      this.dirty = true;
    }

    // Cursor lines, and the trigger's instant in a capture.
    drawMarks(u) {
      const ctx = u.ctx;
      const line = (t, color, dash) => {
        const x = u.valToPos(t, 'x', true);
        if (!(x >= u.bbox.left && x <= u.bbox.left + u.bbox.width)) return;
        ctx.save();
        ctx.strokeStyle = color;
        ctx.setLineDash(dash);
        ctx.beginPath();
        ctx.moveTo(x, u.bbox.top);
        ctx.lineTo(x, u.bbox.top + u.bbox.height);
        ctx.stroke();
        ctx.restore();
      };
      if (this.trigger.mode !== 'off' && this.capture) line(this.capture.triggerTime, '#999', [2, 3]);
      if (this.cursors[0] !== null) line(this.cursors[0], '#000', [6, 3]);
      if (this.cursors[1] !== null) line(this.cursors[1], '#555', [2, 2]);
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
      if (this.armed) this.watchForEdge();
      this.trim();
      this.dirty = true;
    }

    // Finds the edge on the trigger source, then waits for the rows after
    // it and keeps one window: `pre` of it before the edge, the rest after.
    watchForEdge() {
      const j = this.signals.indexOf(this.trigger.source);
      if (j < 0) return;
      const v = this.values[j], n = this.t.length, level = this.trigger.level;
      const rising = this.trigger.edge === 'rising';
      for (let i = Math.max(this.scanned, this.first + 1); this.pending < 0 && i < n; ++i) {
        const a = v[i - 1], b = v[i];
        if (rising ? a < level && b >= level : a > level && b <= level) this.pending = i;
        this.scanned = i + 1;
      }
      if (this.pending < 0) return;
      const tt = this.t[this.pending];
      const before = this.trigger.pre * this.window, after = this.window - before;
      if (this.t[n - 1] < tt + after) {
        this.showTriggerState();
        return;
      }
      let from = this.pending;
      while (from > 0 && this.t[from - 1] >= tt - before) --from;
      let to = this.pending;
      while (to + 1 < n && this.t[to + 1] <= tt + after) ++to;
      this.capture = {
        period: this.period.slice(from, to + 1),
        t: this.t.slice(from, to + 1),
        values: this.values.map((col) => col.slice(from, to + 1)),
        triggerPeriod: this.period[this.pending],
        triggerTime: tt,
      };
      this.scanned = to + 1;  // the next edge comes after this capture
      this.pending = -1;
      if (this.trigger.mode === 'single') this.armed = false;
      this.showTriggerState();
      this.showReadout();
    }

    // Keeps the rows of the window (and those an edge being filled needs);
    // cutting happens in batches.
    trim() {
      const n = this.t.length;
      if (n === 0) return;
      let from = this.t[n - 1] - this.window;
      if (this.pending >= 0) from = Math.min(from, this.t[this.pending] - this.trigger.pre * this.window);
      let i = this.first;
      while (i < n && this.t[i] < from) ++i;
      this.first = i;
      if (this.first > TRIM_SLACK) {
        this.period.splice(0, this.first);
        this.t.splice(0, this.first);
        for (const v of this.values) v.splice(0, this.first);
        if (this.pending >= 0) this.pending -= this.first;
        this.scanned = Math.max(1, this.scanned - this.first);
        this.first = 0;
      }
    }

    // Display only: at most two points (low and high) per pixel column.
    draw() {
      if (!this.dirty) return;
      this.dirty = false;
      this.trim();
      const rows = this.shownRows();
      const n = rows.t.length - rows.from;
      const width = Math.max(100, this.plot.bbox.width / devicePixelRatio | 0);
      const x = [], ys = rows.values.map(() => []);
      if (n <= 2 * width) {
        for (let i = rows.from; i < rows.t.length; ++i) {
          x.push(rows.t[i]);
          for (let j = 0; j < ys.length; ++j) ys[j].push(rows.values[j][i]);
        }
      } else {
        const per = n / width;
        for (let b = 0; b < width; ++b) {
          const lo = rows.from + Math.floor(b * per), hi = rows.from + Math.floor((b + 1) * per);
          if (hi <= lo) continue;
          x.push(rows.t[lo], rows.t[hi - 1]);
          for (let j = 0; j < ys.length; ++j) {
            const v = rows.values[j];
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
      if (this.cursors.some((c) => c !== null)) this.showReadout();
    }

    // What the scope shows (the capture in trigger mode), every period of
    // it, undecimated.
    csv() {
      const rows = this.shownRows();
      const names = this.signals.map((s) => page.model.signals[s]);
      const lines = [['period', 'time'].concat(names).join(',')];
      for (let i = rows.from; i < rows.t.length; ++i) {
        const row = [rows.period[i], rows.t[i]];
        for (const v of rows.values) row.push(v[i]);
        lines.push(row.join(','));
      }
      return lines.join('\n') + '\n';
    }

    save() {
      download(this.csv(), 'text/csv', `${page.model.model || 'model'}_scope${this.id}.csv`);
    }
  }

  function addScope(signals) {
    const s = new Scope(signals || []);
    page.scopes.push(s);
    sendWatch();  // the scope's own signals: it was not in the list while it was made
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
  $('block-filter').addEventListener('input', filterBlocks);
  $('download-params').addEventListener('click', () => { if (page.model && page.model.table) downloadParams(); });
  window.addEventListener('resize', () => {
    for (const s of page.scopes) s.plot.setSize({ width: Math.max(300, s.plotBox.clientWidth), height: 260 });
  });

  // For scripts driving the page (the end-to-end tests do).
  window.orvelMonitor = {
    page,
    addScope,
    setParam,
    paramFile,
    scopeCsv: (i) => page.scopes[i].csv(),
  };

  connect();
  requestAnimationFrame(frame);
})();
