// The page of one report: header and landmarks, timeline, records, tree.
const records = data.records;
const header = data.header;
const nameOf = (r) => r.image || '(no image)';

function headerPart() {
  document.title = `Start-up: ${header.file}`;
  const fact = (label, value, bad) => el('span', bad ? { class: 'bad' } : {}, `${label} `, el('b', {}, value));
  return [
    el('h1', {}, `Start-up: ${header.file}`),
    el('div', { class: 'facts' },
      fact('collected', header.collectTimeUtc),
      fact('uptime then', header.uptime),
      fact('records', grouped(header.recordCount)),
      fact('enumeration error', String(header.collectError), header.collectError !== 0),
      fact('format version', String(header.formatVersion))),
    el('nav', {}, ...['timeline', 'records', 'tree'].map((id) => el('a', { href: `#${id}` }, id))),
  ];
}

// What one process is, for the details panel.
function describe(r) {
  const parent = isNA(r.parent) ? '' : ` (${nameOf(records[r.parent])})`;
  const rows = [
    ['pid', String(r.pid)], ['parent pid', `${r.ppid}${parent}`],
    ['start', ms(r.start) + (r.negativeStart ? ' (negative start tick: cannot be right)' : '')],
    ['CPU', ms(r.cpu)], ['reads', `${grouped(r.readOps)} ops, ${humanBytes(r.readBytes)}`],
    ['writes', `${grouped(r.writeOps)} ops, ${humanBytes(r.writeBytes)}`],
    ['failure', r.failure || 'none'], ['image path', r.path || NA], ['command line', r.command || NA],
  ];
  return [el('b', {}, nameOf(r)), el('dl', {}, ...rows.flatMap(([k, v]) => [el('dt', {}, k), el('dd', {}, v)]))];
}

// A grid step in ms giving at most about 12 lines over the span.
function gridStep(span) {
  for (let decade = 1; ; decade *= 10)
    for (const s of [1, 2, 5]) if (span / (s * decade) <= 12) return s * decade;
}

function timelinePart() {
  const t = data.timeline;
  const rowH = 14, barH = 10, labelW = 330, axisH = 24, indent = 10, maxIndent = 16;
  const details = el('div', { class: 'details' }, el('span', { class: 'note' }, 'Point at a bar for its process; click to keep it here.'));
  const axis = svgEl('svg', { height: axisH });
  const rowsSvg = svgEl('svg', { height: rowH * t.rows.length + 4 });
  const chart = el('div', { class: 'chart' }, axis, rowsSvg);
  let view = [0, t.endMs];
  let pinned = null;
  let chosen = null;

  const width = () => Math.max(720, chart.clientWidth - 2);
  const x = (ms, w) => labelW + ((ms - view[0]) / (view[1] - view[0])) * (w - labelW - 12);
  const timeAt = (px, w) => view[0] + ((px - labelW) / (w - labelW - 12)) * (view[1] - view[0]);

  function show(k) {
    if (chosen) chosen.classList.remove('chosen');
    chosen = k === null ? null : rowsSvg.querySelector(`rect.bar[data-row="${k}"]`);
    if (chosen) chosen.classList.add('chosen');
    if (k === null) return;
    details.replaceChildren(...describe(records[t.rows[k].record]),
      el('div', { class: 'pinned' }, pinned === k ? 'kept (click again to let go)' : ''));
  }

  function render() {
    const w = width();
    axis.setAttribute('width', w);
    rowsSvg.setAttribute('width', w);
    const span = view[1] - view[0];
    const step = gridStep(span);
    const decimals = Math.max(0, Math.ceil(-Math.log10(step / 1000)));
    const grid = [];
    for (let g = Math.ceil(view[0] / step) * step; g <= view[1]; g += step) grid.push(g);
    axis.replaceChildren(...grid.map((g) => svgEl('text', { class: 'tick', x: x(g, w), y: 16 }, `${(g / 1000).toFixed(decimals)} s`)));
    const chartH = rowH * t.rows.length + 4;
    const clip = svgEl('clipPath', { id: 'bars-area' }, svgEl('rect', { x: labelW, y: 0, width: w - labelW, height: chartH }));
    const labelClip = svgEl('clipPath', { id: 'labels-area' }, svgEl('rect', { x: 0, y: 0, width: labelW - 6, height: chartH }));
    const bands = [], labels = [], bars = [];
    t.rows.forEach((row, k) => {
      const r = records[row.record];
      const y = rowH * k;
      if (k % 2 === 1) bands.push(svgEl('rect', { class: 'band', x: 0, y, width: w, height: rowH }));
      labels.push(svgEl('text', { class: row.negative ? 'label negative' : 'label', x: 8 + indent * Math.min(row.depth, maxIndent), y: y + rowH - 3 },
        nameOf(r) + (row.negative ? ' !' : '')));
      const x0 = Math.max(labelW - 1, x(r.start, w));
      const x1 = x(t.endMs, w);
      if (x1 < labelW) return;
      const bar = svgEl('rect', { class: row.negative ? 'bar negative' : 'bar', 'data-row': k, x: x0, y: y + (rowH - barH) / 2, width: Math.max(1, x1 - x0), height: barH });
      bar.style.fill = row.fill;
      bars.push(bar);
    });
    const lines = grid.map((g) => svgEl('line', { class: 'grid', x1: x(g, w), x2: x(g, w), y1: 0, y2: chartH }));
    const end = svgEl('line', { class: 'end', x1: x(t.endMs, w), x2: x(t.endMs, w), y1: 0, y2: chartH });
    rowsSvg.replaceChildren(svgEl('defs', {}, clip, labelClip), ...bands,
      svgEl('g', { 'clip-path': 'url(#labels-area)' }, ...labels),
      svgEl('g', { 'clip-path': 'url(#bars-area)' }, ...lines, end, ...bars));
    chosen = null;
    if (pinned !== null) show(pinned);
  }

  function zoom(factor, atMs) {
    const span = Math.min(Math.max((view[1] - view[0]) * factor, 10), t.endMs * 4);
    const f = (atMs - view[0]) / (view[1] - view[0]);
    view = [atMs - f * span, atMs + (1 - f) * span];
    render();
  }
  const middle = () => (view[0] + view[1]) / 2;

  chart.addEventListener('wheel', (e) => {
    if (!e.ctrlKey && e.target.closest('svg') !== axis) return;  // a plain wheel scrolls the rows
    e.preventDefault();
    const px = e.clientX - chart.getBoundingClientRect().left;
    zoom(Math.exp(e.deltaY * 0.002), px > labelW ? timeAt(px, width()) : middle());
  }, { passive: false });

  let drag = null;
  rowsSvg.addEventListener('pointerdown', (e) => { drag = { x: e.clientX, view, moved: false }; });
  window.addEventListener('pointerup', () => { drag = null; rowsSvg.classList.remove('dragging'); });
  window.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const dx = e.clientX - drag.x;
    if (Math.abs(dx) < 3 && !drag.moved) return;
    drag.moved = true;
    rowsSvg.classList.add('dragging');
    const perPx = (drag.view[1] - drag.view[0]) / (width() - labelW - 12);
    view = [drag.view[0] - dx * perPx, drag.view[1] - dx * perPx];
    render();
  });
  rowsSvg.addEventListener('pointerover', (e) => {
    const k = e.target.dataset && e.target.dataset.row;
    if (k !== undefined && pinned === null && !drag) show(Number(k));
  });
  rowsSvg.addEventListener('click', (e) => {
    if (drag && drag.moved) return;
    const k = e.target.dataset && e.target.dataset.row;
    if (k === undefined) return;
    pinned = pinned === Number(k) ? null : Number(k);
    show(Number(k));
  });
  rowsSvg.addEventListener('dblclick', () => { view = [0, t.endMs]; render(); });
  window.addEventListener('resize', render);

  const legend = el('span', { class: 'legend note' }, 'CPU time (shade, log scale):',
    ...t.legend.map((fill) => { const s = el('span', { class: 'shade' }); s.style.background = fill; return s; }),
    `0 to ${ms(t.maxCpuMs)}; grey: not measured; red outline: negative start tick; dashed line: collection`);
  const unmeasured = records.length - t.rows.length;
  const part = section('timeline', 'Timeline',
    el('div', { class: 'toolbar' },
      button('Zoom in', () => zoom(0.5, middle())), button('Zoom out', () => zoom(2, middle())),
      button('Whole time', () => { view = [0, t.endMs]; render(); }),
      el('span', { class: 'note' }, 'Ctrl + wheel (or wheel over the axis): zoom; drag: pan; double-click: whole time.'
        + (unmeasured ? ` ${unmeasured} processes without a start time are not drawn.` : ''))),
    el('div', { class: 'timeline' }, chart, details), legend);
  requestAnimationFrame(render);
  return part;
}

