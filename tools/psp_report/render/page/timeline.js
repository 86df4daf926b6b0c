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

// One timeline as drawn: the laid-out rows of one order, the elements that
// show them, and what the reader has done (the time in view, a kept row).
function timelineState(order) {
  const t = data.timeline;
  const laid = t.orders[order];
  const rowsH = t.rowHeight * laid.rows.length + 2;
  const axis = svgEl('svg', { height: timelineAxisHeight });
  const rowsSvg = svgEl('svg', { height: rowsH });
  // A little room left of the axis, so a mark at its first moment shows whole.
  const chartClip = svgEl('rect', { x: laid.columns.chartLeft - 3, y: 0, height: rowsH });
  const layers = { labels: svgEl('g'), grid: svgEl('g'), moving: svgEl('g', { 'clip-path': 'url(#chart-area)' }), hits: svgEl('g') };
  rowsSvg.append(svgEl('defs', {}, svgEl('clipPath', { id: 'chart-area' }, chartClip)),
    layers.labels, layers.grid, layers.moving, layers.hits);
  const whole = [t.fromMs, t.untilMs];
  return {
    t, laid, c: laid.columns, rowsH, axis, rowsSvg, chartClip, layers, whole, view: whole, pinned: null, drag: null,
    chart: el('div', { class: 'chart' }, axis, rowsSvg),
    details: el('div', { class: 'details' }, el('span', { class: 'note' }, 'Point at a row for its processes; click to keep them here.')),
  };
}

const timelineAxisHeight = 20, timelineOverscan = 12;
// The rows once, by start; each order's rows say which of them they are.
const timelineRows = rowObjects(data.timeline.rows);
const timelineRow = (tl, k) => timelineRows[tl.laid.rows[k][0]];

// Where a time goes across the chart at its present width, and back.
function timelineScale(tl) {
  const { c, view } = tl;
  const w = Math.max(c.chartLeft + 300, tl.chart.clientWidth);
  const right = w - 24;
  const perPx = (view[1] - view[0]) / (right - c.chartLeft);
  return {
    w, right, perPx,
    x: (v) => c.chartLeft + (v - view[0]) / perPx,
    timeAt: (px) => view[0] + (px - c.chartLeft) * perPx,
    inside: (v) => v >= view[0] && v <= view[1],
  };
}

// The rows in view, and some above and below.
function timelineRowsInView(tl) {
  const rowH = tl.t.rowHeight;
  const top = Math.max(0, tl.chart.scrollTop - timelineAxisHeight);
  const first = Math.max(0, Math.floor(top / rowH) - timelineOverscan);
  const last = Math.min(tl.laid.rows.length, Math.ceil((top + (tl.chart.clientHeight || 680)) / rowH) + timelineOverscan);
  return [first, last];
}

// The column headings and the time ticks above the rows.
function drawTimelineAxis(tl, s, ticks) {
  const { t, c } = tl;
  const [name, start, cpu, differs] = t.titles;
  tl.axis.replaceChildren(
    ...[[name, t.left, 'start'], [start, c.startRight, 'end'], [cpu, c.cpuRight, 'end']]
      .concat(c.distinctWidth ? [[differs, c.distinctLeft, 'start']] : [])
      .map(([text, at, anchor]) => svgEl('text', { class: 'heading', x: at, y: 14, 'text-anchor': anchor }, text)),
    ...ticks.map(([g, text]) => svgEl('text', { class: 'tick', x: s.x(g), y: 14 }, text)));
}

// A row's band, name and numbers, which stay put while the time moves.
function drawRowTexts(tl, k, texts) {
  const [, , nameX, name, distinct] = tl.laid.rows[k];
  const { c, t } = tl, row = timelineRow(tl, k);
  const y = t.rowHeight * k, base = y + t.rowHeight - 3.5;
  if (k % 2 === 1) texts.push(svgEl('rect', { class: 'band', x: 0, y, width: '100%', height: t.rowHeight }));
  texts.push(svgEl('text', { class: row.context ? 'name context' : 'name', x: nameX, y: base }, name));
  texts.push(svgEl('text', { class: 'num', x: c.startRight, y: base }, row.startText));
  texts.push(svgEl('text', { class: 'num', x: c.cpuRight, y: base }, row.cpuText));
  if (distinct) texts.push(svgEl('text', { class: 'muted', x: c.distinctLeft, y: base }, distinct));
}

// The CPU bars of a row's processes; one past the view's end is cut with an arrow.
function drawRowBars(tl, k, s, shapes) {
  const row = timelineRow(tl, k), y = tl.t.rowHeight * k;
  const cls = row.members.length === 1 ? 'cpu' : 'cpu collapsed';
  for (const m of row.members) {
    const start = memberStart(m), cpu = memberCpu(m);
    if (isNA(cpu) || cpu <= 0 || !s.inside(start)) continue;
    const x0 = s.x(start);
    if (start + cpu > tl.view[1])
      shapes.push(svgEl('path', { class: cls, d: `M${x0} ${y + 4}H${s.right}l5 3l-5 3H${x0}z` }));
    else shapes.push(svgEl('rect', { class: cls, x: x0, y: y + 4, height: 6, width: Math.max(1, s.x(start + cpu) - x0) }));
  }
  if (isNA(row.cpuMs) && s.inside(row.firstStartMs))
    shapes.push(svgEl('text', { class: 'na', x: s.x(row.firstStartMs) + 4, y: y + tl.t.rowHeight - 3.5 }, NA));
}

