// The page of one report: header and landmarks, timeline, records, tree.
const records = data.records;
const header = data.header;
const nameOf = (r) => r.image || '(no image)';
// A text that was read may be empty; one that was not is n/a.
const shownText = (v) => (isNA(v) ? NA : v || '(empty)');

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
    el('nav', {}, ...['landmarks', 'timeline', 'records', 'tree'].map((id) => el('a', { href: `#${id}` }, id))),
  ];
}

// What one process is, for the details panel.
function describe(r) {
  const parent = isNA(r.parent) ? '' : ` (${nameOf(records[r.parent])})`;
  const pair = (k, v) => [el('dt', {}, k), el('dd', {}, v)];
  const wide = (k, v) => [el('dt', {}, k), el('dd', { class: 'wide' }, v)];
  return [el('b', {}, nameOf(r)), el('dl', {},
    ...pair('pid', String(r.pid)), ...pair('parent pid', `${r.ppid}${parent}`),
    ...pair('start', ms(r.start) + (r.negativeStart ? ' (negative start tick: cannot be right)' : '')),
    ...pair('CPU', ms(r.cpu)),
    ...pair('reads', `${grouped(r.readOps)} ops, ${humanBytes(r.readBytes)}`),
    ...pair('writes', `${grouped(r.writeOps)} ops, ${humanBytes(r.writeBytes)}`),
    ...pair('failure', r.failure || 'none'), el('dt', {}), el('dd', {}),
    ...wide('image path', shownText(r.path)), ...wide('command line', shownText(r.command)))];
}

// A grid step in ms giving at most about 12 lines over the span.
function gridStep(span) {
  for (let decade = 1; decade < 1e15; decade *= 10)
    for (const s of [1, 2, 5]) if (span / (s * decade) <= 12) return s * decade;
  return 1e15;
}

// What a row of the timeline holds, for the details panel.
function describeRow(row) {
  if (row.members.length === 1) return describe(records[row.members[0].record]);
  const first = records[row.members[0].record];
  const parents = [...new Set(row.members.map((m) => records[m.record].ppid))];
  const shown = row.members.slice(0, 25);
  return [
    el('b', {}, `${row.name} under parent ${parents.join(', ')}`),
    el('dl', {}, el('dt', {}, 'starts'), el('dd', {}, row.startText),
      el('dt', {}, 'CPU'), el('dd', {}, isNA(row.cpuMs) ? NA : `${ms(row.cpuMs)} in all` + (row.cpuUnknown ? ` (${row.cpuUnknown} not measured)` : '')),
      el('dt', {}, 'image path'), el('dd', {}, shownText(first.path))),
    el('ul', { class: 'members' }, ...shown.map((m) => el('li', {},
      `pid ${records[m.record].pid} · start ${ms(m.startMs)} · CPU ${ms(m.cpuMs)} · `, el('span', { class: 'command' }, records[m.record].command ?? '')))),
    row.members.length > shown.length ? el('div', { class: 'note' }, `... and ${row.members.length - shown.length} more`) : '',
  ];
}

