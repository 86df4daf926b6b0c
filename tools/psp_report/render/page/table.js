// A table sortable by each column (numbers largest first on the first click,
// texts A to Z; n/a always last) and filtered by text in any cell.
// columns: [{key, label, num, wrap, text, cell(text, row)}]: key names the
// value a column sorts by ("a.b" for b of a row's a); the cell's text (what
// the filter searches) is the row's key + "Text" (or the column's text key)
// when the tool wrote one, else the value as it stands, and its kind (key +
// "Kind") becomes its class; cell makes the cell's content of its text. Only
// wrap columns (long texts) break across lines. control, when given, gets
// select(test): rows for which test(row) is false are left out too, until
// select(null).
const valueAt = (row, key) => key.split('.').reduce((v, k) => (isNA(v) ? v : v[k]), row);
function sortableTable(columns, rows, { sortKey = null, descending = false, placeholder = 'Filter', control = {} } = {}) {
  const textOf = (row, c) => {
    const text = valueAt(row, c.text ?? `${c.key}Text`);
    if (!isNA(text)) return text;
    const v = valueAt(row, c.key);
    return isNA(v) ? NA : String(v);
  };
  // What the filter searches, made when it is first used; a row's element,
  // when it is first placed.
  let search = null;
  const trs = new Array(rows.length);
  const trOf = (i) => trs[i] || (trs[i] = el('tr', {}, ...columns.map((c) => {
    const classes = [c.num ? 'num' : c.wrap ? 'text wrap' : 'text'];
    const kind = valueAt(rows[i], `${c.key}Kind`);
    if (isNA(valueAt(rows[i], c.key))) classes.push('na');
    else if (kind) classes.push(kind);
    const text = textOf(rows[i], c);
    // A text cell is cut at its column's width; the whole text is its title.
    const attributes = { class: classes.join(' ') };
    if (!c.num && !c.wrap) attributes.title = text;
    return el('td', attributes, c.cell ? c.cell(text, rows[i]) : text);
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
  const count = el('span', { class: 'note count' });
  const filter = el('input', { type: 'search', placeholder });
  filter.addEventListener('input', render);
  let chosen = null;
  control.select = (test) => { chosen = test; render(); };

  function compare(a, b) {
    const c = byKey[sortKey];
    const va = valueAt(rows[a], c.key), vb = valueAt(rows[b], c.key);
    if (isNA(va) || isNA(vb)) return isNA(va) - isNA(vb) || a - b;
    const order = c.num ? va - vb : String(va).localeCompare(String(vb));
    return (descending ? -order : order) || a - b;
  }
  // Rows go into the table some hundreds at a time, as the reader scrolls
  // to them: laying out many thousands at once takes seconds. The first go
  // in when the table comes near the window, not when the page opens.
  // The first are fewer: they are what opening the page waits for.
  const firstBatch = 100, batch = 500;
  let shown = [], placed = 0;
  const more = el('div', { class: 'note more' });
  const wrap = el('div', { class: 'table-wrap' }, el('table', { class: 'data' }, el('thead', {}, el('tr', {}, ...headers)), body), more);
  function place() {
    const next = shown.slice(placed, placed + (placed === 0 ? firstBatch : batch));
    body.append(...next.map(trOf));
    placed += next.length;
    more.textContent = placed < shown.length ? `${shown.length - placed} more ${counterNoun(shown.length - placed, 'row')} below` : '';
  }
  // The next rows, when the reader scrolls near the end of those placed;
  // watched once the first are in, so that it sees them.
  const further = new IntersectionObserver((seen) => { if (seen.some((e) => e.isIntersecting) && placed < shown.length) place(); },
    { root: wrap, rootMargin: '400px' });
  let near = false;
  new IntersectionObserver((seen, observer) => {
    if (!seen.some((e) => e.isIntersecting)) return;
    observer.disconnect();
    near = true;
    if (placed === 0) place();
    further.observe(more);
  }, { rootMargin: '200px' }).observe(wrap);

  function render() {
    const needle = filter.value.toLowerCase();
    if (needle && !search) search = rows.map((row) => columns.map((c) => textOf(row, c)).join('\n').toLowerCase());
    shown = rows.map((_, i) => i);
    if (needle || chosen) shown = shown.filter((i) => (!needle || search[i].includes(needle)) && (!chosen || chosen(rows[i])));
    if (sortKey !== null) shown.sort(compare);
    body.replaceChildren();
    placed = 0;
    if (near) place();
    for (const th of headers)
      if (th.dataset.key === sortKey) th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      else th.removeAttribute('aria-sort');
    count.textContent = `${shown.length} of ${rows.length} ${counterNoun(rows.length, 'row')}`;
  }
  render();
  return el('div', {}, el('div', { class: 'toolbar' }, filter, count), wrap);
}


// The section of the files a page left out, each with the reason the
// terminal commands give; leading: columns before the file's (compare's group).
function unreadableSection(rows, note, leading = []) {
  return section('unreadable', 'Files that could not be read',
    el('p', { class: 'note' }, note),
    sortableTable([
      ...leading,
      { key: 'file', label: 'File', wrap: true },
      { key: 'reason', label: 'Why', wrap: true },
    ], rows, { placeholder: 'Filter: file, reason' }));
}
