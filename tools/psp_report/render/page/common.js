'use strict';
// Shared by both pages. Every text from a report reaches the page as a text
// node (append of a string, textContent), never as markup.
const data = JSON.parse(document.getElementById('psp-data').textContent);
const page = document.getElementById('page');

// el('td', {class: 'num'}, 'text', child, ...): attribute names and values
// come from this script; the children may be report text.
function el(tag, attributes, ...children) {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
  e.append(...children);
  return e;
}

const SVG = 'http://www.w3.org/2000/svg';
function svgEl(tag, attributes, ...children) {
  const e = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
  e.append(...children);
  return e;
}

const NA = 'n/a';
const isNA = (v) => v === null || v === undefined;
const thousands = new Intl.NumberFormat('en-US');  // one formatter: toLocaleString makes one per call
const grouped = (v) => (isNA(v) ? NA : thousands.format(v));
const ms = (v) => (isNA(v) ? NA : `${grouped(v)} ms`);

// 1536 -> "1.5 KiB", as the terminal commands write it.
function humanBytes(v) {
  if (isNA(v)) return NA;
  const units = [' B', ' KiB', ' MiB', ' GiB', ' TiB', ' PiB', ' EiB'];
  let u = 0;
  while (v >= 1024 && u + 1 < units.length) { v /= 1024; ++u; }
  return u === 0 ? `${v} B` : (v < 10 ? v.toFixed(1) : v.toFixed(0)) + units[u];
}

function button(label, action) {
  const b = el('button', { type: 'button' }, label);
  b.addEventListener('click', action);
  return b;
}

function section(id, title, ...children) {
  return el('section', { id }, el('h2', {}, title), ...children);
}

// A table sortable by each column (numbers largest first on the first click,
// texts A to Z; n/a always last) and filtered by text in any cell.
// columns: [{key, label, num, wrap, show(value, row), cell(text, row)}]; show
// gives the cell's text (what the filter searches), cell the cell's content
// made of it; only wrap columns (long texts) break across lines. control, when
// given, gets select(test): rows for which test(row) is false are left out
// too, until select(null).
function sortableTable(columns, rows, { sortKey = null, descending = false, placeholder = 'Filter', control = {} } = {}) {
  const texts = rows.map((row) =>
    columns.map((c) => (isNA(row[c.key]) ? NA : c.show ? c.show(row[c.key], row) : String(row[c.key]))));
  const search = texts.map((cells) => cells.join('\n').toLowerCase());
  const trs = rows.map((row, i) => el('tr', {}, ...columns.map((c, k) => {
    const classes = [c.num ? 'num' : c.wrap ? 'text wrap' : 'text'];
    if (isNA(row[c.key])) classes.push('na');
    return el('td', { class: classes.join(' ') }, c.cell ? c.cell(texts[i][k], row) : texts[i][k]);
  })));
  const headers = columns.map((c) => {
    const th = el('th', { class: c.num ? 'num' : 'text', 'data-key': c.key }, el('button', { type: 'button' }, c.label));
    th.firstChild.addEventListener('click', () => {
      descending = sortKey === c.key ? !descending : !!c.num;
      sortKey = c.key;
      render();
    });
    return th;
  });
  const body = el('tbody');
  const byKey = Object.fromEntries(columns.map((c) => [c.key, c]));
  const count = el('span', { class: 'note' });
  const filter = el('input', { type: 'search', placeholder });
  filter.addEventListener('input', render);
  let chosen = null;
  control.select = (test) => { chosen = test; render(); };

  function compare(a, b) {
    const c = byKey[sortKey];
    const va = rows[a][c.key], vb = rows[b][c.key];
    if (isNA(va) || isNA(vb)) return isNA(va) - isNA(vb) || a - b;
    const order = c.num ? va - vb : String(va).localeCompare(String(vb));
    return (descending ? -order : order) || a - b;
  }
  // Rows go into the table some hundreds at a time, as the reader scrolls
  // to them: laying out many thousands at once takes seconds.
  const batch = 500;
  let shown = [], placed = 0;
  const more = el('div', { class: 'note more' });
  const wrap = el('div', { class: 'table-wrap' }, el('table', { class: 'data' }, el('thead', {}, el('tr', {}, ...headers)), body), more);
  function place() {
    const next = shown.slice(placed, placed + batch);
    body.append(...next.map((i) => trs[i]));
    placed += next.length;
    more.textContent = placed < shown.length ? `${shown.length - placed} more rows below` : '';
  }
  new IntersectionObserver((seen) => { if (seen.some((e) => e.isIntersecting) && placed < shown.length) place(); },
    { root: wrap, rootMargin: '400px' }).observe(more);

  function render() {
    const needle = filter.value.toLowerCase();
    shown = rows.map((_, i) => i).filter((i) => search[i].includes(needle) && (!chosen || chosen(rows[i])));
    if (sortKey !== null) shown.sort(compare);
    body.replaceChildren();
    placed = 0;
    place();
    for (const th of headers)
      if (th.dataset.key === sortKey) th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    count.textContent = `${shown.length} of ${rows.length} rows`;
  }
  render();
  return el('div', {}, el('div', { class: 'toolbar' }, filter, count), wrap);
}

// Landmark cards: a name, a value (text, or ms) and what it rests on.
function landmarkCards(landmarks) {
  return el('div', { class: 'landmarks' }, ...landmarks.map((m) =>
    el('div', { class: 'landmark' },
      el('div', { class: 'name' }, m.name),
      el('div', { class: 'value' }, m.text !== undefined ? m.text : ms(m.ms)),
      el('div', { class: 'detail' }, m.detail || ''))));
}
