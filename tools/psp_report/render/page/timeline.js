// The timeline of plot, drawn from what the tool laid out for it: the rows
// in each order, their texts cut to the columns, the columns, the legend.
// The page adds a time axis that zooms and pans, the details of a row, and
// draws only the rows in view (and a few around them).

// The ticks of a view that zoom or pan made, chosen as the tool chooses
// those of the whole window (which come in the data): the first of its steps
// giving at most maxTicks lines, else whole days; decimals by the step
// (decimals[k] for steps from 10^k ms up).
function axisTicks(axis, from, until) {
  const day = 86400000;
  const step = axis.steps.find((s) => (until - from) / s <= axis.maxTicks)
    ?? Math.ceil((until - from) / axis.maxTicks / day) * day;
  const decimals = axis.decimals[Math.max(0, Math.min(3, Math.floor(Math.log10(step))))];
  const ticks = [];
  for (let k = Math.ceil(from / step); k * step <= until; ++k) ticks.push([k * step, `${(k * step / 1000).toFixed(decimals)} s`]);
  return ticks;
}

// members: [record, startMs, cpuMs or null] each.
const memberRecord = (m) => m[0], memberStart = (m) => m[1], memberCpu = (m) => m[2];

// What a row of the timeline holds, for the details panel.
function describeRow(row) {
  if (row.members.length === 1) return describe(records[memberRecord(row.members[0])]);
  const first = records[memberRecord(row.members[0])];
  const parents = [...new Set(row.members.map((m) => records[memberRecord(m)].parentProcessId))];
  const shown = row.members.slice(0, 25);
  return [
    el('b', {}, `${row.name} under parent ${parents.join(', ')}`),
    el('dl', {}, el('dt', {}, 'starts'), el('dd', {}, row.startText),
      el('dt', {}, 'CPU'), el('dd', {}, row.cpuTotalText),
      el('dt', {}, 'image path'), el('dd', {}, shownText(first.imagePath))),
    el('ul', { class: 'members' }, ...shown.map((m) => el('li', {},
      `pid ${records[memberRecord(m)].processId} · start ${records[memberRecord(m)].startTickMsText} · CPU ${records[memberRecord(m)].cpuTimeMsText} · `,
      el('span', { class: 'command' }, records[memberRecord(m)].commandLine ?? '')))),
    row.members.length > shown.length ? el('div', { class: 'note' }, `... and ${row.members.length - shown.length} more`) : '',
  ];
}

// The legend's entries by the tool's keys: the class of the drawing, and its text.
const legendKeys = {
  start: ['mark-key', ''], cpu: ['cpu-key', ''], 'not-measured': ['na-key', NA], collapsed: ['collapsed-key', ''],
  cut: ['cut-key', ''], collection: ['collection-key', ''], marks: ['moment-key', ''], context: ['context-key', 'abc'],
};