function recordsPart() {
  const columns = [
    { key: 'record', label: '#', num: true },
    { key: 'image', label: 'Image', show: (v) => v || '(no image)' },
    { key: 'pid', label: 'PID', num: true },
    { key: 'ppid', label: 'Parent', num: true },
    { key: 'start', label: 'Start ms', num: true, show: (v, r) => grouped(v) + (r.negativeStart ? ' !' : '') },
    { key: 'cpu', label: 'CPU ms', num: true, show: grouped },
    { key: 'readOps', label: 'Read ops', num: true, show: grouped },
    { key: 'writeOps', label: 'Write ops', num: true, show: grouped },
    { key: 'readBytes', label: 'Read', num: true, show: humanBytes },
    { key: 'writeBytes', label: 'Written', num: true, show: humanBytes },
    { key: 'failure', label: 'Failure' },
    { key: 'command', label: 'Command line' },
  ];
  return section('records', 'Records',
    sortableTable(columns, records, { placeholder: 'Filter: image, command line, pid...' }));
}

function treePart() {
  const root = el('div', { class: 'tree' });
  const open = [root];  // open[d]: where the children at depth d go
  for (const [index, depth] of data.tree) {
    const r = records[index];
    const node = el('span', { class: 'node' },
      el('span', { class: 'name' }, nameOf(r)),
      el('span', { class: 'facts-inline' }, `pid ${r.pid} · start ${ms(r.start)}${r.negativeStart ? ' !' : ''} · CPU ${ms(r.cpu)}`
        + (r.failure ? ` · ${r.failure}` : '')),
      el('span', { class: 'command' }, r.command));
    open.length = depth + 1;
    const branch = el('details', { open: '' }, el('summary', {}, node));
    open[depth].append(branch);
    open.push(branch);
  }
  // A process that launched nothing needs no fold.
  for (const d of root.querySelectorAll('details')) {
    if (d.children.length === 1) d.replaceWith(el('div', { class: 'leaf' }, d.firstChild.firstChild));
  }
  const fold = (openAll) => () => { for (const d of root.querySelectorAll('details')) d.open = openAll; };
  return section('tree', 'Tree',
    el('div', { class: 'toolbar' }, button('Unfold all', fold(true)), button('Fold all', fold(false)),
      el('span', { class: 'note' }, 'What launched what: a parent is the latest process with the parent id that started before its child.')),
    root);
}

page.append(...headerPart());
if (data.landmarks && data.landmarks.length) page.append(section('landmarks', 'Start-up landmarks', landmarkCards(data.landmarks)));
page.append(timelinePart(), recordsPart(), treePart());