// The timeline of plot: a row per process (siblings of one image and parent
// collapsed), with its name, start, CPU time and what tells it from rows of
// the same image; a mark at each start and a bar of CPU time from there, on
// a time axis that zooms and pans.
function timelinePart(order = 'start') {
  const t = data.timelines[order];
  const listening = new AbortController();  // ends the window's listeners when the part is replaced
  const onWindow = (type, handler) => window.addEventListener(type, handler, { signal: listening.signal });
  const rowH = 14, axisH = 20, left = 12, indentPx = 10, maxIndent = 12, colPx = 6.63;
  const textPx = (s) => [...s].length * colPx;
  const cpuText = (row) => (isNA(row.cpuMs) ? NA : `${row.cpuMs}${row.cpuUnknown ? '+n/a' : ''}`);
  const indent = (row) => indentPx * Math.min(row.depth, maxIndent);
  let nameW = textPx('process'), startW = textPx('start, s'), cpuW = textPx('CPU, ms'), distinctW = 0;
  for (const row of t.rows) {
    nameW = Math.max(nameW, indent(row) + textPx(row.name));
    startW = Math.max(startW, textPx(row.startText));
    cpuW = Math.max(cpuW, textPx(cpuText(row)));
    if (row.distinct) distinctW = Math.max(distinctW, textPx(row.distinct), textPx('differs by'));
  }
  nameW = Math.min(nameW, 34 * colPx);
  distinctW = Math.min(distinctW, 36 * colPx);
  const startRight = left + nameW + 12 + startW, cpuRight = startRight + 12 + cpuW, distinctLeft = cpuRight + 12;
  const chartLeft = distinctLeft + distinctW + 14;

  const details = el('div', { class: 'details' }, el('span', { class: 'note' }, 'Point at a row for its processes; click to keep them here.'));
  const axis = svgEl('svg', { height: axisH });
  const rowsH = rowH * t.rows.length + 2;
  const rowsSvg = svgEl('svg', { height: rowsH });
  const chart = el('div', { class: 'chart' }, axis, rowsSvg);
  const whole = [t.fromMs, t.untilMs];
  let view = whole;
  let pinned = null, chosen = null;

  const width = () => Math.max(chartLeft + 300, chart.clientWidth);
  const chartRight = (w) => w - 24;
  const x = (v, w) => chartLeft + ((v - view[0]) / (view[1] - view[0])) * (chartRight(w) - chartLeft);
  const timeAt = (px, w) => view[0] + ((px - chartLeft) / (chartRight(w) - chartLeft)) * (view[1] - view[0]);
  const inside = (v) => v >= view[0] && v <= view[1];

  function show(k) {
    if (chosen) chosen.classList.remove('chosen');
    chosen = rowsSvg.querySelector(`rect.hit[data-row="${k}"]`);
    if (chosen) chosen.classList.add('chosen');
    details.replaceChildren(...describeRow(t.rows[k]),
      el('div', { class: 'pinned' }, pinned === k ? 'kept (click the row again to let go)' : ''));
  }

  // The labels stay; the grid, marks and bars follow the view.
  const labels = [];
  t.rows.forEach((row, k) => {
    const y = rowH * k, base = y + rowH - 3.5;
    if (k % 2 === 1) labels.push(svgEl('rect', { class: 'band', x: 0, y, width: '100%', height: rowH }));
    labels.push(svgEl('text', { class: row.context ? 'name context' : 'name', x: left + indent(row), y: base, 'clip-path': 'url(#name-column)' },
      (row.depth > maxIndent ? `(${row.depth}) ` : '') + row.name));
    labels.push(svgEl('text', { class: 'num', x: startRight, y: base }, row.startText));
    labels.push(svgEl('text', { class: 'num', x: cpuRight, y: base }, cpuText(row)));
    if (row.distinct) labels.push(svgEl('text', { class: 'muted', x: distinctLeft, y: base, 'clip-path': 'url(#distinct-column)' }, row.distinct));
  });
  const defs = svgEl('defs', {},
    svgEl('clipPath', { id: 'name-column' }, svgEl('rect', { x: 0, y: 0, width: left + nameW, height: rowsH })),
    svgEl('clipPath', { id: 'distinct-column' }, svgEl('rect', { x: distinctLeft, y: 0, width: distinctW, height: rowsH })));
  // A little room left of the axis, so a mark at its first moment shows whole.
  const chartClip = svgEl('rect', { x: chartLeft - 3, y: 0, height: rowsH });
  defs.append(svgEl('clipPath', { id: 'chart-area' }, chartClip));
  const moving = svgEl('g', { 'clip-path': 'url(#chart-area)' });
  const hits = t.rows.map((_, k) => svgEl('rect', { class: 'hit', 'data-row': k, x: 0, y: rowH * k, width: '100%', height: rowH }));
  rowsSvg.append(defs, ...labels, moving, ...hits);

  function render() {
    const w = width();
    axis.setAttribute('width', w);
    rowsSvg.setAttribute('width', w);
    chartClip.setAttribute('width', chartRight(w) - chartLeft + 9);
    const step = gridStep(view[1] - view[0]);
    const decimals = Math.max(0, Math.ceil(-Math.log10(step / 1000)));
    const grid = [];
    for (let g = Math.ceil(view[0] / step) * step; g <= view[1]; g += step) grid.push(g);
    axis.replaceChildren(
      ...[['process', left, 'start'], ['start, s', startRight, 'end'], ['CPU, ms', cpuRight, 'end']]
        .concat(distinctW ? [['differs by', distinctLeft, 'start']] : [])
        .map(([text, at, anchor]) => svgEl('text', { class: 'heading', x: at, y: 14, 'text-anchor': anchor }, text)),
      ...grid.map((g) => svgEl('text', { class: 'tick', x: x(g, w), y: 14 }, `${(g / 1000).toFixed(decimals)} s`)));
    const shapes = grid.map((g) => svgEl('line', { class: 'grid', x1: x(g, w), x2: x(g, w), y1: 0, y2: rowsH }));
    t.rows.forEach((row, k) => {
      const y = rowH * k, lone = row.members.length === 1;
      for (const m of row.members)
        if (!isNA(m.cpuMs) && m.cpuMs > 0 && inside(m.startMs)) {
          const x0 = x(m.startMs, w);
          shapes.push(svgEl('rect', { class: lone ? 'cpu' : 'cpu collapsed', x: x0, y: y + 4, height: 6,
            width: Math.max(1, x(m.startMs + m.cpuMs, w) - x0) }));
        }
      if (isNA(row.cpuMs) && inside(row.firstStartMs))
        shapes.push(svgEl('text', { class: 'na', x: x(row.firstStartMs, w) + 4, y: y + rowH - 3.5 }, NA));
      const markClass = row.context ? 'mark context' : 'mark';
      if (!lone && row.lastStartMs > row.firstStartMs) {
        const xa = x(row.firstStartMs, w), xb = x(row.lastStartMs, w);
        shapes.push(svgEl('rect', { class: markClass, x: xa, y: y + 6.5, width: Math.max(0.5, xb - xa), height: 1 }));
      }
      let lastX = -1;
      for (const m of row.members) {
        if (!inside(m.startMs)) continue;
        const mx = x(m.startMs, w);
        if (mx - lastX < 0.5) continue;
        lastX = mx;
        shapes.push(svgEl('rect', lone ? { class: markClass, x: mx - 1, y: y + 1, width: 2, height: 12 }
          : { class: markClass, x: mx - 0.5, y: y + 2, width: 1, height: 10 }));
      }
    });
    if (!isNA(t.collectionMs) && inside(t.collectionMs))
      shapes.push(svgEl('line', { class: 'collection', x1: x(t.collectionMs, w), x2: x(t.collectionMs, w), y1: 0, y2: rowsH }));
    moving.replaceChildren(...shapes);
    if (pinned !== null) show(pinned);
  }

  function zoom(factor, at) {
    const span = Math.min(Math.max((view[1] - view[0]) * factor, 10), (whole[1] - whole[0]) * 8);
    const f = (at - view[0]) / (view[1] - view[0]);
    view = [at - f * span, at + (1 - f) * span];
    render();
  }
  const middle = () => (view[0] + view[1]) / 2;
  const reset = () => { view = whole; render(); };

  chart.addEventListener('wheel', (e) => {
    if (!e.ctrlKey && !axis.contains(e.target)) return;  // a plain wheel scrolls the rows
    e.preventDefault();
    const px = e.clientX - chart.getBoundingClientRect().left;
    zoom(Math.exp(e.deltaY * 0.002), px > chartLeft ? timeAt(px, width()) : middle());
  }, { passive: false });

  let drag = null;
  rowsSvg.addEventListener('pointerdown', (e) => { drag = { x: e.clientX, view, moved: false }; });
  onWindow('pointerup', () => { setTimeout(() => { drag = null; }); rowsSvg.classList.remove('dragging'); });
  onWindow('pointermove', (e) => {
    if (!drag) return;
    const dx = e.clientX - drag.x;
    if (Math.abs(dx) < 3 && !drag.moved) return;
    drag.moved = true;
    rowsSvg.classList.add('dragging');
    const perPx = (drag.view[1] - drag.view[0]) / (chartRight(width()) - chartLeft);
    view = [drag.view[0] - dx * perPx, drag.view[1] - dx * perPx];
    render();
  });
  const rowOf = (e) => (e.target.dataset && e.target.dataset.row !== undefined ? Number(e.target.dataset.row) : null);
  rowsSvg.addEventListener('pointerover', (e) => {
    const k = rowOf(e);
    if (k !== null && pinned === null && !drag) show(k);
  });
  rowsSvg.addEventListener('click', (e) => {
    const k = rowOf(e);
    if (k === null || (drag && drag.moved)) return;
    pinned = pinned === k ? null : k;
    show(k);
  });
  rowsSvg.addEventListener('dblclick', reset);
  onWindow('resize', render);

  // The legend names only what the chart holds, as plot's does.
  const members = t.rows.flatMap((row) => row.members);
  const keys = [
    [true, 'mark-key', '', 'start of a process'],
    [members.some((m) => m.cpuMs > 0), 'cpu-key', '', 'CPU time it used, drawn to the time scale from its start'],
    [t.rows.some((row) => row.cpuUnknown > 0), 'na-key', NA, 'CPU time not measured (0 is drawn as no bar)'],
    [t.rows.some((row) => row.members.length > 1), 'collapsed-key', '', '×N: N processes of one image and parent, CPU column their total'],
    [!isNA(t.collectionMs), 'collection-key', '', 'collection of the report'],
  ];
  const legend = el('div', { class: 'legend note' },
    ...keys.filter(([drawn]) => drawn).flatMap(([, key, text, words]) => [el('span', { class: `key ${key}` }, text), words]));
  const apart = t.apart.length === 0 ? [] : [
    el('h3', {}, `Not drawn: ${t.apart.length} ${t.apart.length === 1 ? 'process' : 'processes'} without a start time that can be placed on the axis`),
    el('ul', { class: 'apart' }, ...t.apart.map((a) => el('li', {}, `${a.name} · ${a.why} · pid ${records[a.record].pid}`))),
  ];
  const orders = el('select', { 'aria-label': 'order of the rows' },
    el('option', { value: 'start' }, 'rows by start'), el('option', { value: 'tree' }, 'rows as a tree'));
  orders.value = order;
  orders.addEventListener('change', () => {
    listening.abort();
    part.replaceWith(timelinePart(orders.value));
  });
  const part = section('timeline', 'Timeline',
    el('div', { class: 'toolbar' }, orders,
      button('Zoom in', () => zoom(0.5, middle())), button('Zoom out', () => zoom(2, middle())),
      button('Whole time', reset),
      el('span', { class: 'note' }, 'Ctrl + wheel (or wheel over the axis): zoom; drag: pan; double-click: whole time.')),
    ...(t.rows.length ? [legend, details, chart] : [el('p', { class: 'note' }, 'No process to draw.')]), ...apart);
  if (t.rows.length) requestAnimationFrame(render);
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
    { key: 'command', label: 'Command line', wrap: true },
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
      el('span', { class: 'command' }, r.command ?? ''));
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
      el('span', { class: 'note' }, 'What launched what, as psp-report tree finds it: process ids are reused, so a parent is the process with the parent id that had started by then.')),
    root);
}

page.append(...headerPart());
page.append(section('landmarks', 'Start-up landmarks', landmarkCards(data.landmarks)));
page.append(timelinePart(), recordsPart(), treePart());