function timelinePart(order = 'start') {
  const t = data.timeline;
  const laid = t.orders[order];
  const c = laid.columns;
  const rowH = t.rowHeight, axisH = 20, overscan = 12;
  const rowAt = (k) => t.rows[laid.rows[k][0]];
  const listening = new AbortController();  // ends the window's listeners when the part is replaced
  const onWindow = (type, handler) => window.addEventListener(type, handler, { signal: listening.signal });

  const details = el('div', { class: 'details' }, el('span', { class: 'note' }, 'Point at a row for its processes; click to keep them here.'));
  const axis = svgEl('svg', { height: axisH });
  const rowsH = rowH * laid.rows.length + 2;
  const rowsSvg = svgEl('svg', { height: rowsH });
  const chart = el('div', { class: 'chart' }, axis, rowsSvg);
  const whole = [t.fromMs, t.untilMs];
  let view = whole;
  let pinned = null;

  const width = () => Math.max(c.chartLeft + 300, chart.clientWidth);
  const chartRight = (w) => w - 24;
  const x = (v, w) => c.chartLeft + ((v - view[0]) / (view[1] - view[0])) * (chartRight(w) - c.chartLeft);
  const timeAt = (px, w) => view[0] + ((px - c.chartLeft) / (chartRight(w) - c.chartLeft)) * (view[1] - view[0]);
  const inside = (v) => v >= view[0] && v <= view[1];

  function show(k) {
    for (const hit of rowsSvg.querySelectorAll('rect.hit.chosen')) hit.classList.remove('chosen');
    const chosen = rowsSvg.querySelector(`rect.hit[data-row="${k}"]`);
    if (chosen) chosen.classList.add('chosen');
    details.replaceChildren(...describeRow(rowAt(k)),
      el('div', { class: 'pinned' }, pinned === k ? 'kept (click the row again to let go)' : ''));
  }

  // A little room left of the axis, so a mark at its first moment shows whole.
  const chartClip = svgEl('rect', { x: c.chartLeft - 3, y: 0, height: rowsH });
  const defs = svgEl('defs', {}, svgEl('clipPath', { id: 'chart-area' }, chartClip));
  const labels = svgEl('g');
  const grid = svgEl('g');
  const moving = svgEl('g', { 'clip-path': 'url(#chart-area)' });
  const hits = svgEl('g');
  rowsSvg.append(defs, labels, grid, moving, hits);

  // The rows in view, and some above and below.
  function rowsInView() {
    const top = Math.max(0, chart.scrollTop - axisH);
    const first = Math.max(0, Math.floor(top / rowH) - overscan);
    const last = Math.min(laid.rows.length, Math.ceil((top + (chart.clientHeight || 680)) / rowH) + overscan);
    return [first, last];
  }

  function ticksOfView() {
    return view === whole ? t.ticks : axisTicks(t.axis, view[0], view[1]);
  }

  function drawRow(k, w, shapes, texts, targets) {
    const [, , nameX, name, distinct] = laid.rows[k];
    const row = rowAt(k);
    const y = rowH * k, base = y + rowH - 3.5, lone = row.members.length === 1;
    if (k % 2 === 1) texts.push(svgEl('rect', { class: 'band', x: 0, y, width: '100%', height: rowH }));
    texts.push(svgEl('text', { class: row.context ? 'name context' : 'name', x: nameX, y: base }, name));
    texts.push(svgEl('text', { class: 'num', x: c.startRight, y: base }, row.startText));
    texts.push(svgEl('text', { class: 'num', x: c.cpuRight, y: base }, row.cpuText));
    if (distinct) texts.push(svgEl('text', { class: 'muted', x: c.distinctLeft, y: base }, distinct));
    // Bars under the marks; one past the view's end is cut with an arrow.
    for (const m of row.members) {
      const start = memberStart(m), cpu = memberCpu(m);
      if (isNA(cpu) || cpu <= 0 || !inside(start)) continue;
      const x0 = x(start, w), cls = lone ? 'cpu' : 'cpu collapsed';
      if (start + cpu > view[1])
        shapes.push(svgEl('path', { class: cls, d: `M${x0} ${y + 4}H${chartRight(w)}l5 3l-5 3H${x0}z` }));
      else shapes.push(svgEl('rect', { class: cls, x: x0, y: y + 4, height: 6, width: Math.max(1, x(start + cpu, w) - x0) }));
    }
    if (isNA(row.cpuMs) && inside(row.firstStartMs))
      shapes.push(svgEl('text', { class: 'na', x: x(row.firstStartMs, w) + 4, y: base }, NA));
    const markClass = row.context ? 'mark context' : 'mark';
    if (!lone && row.lastStartMs > row.firstStartMs) {
      const xa = x(row.firstStartMs, w), xb = x(row.lastStartMs, w);
      shapes.push(svgEl('rect', { class: markClass, x: xa, y: y + 6.5, width: Math.max(0.5, xb - xa), height: 1 }));
    }
    let lastX = -1;
    for (const m of row.members) {
      if (!inside(memberStart(m))) continue;
      const mx = x(memberStart(m), w);
      if (mx - lastX < 0.5) continue;
      lastX = mx;
      shapes.push(svgEl('rect', lone ? { class: markClass, x: mx - 1, y: y + 1, width: 2, height: 12 }
        : { class: markClass, x: mx - 0.5, y: y + 2, width: 1, height: 10 }));
    }
    targets.push(svgEl('rect', { class: pinned === k ? 'hit chosen' : 'hit', 'data-row': k, x: 0, y, width: '100%', height: rowH }));
  }

  function render() {
    const w = width();
    axis.setAttribute('width', w);
    rowsSvg.setAttribute('width', w);
    chartClip.setAttribute('width', chartRight(w) - c.chartLeft + 9);
    const ticks = ticksOfView();
    const [name, start, cpu, differs] = t.titles;
    axis.replaceChildren(
      ...[[name, t.left, 'start'], [start, c.startRight, 'end'], [cpu, c.cpuRight, 'end']]
        .concat(c.distinctWidth ? [[differs, c.distinctLeft, 'start']] : [])
        .map(([text, at, anchor]) => svgEl('text', { class: 'heading', x: at, y: 14, 'text-anchor': anchor }, text)),
      ...ticks.map(([g, text]) => svgEl('text', { class: 'tick', x: x(g, w), y: 14 }, text)));
    grid.replaceChildren(...ticks.map(([g]) => svgEl('line', { class: 'grid', x1: x(g, w), x2: x(g, w), y1: 0, y2: rowsH })));
    const shapes = [], texts = [], targets = [];
    const [first, last] = rowsInView();
    for (let k = first; k < last; ++k) drawRow(k, w, shapes, texts, targets);
    if (!isNA(t.collectionMs) && inside(t.collectionMs))
      shapes.push(svgEl('line', { class: 'collection', x1: x(t.collectionMs, w), x2: x(t.collectionMs, w), y1: 0, y2: rowsH }));
    // The headline's moments, named where they cross the top row.
    for (const [key, at] of t.marks) {
      if (!inside(at)) continue;
      shapes.push(svgEl('line', { class: `moment ${key}`, x1: x(at, w), x2: x(at, w), y1: 0, y2: rowsH }));
      shapes.push(svgEl('text', { class: `moment-label ${key}`, x: x(at, w) + 3, y: 10 }, key));
    }
    labels.replaceChildren(...texts);
    moving.replaceChildren(...shapes);
    hits.replaceChildren(...targets);
  }
  let queued = false;
  chart.addEventListener('scroll', () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => { queued = false; render(); });
  });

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
    zoom(Math.exp(e.deltaY * 0.002), px > c.chartLeft ? timeAt(px, width()) : middle());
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
    const perPx = (drag.view[1] - drag.view[0]) / (chartRight(width()) - c.chartLeft);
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

  const legend = el('div', { class: 'legend note' },
    ...t.legend.map(({ key, words }) => el('span', { class: 'entry' }, el('span', { class: `key ${legendKeys[key][0]}` }, legendKeys[key][1]), words)));
  const apart = t.apart.length === 0 ? [] : [
    el('h3', {}, t.apartHeading),
    el('ul', { class: 'apart' }, ...t.apart.map((a) => el('li', {}, `${a.name} · ${a.why} · pid ${records[a.record].processId}`))),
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
    ...(laid.rows.length ? [legend, details, chart] : [el('p', { class: 'note' }, 'No process to draw.')]), ...apart);
  // Drawn once the part is in the page (its width is known then), before the next frame.
  if (laid.rows.length) queueMicrotask(render);
  return part;
}