// The start marks of a row: a tall one for a lone process, thin ones joined
// by a line for a collapsed row; marks closer than half a pixel are drawn once.
function drawRowMarks(tl, k, s, shapes) {
  const row = timelineRow(tl, k), y = tl.t.rowHeight * k, lone = row.members.length === 1;
  const markClass = row.context ? 'mark context' : 'mark';
  if (!lone && row.lastStartMs > row.firstStartMs) {
    const xa = s.x(row.firstStartMs), xb = s.x(row.lastStartMs);
    shapes.push(svgEl('rect', { class: markClass, x: xa, y: y + 6.5, width: Math.max(0.5, xb - xa), height: 1 }));
  }
  let lastX = -1;
  for (const m of row.members) {
    if (!s.inside(memberStart(m))) continue;
    const mx = s.x(memberStart(m));
    if (mx - lastX < 0.5) continue;
    lastX = mx;
    shapes.push(svgEl('rect', lone ? { class: markClass, x: mx - 1, y: y + 1, width: 2, height: 12 }
      : { class: markClass, x: mx - 0.5, y: y + 2, width: 1, height: 10 }));
  }
}

// The line of the collection and the headline's moments, named where they cross the top row.
function drawMoments(tl, s, shapes) {
  const { t, rowsH } = tl;
  const line = (cls, at) => svgEl('line', { class: cls, x1: s.x(at), x2: s.x(at), y1: 0, y2: rowsH });
  if (!isNA(t.collectionMs) && s.inside(t.collectionMs)) shapes.push(line('collection', t.collectionMs));
  for (const [key, at] of t.marks) {
    if (!s.inside(at)) continue;
    shapes.push(line(`moment ${key}`, at));
    shapes.push(svgEl('text', { class: `moment-label ${key}`, x: s.x(at) + 3, y: 10 }, key));
  }
}

function renderTimeline(tl) {
  const s = timelineScale(tl);
  tl.axis.setAttribute('width', s.w);
  tl.rowsSvg.setAttribute('width', s.w);
  tl.chartClip.setAttribute('width', s.right - tl.c.chartLeft + 9);
  const ticks = tl.view === tl.whole ? tl.t.ticks : axisTicks(tl.t.axis, tl.view[0], tl.view[1]);
  drawTimelineAxis(tl, s, ticks);
  tl.layers.grid.replaceChildren(...ticks.map(([g]) => svgEl('line', { class: 'grid', x1: s.x(g), x2: s.x(g), y1: 0, y2: tl.rowsH })));
  const shapes = [], texts = [], targets = [];
  const [first, last] = timelineRowsInView(tl);
  for (let k = first; k < last; ++k) {
    drawRowTexts(tl, k, texts);
    drawRowBars(tl, k, s, shapes);
    drawRowMarks(tl, k, s, shapes);
    targets.push(svgEl('rect', { class: tl.pinned === k ? 'hit chosen' : 'hit', 'data-row': k, x: 0, y: tl.t.rowHeight * k, width: '100%', height: tl.t.rowHeight }));
  }
  drawMoments(tl, s, shapes);
  tl.layers.labels.replaceChildren(...texts);
  tl.layers.moving.replaceChildren(...shapes);
  tl.layers.hits.replaceChildren(...targets);
}

// The details panel shows row k, marked as kept if it is.
function showTimelineRow(tl, k) {
  for (const hit of tl.rowsSvg.querySelectorAll('rect.hit.chosen')) hit.classList.remove('chosen');
  const chosen = tl.rowsSvg.querySelector(`rect.hit[data-row="${k}"]`);
  if (chosen) chosen.classList.add('chosen');
  tl.details.replaceChildren(...describeRow(timelineRow(tl, k)),
    el('div', { class: 'pinned' }, tl.pinned === k ? 'kept (click the row again to let go)' : ''));
}

// The view scaled by factor about the time at, between 10 ms and eight times the whole.
function zoomTimeline(tl, factor, at) {
  const { view, whole } = tl;
  const span = Math.min(Math.max((view[1] - view[0]) * factor, 10), (whole[1] - whole[0]) * 8);
  const f = (at - view[0]) / (view[1] - view[0]);
  tl.view = [at - f * span, at + (1 - f) * span];
  renderTimeline(tl);
}
const timelineMiddle = (tl) => (tl.view[0] + tl.view[1]) / 2;
const resetTimeline = (tl) => { tl.view = tl.whole; renderTimeline(tl); };

