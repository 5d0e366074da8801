// orvel-studio's page. The diagram is the YAML file's tree (every scalar a
// string, as written); the page edits that tree, the server checks it with
// the generator's own reader and writes it back as YAML.
'use strict';

(() => {
  const TOKEN = document.body.dataset.token;
  const $ = (id) => document.getElementById(id);
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const BLOCK_W = 130;

  const st = {
    catalogue: new Map(),  // type -> catalogue entry
    doc: {},               // the diagram tree
    path: '',
    selected: new Set(),   // block names
    undo: [], redo: [],
    findings: [],
    flagged: new Map(),    // block name -> messages
    loops: [],             // sets of block names on an algebraic loop
    view: { x: 20, y: 20, k: 1 },
    drag: null,
    clipboard: null,
    checkTimer: 0,
    status: null,
    tuned: new Map(),      // "block.param" -> value written live
    hover: null,           // signal name under the mouse
    monitorSignals: null,  // signal names of the running model, by number
  };
  window.studio = st;  // for the browser tests and the curious

  // ---------------------------------------------------------------- server
  async function api(method, path, body) {
    const init = { method, headers: { 'X-Orvel-Token': TOKEN } };
    if (method === 'POST' && body === undefined) body = {};  // the server wants a body with its length
    if (body !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    const r = await fetch(path, init);
    const answer = await r.json();
    if (!r.ok) throw new Error(answer.error || `${r.status}`);
    return answer;
  }

  // ---------------------------------------------------------------- tree helpers
  const blocks = () => (Array.isArray(st.doc.blocks) ? st.doc.blocks : (st.doc.blocks = []));
  const blockNamed = (name) => blocks().find((b) => b.name === name);
  const list = (v) => (Array.isArray(v) ? v : v === undefined || v === null ? [] : [v]);
  const layout = () => {
    if (!st.doc.layout || typeof st.doc.layout !== 'object' || Array.isArray(st.doc.layout)) st.doc.layout = {};
    return st.doc.layout;
  };
  const position = (b) => {
    const p = layout()[b.name];
    return Array.isArray(p) && p.length === 2 ? [Number(p[0]), Number(p[1])] : null;
  };
  const setPosition = (b, x, y) => { layout()[b.name] = [String(Math.round(x)), String(Math.round(y))]; };

  function driverOf(signal) {
    for (const b of blocks()) {
      const outs = list(b.out);
      const j = outs.indexOf(signal);
      if (j >= 0) return { block: b, port: j };
    }
    return null;
  }

  function freshName(base) {
    const taken = new Set(blocks().map((b) => b.name));
    const stem = base.replace(/[^A-Za-z0-9_]/g, '_').replace(/^([0-9])/, '_$1');
    for (let i = 1; ; ++i) if (!taken.has(`${stem}${i}`)) return `${stem}${i}`;
  }

  function freshSignal(block, j, nout) {
    const taken = new Set();
    for (const b of blocks()) for (const s of list(b.out)) taken.add(s);
    let name = nout === 1 ? block.name : `${block.name}_${j + 1}`;
    while (taken.has(name)) name += '_';
    return name;
  }

  // Port counts a new block starts with: the catalogue's fixed count, else
  // its least, else one.
  function startCount(port) {
    if (port.fixed !== undefined) return port.fixed;
    if (port.min !== undefined) return Math.max(port.min, port.free ? 1 : 0);
    return 1;
  }

  // ---------------------------------------------------------------- undo
  function snapshot() { return JSON.stringify(st.doc); }
  function edit(change) {
    st.undo.push(snapshot());
    if (st.undo.length > 200) st.undo.shift();
    st.redo = [];
    change();
    changed();
  }
  function undo() {
    if (!st.undo.length) return;
    st.redo.push(snapshot());
    st.doc = JSON.parse(st.undo.pop());
    changed();
  }
  function redo() {
    if (!st.redo.length) return;
    st.undo.push(snapshot());
    st.doc = JSON.parse(st.redo.pop());
    changed();
  }
  function changed() {
    for (const name of [...st.selected]) if (!blockNamed(name)) st.selected.delete(name);
    render();
    showPanel();
    scheduleCheck();
  }

  // ---------------------------------------------------------------- editing
  function addBlock(type, x, y) {
    const t = st.catalogue.get(type);
    if (!t) return null;
    let made = null;
    edit(() => {
      const name = freshName(type);
      const b = { name, type };
      const nin = startCount(t.inputs), nout = startCount(t.outputs);
      if (nin > 0) b.in = Array(nin).fill('');
      if (nout > 0) b.out = [];
      blocks().push(b);
      for (let j = 0; j < nout; ++j) b.out.push(freshSignal(b, j, nout));
      setPosition(b, x, y);
      st.selected = new Set([name]);
      made = b;
    });
    return made;
  }

  function connect(fromName, j, toName, i) {
    edit(() => {
      const from = blockNamed(fromName), to = blockNamed(toName);
      const outs = list(from.out);
      if (!outs[j]) outs[j] = freshSignal(from, j, outs.length);
      from.out = outs;
      const ins = list(to.in);
      ins[i] = outs[j];
      to.in = ins;
    });
  }

  function disconnectInput(name, i) {
    edit(() => { const b = blockNamed(name); const ins = list(b.in); ins[i] = ''; b.in = ins; });
  }

  function deleteSelected() {
    if (!st.selected.size) return;
    edit(() => {
      const gone = new Set(st.selected);
      const lost = new Set();
      for (const b of blocks()) if (gone.has(b.name)) for (const s of list(b.out)) lost.add(s);
      st.doc.blocks = blocks().filter((b) => !gone.has(b.name));
      for (const b of blocks()) if (b.in) b.in = list(b.in).map((s) => (lost.has(s) ? '' : s));
      for (const name of gone) delete layout()[name];
      st.selected.clear();
    });
  }

  function copySelected() {
    st.clipboard = blocks().filter((b) => st.selected.has(b.name)).map((b) => ({ b: JSON.parse(JSON.stringify(b)), p: position(b) }));
  }

  // Pasted blocks keep the wires among themselves; inputs from outside are
  // left open.
  function paste() {
    if (!st.clipboard || !st.clipboard.length) return;
    edit(() => {
      const renamed = new Map();
      const fresh = [];
      for (const { b, p } of st.clipboard) {
        const copy = JSON.parse(JSON.stringify(b));
        copy.name = freshName(b.type);
        blocks().push(copy);
        const outs = list(b.out);
        copy.out = outs.length ? [] : undefined;
        outs.forEach((s, j) => { const n = freshSignal(copy, j, outs.length); renamed.set(s, n); copy.out.push(n); });
        if (!copy.out) delete copy.out;
        setPosition(copy, (p ? p[0] : 40) + 30, (p ? p[1] : 40) + 30);
        fresh.push(copy);
      }
      for (const c of fresh) if (c.in) c.in = list(c.in).map((s) => renamed.get(s) || '');
      st.selected = new Set(fresh.map((c) => c.name));
    });
  }

  function resizePorts(b, key, n) {
    const now = list(b[key]);
    if (n < now.length) {
      const lost = new Set(now.slice(n));
      if (key === 'out') for (const o of blocks()) if (o.in) o.in = list(o.in).map((s) => (lost.has(s) ? '' : s));
      b[key] = now.slice(0, n);
    } else {
      for (let k = now.length; k < n; ++k) now.push(key === 'out' ? freshSignal(b, k, n) : '');
      b[key] = now;
    }
    if (!b[key].length) delete b[key];
  }

  // ---------------------------------------------------------------- drawing
  function geometry(b) {
    const nin = list(b.in).length, nout = list(b.out).length;
    const h = Math.max(44, 18 + 18 * Math.max(nin, nout));
    const [x, y] = position(b) || [0, 0];
    const port = (n, k) => y + (h * (k + 1)) / (n + 1);
    return { x, y, w: BLOCK_W, h, inY: (i) => port(nin, i), outY: (j) => port(nout, j) };
  }

  function el(tag, attrs, parent) {
    const e = document.createElementNS(SVG_NS, tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (parent) parent.appendChild(e);
    return e;
  }

  function wirePath(x1, y1, x2, y2, g1, g2) {
    if (x2 >= x1 + 24) {
      const mx = Math.round((x1 + x2) / 2);
      return `M${x1},${y1} H${mx} V${y2} H${x2}`;
    }
    // Backwards: around below both blocks.
    const below = Math.max(g1.y + g1.h, g2.y + g2.h) + 18;
    return `M${x1},${y1} H${x1 + 14} V${below} H${x2 - 14} V${y2} H${x2}`;
  }

  function onLoop(a, b) { return st.loops.some((s) => s.has(a) && s.has(b)); }

  function render() {
    const gBlocks = $('blocks'), gWires = $('wires');
    gBlocks.textContent = '';
    gWires.textContent = '';
    const geo = new Map(blocks().map((b) => [b.name, geometry(b)]));
    for (const b of blocks()) {
      const g = geo.get(b.name);
      list(b.in).forEach((s, i) => {
        if (!s) return;
        const d = driverOf(s);
        if (!d) return;
        const gd = geo.get(d.block.name);
        const path = wirePath(gd.x + gd.w, gd.outY(d.port), g.x, g.inY(i), gd, g);
        const cls = 'wire' + (onLoop(d.block.name, b.name) ? ' error' : '');
        el('path', { d: path, class: cls, 'data-signal': s }, gWires);
        const hit = el('path', { d: path, class: 'wire hit', 'data-signal': s, 'data-to': b.name, 'data-port': i }, gWires);
        hit.addEventListener('mouseenter', (ev) => hoverSignal(s, ev));
        hit.addEventListener('mousemove', (ev) => moveTip(ev));
        hit.addEventListener('mouseleave', () => hoverSignal(null));
        hit.addEventListener('dblclick', () => disconnectInput(b.name, i));
      });
    }
    for (const b of blocks()) {
      const g = geo.get(b.name);
      const cls = ['block'];
      if (st.selected.has(b.name)) cls.push('selected');
      if (st.flagged.has(b.name)) cls.push('error');
      const node = el('g', { class: cls.join(' '), 'data-block': b.name }, gBlocks);
      const body = el('rect', { class: 'body', x: g.x, y: g.y, width: g.w, height: g.h, rx: 4 }, node);
      if (st.flagged.has(b.name)) el('title', {}, body).textContent = st.flagged.get(b.name).join('\n');
      el('text', { x: g.x + 8, y: g.y + 15 }, node).textContent = b.name;
      el('text', { x: g.x + 8, y: g.y + 29, class: 'type' }, node).textContent = b.type;
      node.addEventListener('mousedown', (ev) => startMove(ev, b.name));
      list(b.in).forEach((s, i) => {
        const p = el('circle', { class: 'port in', cx: g.x, cy: g.inY(i), r: 5, 'data-block': b.name, 'data-in': i }, node);
        el('title', {}, p).textContent = `${b.name} input ${i + 1}${s ? ': ' + s : ' (open)'}`;
      });
      list(b.out).forEach((s, j) => {
        const p = el('circle', { class: 'port out', cx: g.x + g.w, cy: g.outY(j), r: 5, 'data-block': b.name, 'data-out': j }, node);
        el('title', {}, p).textContent = `${b.name} output ${j + 1}: ${s}`;
        p.addEventListener('mousedown', (ev) => startWire(ev, b.name, j));
      });
    }
    applyView();
    showHeader();
  }

  // The header's fields follow the diagram, except the one being typed in:
  // a check that ends while the user types must not undo the typing.
  function showHeader() {
    const show = (id, value) => { if (document.activeElement !== $(id)) $(id).value = value; };
    show('model', st.doc.model ?? '');
    show('tsamp', st.doc.tsamp ?? '');
  }

  function applyView() {
    $('view').setAttribute('transform', `translate(${st.view.x},${st.view.y}) scale(${st.view.k})`);
  }

  // Page coordinates -> diagram coordinates.
  function toDiagram(ev) {
    const r = $('canvas').getBoundingClientRect();
    return [(ev.clientX - r.left - st.view.x) / st.view.k, (ev.clientY - r.top - st.view.y) / st.view.k];
  }

  // ---------------------------------------------------------------- mouse
  function startMove(ev, name) {
    if (ev.target.classList.contains('port')) return;
    ev.stopPropagation();
    if (ev.shiftKey) {
      if (st.selected.has(name)) st.selected.delete(name); else st.selected.add(name);
    } else if (!st.selected.has(name)) {
      st.selected = new Set([name]);
    }
    const [x0, y0] = toDiagram(ev);
    const start = new Map([...st.selected].map((n) => [n, position(blockNamed(n)) || [0, 0]]));
    st.drag = { kind: 'move', x0, y0, start, before: snapshot(), moved: false };
    render();
    showPanel();
  }

  function startWire(ev, name, j) {
    ev.stopPropagation();
    const [x0, y0] = toDiagram(ev);
    st.drag = { kind: 'wire', from: name, port: j, x0, y0 };
  }

  $('canvas').addEventListener('mousedown', (ev) => {
    if (ev.target.closest('.block')) return;
    st.selected.clear();
    render();
    showPanel();
    st.drag = { kind: 'pan', x: ev.clientX, y: ev.clientY, vx: st.view.x, vy: st.view.y };
  });

  window.addEventListener('mousemove', (ev) => {
    const d = st.drag;
    if (!d) return;
    if (d.kind === 'pan') {
      st.view.x = d.vx + ev.clientX - d.x;
      st.view.y = d.vy + ev.clientY - d.y;
      applyView();
    } else if (d.kind === 'move') {
      const [x, y] = toDiagram(ev);
      for (const [n, p] of d.start) setPosition(blockNamed(n), p[0] + x - d.x0, p[1] + y - d.y0);
      d.moved = true;
      render();
    } else if (d.kind === 'wire') {
      const [x, y] = toDiagram(ev);
      $('rubber').setAttribute('d', `M${d.x0},${d.y0} L${x},${y}`);
    }
  });

  window.addEventListener('mouseup', (ev) => {
    const d = st.drag;
    st.drag = null;
    if (!d) return;
    if (d.kind === 'move' && d.moved) {
      st.undo.push(d.before);
      st.redo = [];
      scheduleCheck();
    } else if (d.kind === 'wire') {
      $('rubber').setAttribute('d', '');
      const target = document.elementFromPoint(ev.clientX, ev.clientY);
      if (target && target.dataset && target.dataset.in !== undefined)
        connect(d.from, d.port, target.dataset.block, Number(target.dataset.in));
    }
  });

  $('canvas').addEventListener('wheel', (ev) => {
    ev.preventDefault();
    const r = $('canvas').getBoundingClientRect();
    const mx = ev.clientX - r.left, my = ev.clientY - r.top;
    const k = Math.min(4, Math.max(0.2, st.view.k * (ev.deltaY < 0 ? 1.1 : 1 / 1.1)));
    st.view.x = mx - ((mx - st.view.x) * k) / st.view.k;
    st.view.y = my - ((my - st.view.y) * k) / st.view.k;
    st.view.k = k;
    applyView();
  }, { passive: false });

  $('canvas').addEventListener('dragover', (ev) => ev.preventDefault());
  $('canvas').addEventListener('drop', (ev) => {
    ev.preventDefault();
    const type = ev.dataTransfer.getData('text/x-orvel-block');
    if (!type) return;
    const [x, y] = toDiagram(ev);
    addBlock(type, x - BLOCK_W / 2, y - 20);
  });

  window.addEventListener('keydown', (ev) => {
    const typing = ['INPUT', 'TEXTAREA', 'SELECT'].includes(document.activeElement.tagName);
    const ctrl = ev.ctrlKey || ev.metaKey;
    if (ctrl && ev.key === 's') { ev.preventDefault(); save(); return; }
    if (typing) return;
    if (ctrl && ev.key === 'z') { ev.preventDefault(); undo(); }
    else if (ctrl && (ev.key === 'y' || ev.key === 'Z')) { ev.preventDefault(); redo(); }
    else if (ctrl && ev.key === 'c') copySelected();
    else if (ctrl && ev.key === 'v') paste();
    else if (ev.key === 'Delete' || ev.key === 'Backspace') deleteSelected();
  });

  // ---------------------------------------------------------------- layout
  // Blocks without a position (all of them with `everything`) are placed by
  // dagre, left to right along the signal flow.
  function autoLayout(everything) {
    const missing = blocks().filter((b) => everything || !position(b));
    if (!missing.length) return;
    const g = new dagre.graphlib.Graph();
    g.setGraph({ rankdir: 'LR', nodesep: 24, ranksep: 60, marginx: 20, marginy: 20 });
    g.setDefaultEdgeLabel(() => ({}));
    for (const b of blocks()) g.setNode(b.name, { width: BLOCK_W, height: geometry(b).h });
    for (const b of blocks())
      for (const s of list(b.in)) {
        const d = s && driverOf(s);
        if (d && d.block.name !== b.name) g.setEdge(d.block.name, b.name);
      }
    dagre.layout(g);
    for (const b of missing) {
      const n = g.node(b.name);
      setPosition(b, n.x - n.width / 2, n.y - n.height / 2);
    }
  }

  function fit() {
    if (!blocks().length) return;
    const geo = blocks().map(geometry);
    const x0 = Math.min(...geo.map((g) => g.x)) - 30, y0 = Math.min(...geo.map((g) => g.y)) - 30;
    const x1 = Math.max(...geo.map((g) => g.x + g.w)) + 30, y1 = Math.max(...geo.map((g) => g.y + g.h)) + 40;
    const r = $('canvas').getBoundingClientRect();
    const k = Math.min(2, Math.max(0.2, Math.min(r.width / (x1 - x0), r.height / (y1 - y0))));
    st.view = { k, x: -x0 * k, y: -y0 * k };
    applyView();
  }

  // ---------------------------------------------------------------- palette
  function showPalette() {
    const filter = $('palette-filter').value.trim().toLowerCase();
    const families = new Map();
    for (const t of st.catalogue.values()) {
      if (filter && !t.type.toLowerCase().includes(filter) && !t.summary.toLowerCase().includes(filter)) continue;
      if (!families.has(t.family)) families.set(t.family, []);
      families.get(t.family).push(t);
    }
    const box = $('families');
    box.textContent = '';
    for (const [family, types] of [...families].sort((a, b) => a[0].localeCompare(b[0]))) {
      const det = document.createElement('details');
      det.open = filter !== '';
      det.dataset.family = family;
      const sum = document.createElement('summary');
      sum.textContent = `${family} (${types.length})`;
      det.appendChild(sum);
      for (const t of types) {
        const e = document.createElement('div');
        e.className = 'entry';
        e.draggable = true;
        e.dataset.type = t.type;
        e.title = 'drag onto the diagram, or double-click to add';
        e.innerHTML = '<b></b><small></small>';
        e.firstChild.textContent = t.type;
        e.lastChild.textContent = t.summary;
        e.addEventListener('dragstart', (ev) => ev.dataTransfer.setData('text/x-orvel-block', t.type));
        e.addEventListener('dblclick', () => {
          const r = $('canvas').getBoundingClientRect();
          const n = blocks().length;
          const [x, y] = [(r.width / 2 - st.view.x) / st.view.k - BLOCK_W / 2 + 20 * (n % 5), (r.height / 3 - st.view.y) / st.view.k + 20 * (n % 5)];
          addBlock(t.type, x, y);
        });
        det.appendChild(e);
      }
      box.appendChild(det);
    }
  }
  $('palette-filter').addEventListener('input', showPalette);

  // ---------------------------------------------------------------- parameters
  // "[1, 2]" or "[[0, 1], [-2, -3]]" -> nested lists of texts; anything else stays text.
  function parseValue(text) {
    const t = text.trim();
    if (!t.startsWith('[')) return t;
    let at = 0;
    const value = () => {
      while (t[at] === ' ') ++at;
      if (t[at] === '[') {
        ++at;
        const items = [];
        for (;;) {
          while (t[at] === ' ') ++at;
          if (t[at] === ']') { ++at; return items; }
          items.push(value());
          while (t[at] === ' ') ++at;
          if (t[at] === ',') ++at;
          else if (t[at] === ']') { ++at; return items; }
          else throw new Error('a list is [a, b, ...]');
        }
      }
      const start = at;
      while (at < t.length && !',]'.includes(t[at])) ++at;
      return t.slice(start, at).trim();
    };
    const v = value();
    if (t.slice(at).trim()) throw new Error('text after the list');
    return v;
  }
  const showValue = (v) => (Array.isArray(v) ? `[${v.map(showValue).join(', ')}]` : v === undefined || v === null ? '' : String(v));

  function paramRows(b, key, items, box) {
    const values = b[key];
    if (Array.isArray(values)) {  // positional, as written in the file
      box.appendChild(row(`${key} (by position)`, 'the list of the block reference, in order', showValue(values), (text) => {
        const v = text.trim() === '' ? undefined : parseValue(text.startsWith('[') ? text : `[${text}]`);
        if (v === undefined) delete b[key]; else b[key] = v;
      }));
      return;
    }
    for (const p of items) {
      const current = values && typeof values === 'object' ? values[p.name] : undefined;
      const hint = [p.meaning, p.unit && `unit: ${p.unit}`, p.count !== '1' && `entries: ${p.count}`,
        p.default !== undefined && `default: ${p.default}`, p.values && p.values.map((v) => `${v.value} ${v.meaning}`).join(', ')]
        .filter(Boolean).join('; ');
      const r = row(p.name, hint, showValue(current), (text) => {
        const obj = b[key] && typeof b[key] === 'object' && !Array.isArray(b[key]) ? b[key] : {};
        if (text.trim() === '') delete obj[p.name]; else obj[p.name] = parseValue(text);
        if (Object.keys(obj).length) b[key] = obj; else delete b[key];
      }, p.default, liveWritable(key, p) ? `${b.name}.${p.name}` : null);
      box.appendChild(r);
    }
  }

  // What the monitor lets a page write while the model runs: a real scalar
  // that is not fixed, an integer the catalogue marks live.
  const liveWritable = (key, p) => p.count === '1' && (key === 'real' ? !p.fixed : p.live);

  // One labelled field; `apply` changes the tree; `livePath` names the
  // parameter for live writes while the model runs.
  function row(label, hint, value, apply, placeholder, livePath) {
    const r = document.createElement('div');
    r.className = 'row';
    r.innerHTML = '<label></label><input spellcheck="false"><small></small><span class="answer"></span>';
    r.children[0].textContent = label;
    const input = r.children[1];
    input.value = value;
    input.dataset.param = label;
    if (placeholder !== undefined && placeholder !== null) input.placeholder = String(placeholder);
    r.children[2].textContent = hint || '';
    const answer = r.children[3];
    if (livePath) {
      const live = document.createElement('span');
      live.className = 'live';
      live.textContent = ' live';
      r.children[0].appendChild(live);
      answer.dataset.answer = livePath;
    }
    input.addEventListener('change', async () => {
      const running = st.status && st.status.run.running && st.status.run.linked;
      if (livePath && running && /^[-+0-9.eEinfa]+$/.test(input.value.trim())) {
        const v = Number(input.value);
        st.tuned.set(livePath, v);
        showTuned();
        answer.textContent = 'sent';
        answer.classList.remove('refused');
        try { await api('POST', '/api/live', { param: livePath, value: v }); } catch (e) { answer.textContent = e.message; answer.classList.add('refused'); }
        return;
      }
      try {
        edit(() => apply(input.value));
      } catch (e) {
        answer.textContent = e.message;
        answer.classList.add('refused');
      }
    });
    return r;
  }

  function showPanel() {
    const box = $('panel-block');
    const names = [...st.selected];
    if (names.length !== 1 || !blockNamed(names[0])) {
      box.hidden = true;
      $('panel-empty').hidden = false;
      showDiagramParameters();
      return;
    }
    $('panel-params').hidden = true;
    const b = blockNamed(names[0]);
    box.dataset.block = b.name;
    const t = st.catalogue.get(b.type) || { real: [], int: [], inputs: {}, outputs: {}, summary: 'not in the catalogue' };
    box.hidden = false;
    $('panel-empty').hidden = true;
    box.textContent = '';
    const head = document.createElement('div');
    head.innerHTML = '<h3></h3><small></small>';
    head.firstChild.textContent = b.type;
    head.lastChild.textContent = t.summary;
    box.appendChild(head);
    box.appendChild(row('name', 'unique in the diagram; names the block in -P and the monitor', b.name, (text) => {
      const name = text.trim();
      if (!/^[A-Za-z_][A-Za-z0-9_.]*$/.test(name)) throw new Error('a name is letters, digits, _ and .');
      if (blockNamed(name) && name !== b.name) throw new Error(`a block is named ${name} already`);
      const p = layout()[b.name];
      delete layout()[b.name];
      // Signals named after the block follow its new name.
      const renamed = new Map();
      b.out = b.out && list(b.out).map((s) => {
        if (s !== b.name && !s.startsWith(`${b.name}_`)) return s;
        const n = name + s.slice(b.name.length);
        if (driverOf(n)) return s;
        renamed.set(s, n);
        return n;
      });
      if (!b.out) delete b.out;
      for (const o of blocks()) if (o.in) o.in = list(o.in).map((s) => renamed.get(s) || s);
      b.name = name;
      if (p) layout()[name] = p;
      st.selected = new Set([name]);
    }));
    if (t.subsystem) {
      subsystemRows(b, box);
      return;
    }
    if (t.inputs.free) box.appendChild(row('inputs', `number of inputs (${t.inputs.meaning || ''})`, String(list(b.in).length), (text) => resizePorts(b, 'in', Math.max(0, parseInt(text, 10) || 0))));
    if (t.outputs.free) box.appendChild(row('outputs', `number of outputs (${t.outputs.meaning || ''})`, String(list(b.out).length), (text) => resizePorts(b, 'out', Math.max(0, parseInt(text, 10) || 0))));
    paramRows(b, 'real', t.real || [], box);
    paramRows(b, 'int', t.int || [], box);
    if (t.has_str) {
      box.appendChild(row('str', t.str_meaning, b.str ?? '', (text) => {
        if (text === '') delete b.str; else b.str = text;
        // A list of one character per input sets the number of inputs.
        if (t.inputs.free && /per input/.test(t.str_meaning) && text.length) resizePorts(b, 'in', text.length);
      }, t.str_default));
    }
    const sub = document.createElement('label');
    sub.innerHTML = '<input type="checkbox"> substep (runs in every sub-step round)';
    sub.firstChild.checked = b.substep === 'true';
    sub.firstChild.addEventListener('change', (ev) => edit(() => { if (ev.target.checked) b.substep = 'true'; else delete b.substep; }));
    box.appendChild(sub);
  }

  // A subsystem instance: its file, whose declared ports set the block's,
  // and an override for each parameter the file declares.
  async function subsystemRows(b, box) {
    const fileRow = row('file', 'the subsystem\'s diagram file, relative to this diagram', b.file ?? '', (text) => { b.file = text.trim(); });
    fileRow.querySelector('input').addEventListener('change', () => setTimeout(() => adoptPorts(b.name), 0));
    box.appendChild(fileRow);
    if (!b.file) return;
    let info;
    try { info = await api('POST', '/api/subsystem', { file: b.file }); } catch (e) {
      if ($('panel-block').dataset.block !== b.name) return;
      const a = fileRow.querySelector('.answer');
      a.textContent = e.message;
      a.classList.add('refused');
      return;
    }
    if ($('panel-block').dataset.block !== b.name) return;  // another block was selected meanwhile
    const ports = document.createElement('small');
    ports.textContent = `inputs: ${info.inputs.join(', ') || 'none'}; outputs: ${info.outputs.join(', ') || 'none'}`;
    box.appendChild(ports);
    for (const [name, value] of Object.entries(info.parameters)) {
      const current = b.parameters && typeof b.parameters === 'object' ? b.parameters[name] : undefined;
      box.appendChild(row(name, 'override of the subsystem\'s parameter; empty: its default', showValue(current), (text) => {
        const p = b.parameters && typeof b.parameters === 'object' ? b.parameters : {};
        if (text.trim() === '') delete p[name]; else p[name] = text.trim();
        if (Object.keys(p).length) b.parameters = p; else delete b.parameters;
      }, showValue(value)));
    }
    const open = document.createElement('button');
    open.textContent = `Open ${b.file}`;
    open.addEventListener('click', () => openDiagram(b.file).catch((e) => setState(e.message)));
    box.appendChild(open);
  }

  // The instance takes as many inputs and outputs as its file declares.
  async function adoptPorts(name) {
    const b = blockNamed(name);
    if (!b || !b.file) return;
    let info;
    try { info = await api('POST', '/api/subsystem', { file: b.file }); } catch (e) { return; }
    edit(() => {
      resizePorts(b, 'in', info.inputs.length);
      resizePorts(b, 'out', info.outputs.length);
    });
  }

  // The diagram's named numbers (`parameters:`), usable in any numeric
  // field; each may use the ones above it.
  function showDiagramParameters() {
    const box = $('panel-params');
    box.hidden = false;
    box.textContent = '';
    const head = document.createElement('h3');
    head.textContent = 'Diagram parameters';
    box.appendChild(head);
    const params = st.doc.parameters && typeof st.doc.parameters === 'object' && !Array.isArray(st.doc.parameters) ? st.doc.parameters : {};
    for (const [name, value] of Object.entries(params)) {
      box.appendChild(row(name, 'a number or an expression of the parameters above; empty removes it', showValue(value), (text) => {
        const p = st.doc.parameters;
        if (text.trim() === '') delete p[name]; else p[name] = text.trim();
        if (!Object.keys(p).length) delete st.doc.parameters;
      }));
    }
    const add = document.createElement('div');
    add.className = 'row';
    add.innerHTML = '<label>new parameter</label><span><input id="new-param-name" size="8" placeholder="name" spellcheck="false"> = <input id="new-param-value" size="10" placeholder="value" spellcheck="false"> <button id="new-param">Add</button></span><span class="answer"></span>';
    box.appendChild(add);
    $('new-param').addEventListener('click', () => {
      const name = $('new-param-name').value.trim(), value = $('new-param-value').value.trim();
      const answer = add.querySelector('.answer');
      if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(name) || !value) { answer.textContent = 'a name (letters, digits, _) and a value'; answer.classList.add('refused'); return; }
      edit(() => {
        // Written before the blocks that use it: the diagram's keys keep their order.
        if (!st.doc.parameters) {
          const doc = {};
          for (const [k, v] of Object.entries(st.doc)) { if (k === 'tsamp' || k === 'blocks') doc.parameters = doc.parameters || {}; doc[k] = v; }
          doc.parameters = doc.parameters || {};
          st.doc = doc;
        }
        st.doc.parameters[name] = value;
      });
    });
  }

  // ---------------------------------------------------------------- checks
  // Checks the diagram 250 ms after the last edit. `checked` counts the
  // edits whose check has come back, so a test (or the curious) can wait for
  // the findings of the diagram as it stands.
  function scheduleCheck() {
    clearTimeout(st.checkTimer);
    st.edits = (st.edits || 0) + 1;
    st.checkTimer = setTimeout(check, 250);
  }

  async function check() {
    const edits = st.edits || 0;
    let r;
    try { r = await api('POST', '/api/check', { doc: st.doc }); } catch (e) { $('findings').textContent = e.message; st.checked = edits; return; }
    if (edits !== (st.edits || 0)) return;  // an edit came meanwhile: its own check follows
    st.findings = r.findings;
    st.flagged = new Map();
    st.loops = [];
    for (const f of r.findings) {
      for (const name of f.blocks) {
        if (!st.flagged.has(name)) st.flagged.set(name, []);
        st.flagged.get(name).push(f.message);
      }
      if (/algebraic loop/.test(f.message)) st.loops.push(new Set(f.blocks));
    }
    const box = $('findings');
    box.textContent = '';
    $('finding-count').textContent = r.findings.length ? `(${r.findings.length})` : '';
    if (!r.findings.length) {
      const ok = document.createElement('div');
      ok.className = 'none';
      ok.textContent = 'The diagram generates: no errors.';
      box.appendChild(ok);
    }
    for (const f of r.findings) {
      const d = document.createElement('div');
      d.textContent = (f.line ? `${f.line}:${f.column}: ` : '') + f.message;
      d.dataset.blocks = f.blocks.join(' ');
      d.addEventListener('click', () => { st.selected = new Set(f.blocks); render(); showPanel(); });
      box.appendChild(d);
    }
    render();
    st.checked = edits;
  }

  // ---------------------------------------------------------------- files
  // The diagram as last opened or saved, positions aside: opening another
  // would lose what differs from it.
  const meaning = () => { const d = { ...st.doc }; delete d.layout; return JSON.stringify(d); };
  const unsaved = () => meaning() !== st.saved;

  async function openDiagram(path) {
    if (unsaved()) {
      setState('save the diagram (or undo its edits) before opening another');
      return;
    }
    const r = await api('POST', '/api/open', { path });
    load(r);
  }

  function load(r) {
    st.doc = r.doc && typeof r.doc === 'object' ? r.doc : {};
    st.path = r.path || '';
    $('path').value = st.path;
    st.saved = meaning();
    st.undo = [];
    st.redo = [];
    st.selected.clear();
    autoLayout(false);
    render();
    fit();
    showPanel();
    showFmu();
    st.edits = (st.edits || 0) + 1;  // a new diagram: its check is the one to wait for
    check();
  }

  async function save() {
    let path = $('path').value.trim();
    if (!path) {
      setState('give a file name (.yaml) to save the diagram in');
      $('path').focus();
      return false;
    }
    try {
      const r = await api('POST', '/api/save', { doc: st.doc, path });
      st.path = r.path;
      $('path').value = r.path;
      st.saved = meaning();
      setState(`saved ${r.path}`);
      return true;
    } catch (e) {
      setState(e.message);
      return false;
    }
  }

  function exportSvg() {
    const svg = $('canvas').cloneNode(true);
    svg.querySelectorAll('.hit, #rubber').forEach((e) => e.remove());
    const style = document.createElementNS(SVG_NS, 'style');
    style.textContent = [...document.styleSheets].flatMap((s) => [...s.cssRules].map((r) => r.cssText)).filter((t) => /block|port|wire/.test(t)).join('\n');
    svg.insertBefore(style, svg.firstChild);
    svg.setAttribute('xmlns', SVG_NS);
    const r = $('canvas').getBoundingClientRect();
    svg.setAttribute('width', r.width);
    svg.setAttribute('height', r.height);
    download(`${st.doc.model || 'diagram'}.svg`, new XMLSerializer().serializeToString(svg), 'image/svg+xml');
  }

  function download(name, text, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([text], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  // ---------------------------------------------------------------- fmu section
  function showFmu() {
    $('fmu-text').value = st.doc.fmu ? JSON.stringify(st.doc.fmu, null, 1) : '';
  }
  $('fmu-apply').addEventListener('click', () => {
    const text = $('fmu-text').value.trim();
    try {
      const v = text ? JSON.parse(text) : undefined;
      edit(() => { if (v === undefined) delete st.doc.fmu; else st.doc.fmu = v; });
      $('fmu-answer').textContent = 'applied';
    } catch (e) {
      $('fmu-answer').textContent = `not JSON: ${e.message}`;
    }
  });

  // ---------------------------------------------------------------- build and run
  function setState(text) { $('state').textContent = text; }

  function showTab(name) {
    for (const b of document.querySelectorAll('#tabs button')) b.classList.toggle('on', b.dataset.tab === name);
    for (const t of document.querySelectorAll('.tab')) t.hidden = t.id !== name;
  }
  for (const b of document.querySelectorAll('#tabs button')) b.addEventListener('click', () => showTab(b.dataset.tab));

  function showOutput(text) {
    const box = $('output');
    box.textContent = '';
    for (const line of text.split('\n')) {
      const names = [...line.matchAll(/'([A-Za-z_][A-Za-z0-9_.]*)'/g)].map((m) => m[1]).filter((n) => blockNamed(n));
      if (names.length && /error|refus|cannot|loop/i.test(line)) {
        const a = document.createElement('a');
        a.textContent = line;
        a.addEventListener('click', () => { st.selected = new Set(names); render(); showPanel(); });
        box.appendChild(a);
      } else {
        box.appendChild(document.createTextNode(line));
      }
      box.appendChild(document.createTextNode('\n'));
    }
  }

  async function build(fmu) {
    if (!(await save())) return;
    try {
      await api('POST', '/api/build', { fmu });
      st.lastJob = 'build';
      showTab('output');
      poll();
    } catch (e) { setState(e.message); }
  }

  async function run() {
    const t = Number($('final-time').value);
    try {
      await api('POST', '/api/run', { final_time: t > 0 ? t : null, realtime: $('realtime').checked });
      st.lastJob = 'run';
      st.monitorSignals = null;
      poll();
    } catch (e) { setState(e.message); }
  }

  let polling = false;
  async function poll() {
    if (polling) return;
    polling = true;
    try {
      for (;;) {
        const s = await api('GET', '/api/status');
        st.status = s;
        const b = s.build, r = s.run;
        showOutput(b.output + (r.output ? `\n--- run ---\n${r.output}` : ''));
        // The state of what was started last, a build or a run.
        if (b.running) setState('building ...');
        else if (r.running) setState(r.linked ? `running (monitor connected)${r.periods >= 0 ? `, ${r.periods} periods` : ''}` : 'running ...');
        else if (st.lastJob === 'run' && r.status >= 0) setState(`run ended with status ${r.status}`);
        else if (st.lastJob === 'build' && b.status >= 0) setState(b.status === 0 ? 'built' : `build failed (status ${b.status})`);
        if (r.monitor && $('monitor').dataset.url !== r.monitor) {
          $('monitor').dataset.url = r.monitor;
          $('monitor').src = r.monitor;
          showTab('run-pane');
        }
        if (r.running && r.linked) await liveValues();
        if (!b.running && !r.running) break;
        await new Promise((res) => setTimeout(res, 300));
      }
    } finally {
      polling = false;
    }
  }

  async function liveValues() {
    const signals = [];
    if (st.hover && st.monitorSignals) {
      const n = st.monitorSignals.indexOf(st.hover);
      if (n >= 0) signals.push(n);
    }
    const w = await api('POST', '/api/watch', { signals });
    if (w.model && Array.isArray(w.model.signals)) st.monitorSignals = w.model.signals;
    for (const res of w.results) {
      const a = document.querySelector(`[data-answer="${CSS.escape(res.param)}"]`);
      if (!a) continue;
      a.textContent = res.ok ? `in effect: ${res.value} from period ${res.from_period}` : `refused: ${res.error}`;
      a.classList.toggle('refused', !res.ok);
    }
    if (st.hover && signals.length && w.values[String(signals[0])] !== undefined)
      $('tip').textContent = `${st.hover} = ${w.values[String(signals[0])]}`;
  }

  function hoverSignal(signal, ev) {
    st.hover = signal;
    $('tip').hidden = !signal;
    if (signal) {
      $('tip').textContent = signal;
      moveTip(ev);
    }
  }
  function moveTip(ev) {
    const r = $('canvas-box').getBoundingClientRect();
    $('tip').style.left = `${ev.clientX - r.left + 12}px`;
    $('tip').style.top = `${ev.clientY - r.top + 12}px`;
  }

  function showTuned() {
    const box = $('tuned');
    box.textContent = '';
    if (!st.tuned.size) return;
    const text = document.createElement('span');
    text.textContent = `tuned live: ${[...st.tuned].map(([p, v]) => `${p} = ${v}`).join(', ')} `;
    box.appendChild(text);
    const keep = document.createElement('button');
    keep.id = 'keep';
    keep.textContent = 'Keep these values';
    keep.addEventListener('click', keepTuned);
    box.appendChild(keep);
  }

  // The values tuned on the running model go into the diagram, by name.
  function keepTuned() {
    edit(() => {
      for (const [path, v] of st.tuned) {
        const dot = path.lastIndexOf('.');
        const b = blockNamed(path.slice(0, dot));
        const name = path.slice(dot + 1);
        if (!b) continue;
        const t = st.catalogue.get(b.type);
        const key = t && t.int.some((p) => p.name === name) ? 'int' : 'real';
        if (Array.isArray(b[key])) {
          const items = t[key];
          const k = items.findIndex((p) => p.name === name);
          if (k >= 0) b[key][k] = String(v);
        } else {
          b[key] = b[key] && typeof b[key] === 'object' ? b[key] : {};
          b[key][name] = String(v);
        }
      }
      st.tuned.clear();
    });
    showTuned();
  }

  // ---------------------------------------------------------------- header
  $('model').addEventListener('change', () => edit(() => { st.doc.model = $('model').value.trim(); }));
  $('tsamp').addEventListener('change', () => edit(() => { st.doc.tsamp = $('tsamp').value.trim(); }));
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('layout').addEventListener('click', () => edit(() => autoLayout(true)));
  $('fit').addEventListener('click', fit);
  $('open').addEventListener('click', () => openDiagram($('path').value.trim()).catch((e) => setState(e.message)));
  $('save').addEventListener('click', save);
  $('export-svg').addEventListener('click', exportSvg);
  $('build').addEventListener('click', () => build(false));
  $('build-fmu').addEventListener('click', () => build(true));
  $('run').addEventListener('click', run);
  $('stop').addEventListener('click', () => api('POST', '/api/stop').then(poll).catch((e) => setState(e.message)));

  // ---------------------------------------------------------------- start
  (async () => {
    const c = await api('GET', '/api/catalogue');
    for (const t of c.blocks) st.catalogue.set(t.type, t);
    // A diagram of its own used as one block: its file declares its ports
    // and parameters (docs/diagrams.md, Subsystems).
    st.catalogue.set('subsystem', {
      type: 'subsystem', family: 'diagram', summary: 'Another diagram file used as one block: its inputs, outputs and parameters are the ones its file declares.',
      inputs: { free: true, count: 'nin', min: 0 }, outputs: { free: true, count: 'nout', min: 0 }, real: [], int: [], has_str: false, subsystem: true,
    });
    showPalette();
    const d = await api('GET', '/api/diagram');
    if (!d.doc || !Object.keys(d.doc).length) d.doc = { model: 'untitled', tsamp: '0.001', blocks: [] };
    load(d);
    document.body.dataset.ready = '1';
  })();
})();