// Scrolling draws the rows that come into view, once a frame at most; Ctrl +
// wheel, or a wheel over the axis, zooms about the time under the pointer.
function listenScrollAndWheel(tl) {
  let queued = false;
  tl.chart.addEventListener('scroll', () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => { queued = false; renderTimeline(tl); });
  });
  tl.chart.addEventListener('wheel', (e) => {
    if (!e.ctrlKey && !tl.axis.contains(e.target)) return;  // a plain wheel scrolls the rows
    e.preventDefault();
    const px = e.clientX - tl.chart.getBoundingClientRect().left;
    zoomTimeline(tl, Math.exp(e.deltaY * 0.002), px > tl.c.chartLeft ? timelineScale(tl).timeAt(px) : timelineMiddle(tl));
  }, { passive: false });
}

// Dragging pans the time; the window's listeners end with the signal.
function listenDrag(tl, signal) {
  tl.rowsSvg.addEventListener('pointerdown', (e) => { tl.drag = { x: e.clientX, view: tl.view, perPx: timelineScale(tl).perPx, moved: false }; });
  window.addEventListener('pointerup', () => { setTimeout(() => { tl.drag = null; }); tl.rowsSvg.classList.remove('dragging'); }, { signal });
  window.addEventListener('pointermove', (e) => {
    const drag = tl.drag;
    if (!drag) return;
    const dx = e.clientX - drag.x;
    if (Math.abs(dx) < 3 && !drag.moved) return;
    drag.moved = true;
    tl.rowsSvg.classList.add('dragging');
    const shift = dx * drag.perPx;
    tl.view = [drag.view[0] - shift, drag.view[1] - shift];
    renderTimeline(tl);
  }, { signal });
}

// Pointing at a row shows it unless one is kept; a click keeps it or lets it go.
function listenRowChoice(tl) {
  const rowOf = (e) => (e.target.dataset && e.target.dataset.row !== undefined ? Number(e.target.dataset.row) : null);
  tl.rowsSvg.addEventListener('pointerover', (e) => {
    const k = rowOf(e);
    if (k !== null && tl.pinned === null && !tl.drag) showTimelineRow(tl, k);
  });
  tl.rowsSvg.addEventListener('click', (e) => {
    const k = rowOf(e);
    if (k === null || (tl.drag && tl.drag.moved)) return;
    tl.pinned = tl.pinned === k ? null : k;
    showTimelineRow(tl, k);
  });
  tl.rowsSvg.addEventListener('dblclick', () => resetTimeline(tl));
}

function timelineLegend(t) {
  return el('div', { class: 'legend note' },
    ...t.legend.map(({ key, words }) => el('span', { class: 'entry' }, el('span', { class: `key ${legendKeys[key][0]}` }, legendKeys[key][1]), words)));
}

// The processes whose start cannot be placed on the axis, listed under it.
function notDrawnList(t) {
  if (t.apart.length === 0) return [];
  return [
    el('h3', {}, t.apartHeading),
    el('ul', { class: 'apart' }, ...t.apart.map((a) => el('li', {}, `${a.name} · ${a.why} · pid ${records[a.record].processId}`))),
  ];
}

function timelineToolbar(tl, order, reorder) {
  const orders = el('select', { 'aria-label': 'order of the rows' },
    el('option', { value: 'start' }, 'rows by start'), el('option', { value: 'tree' }, 'rows as a tree'));
  orders.value = order;
  orders.addEventListener('change', () => reorder(orders.value));
  return el('div', { class: 'toolbar' }, orders,
    button('Zoom in', () => zoomTimeline(tl, 0.5, timelineMiddle(tl))),
    button('Zoom out', () => zoomTimeline(tl, 2, timelineMiddle(tl))),
    button('Whole time', () => resetTimeline(tl)),
    el('span', { class: 'note' }, 'Ctrl + wheel (or wheel over the axis): zoom; drag: pan; double-click: whole time.'));
}

// The timeline's section in one order of rows; choosing another order
// replaces the section (and ends the window's listeners of this one).
function timelinePart(order = 'start') {
  const tl = timelineState(order);
  const listening = new AbortController();
  listenScrollAndWheel(tl);
  listenDrag(tl, listening.signal);
  listenRowChoice(tl);
  window.addEventListener('resize', () => renderTimeline(tl), { signal: listening.signal });
  const drawn = tl.laid.rows.length > 0;
  const part = section('timeline', 'Timeline',
    timelineToolbar(tl, order, (next) => { listening.abort(); part.replaceWith(timelinePart(next)); }),
    ...(drawn ? [timelineLegend(tl.t), tl.details, tl.chart] : [el('p', { class: 'note' }, 'No process to draw.')]),
    ...notDrawnList(tl.t));
  // Drawn once the part is in the page (its width is known then), before the next frame.
  if (drawn) queueMicrotask(() => renderTimeline(tl));
  return part;
}
