// The page of many reports: the fleet's landmarks, each report, each image.
const reports = rowObjects(data.reports);
// The reports' rows are the exports' reports table: each landmark has its column.
const landmarkKey = (k) => data.landmarkColumns[k];
const texts = data.texts;
document.title = texts.title;
page.append(
  el('h1', {}, texts.title),
  el('p', { class: data.unreadable.length ? 'files bad' : 'files' },
    texts.files,
    data.unreadable.length ? el('span', {}, ': ', el('a', { href: '#unreadable' }, texts.unreadable)) : ''),
  el('div', { class: 'facts' },
    el('span', {}, 'image names ', el('b', {}, texts.imageNames)),
    el('span', {}, 'records ', el('b', {}, texts.records)),
    el('span', {}, 'records without an image path ', el('b', {}, texts.unnamedRecords))),
  el('nav', {}, ...['landmarks', 'reports', 'images', ...(data.unreadable.length ? ['unreadable'] : [])].map((id) => el('a', { href: `#${id}` }, id))));

// The folder all files share is said once; each report's landmarks are
// columns of their own, first.
const folderOf = (f) => f.slice(0, Math.max(f.lastIndexOf('/'), f.lastIndexOf('\\')) + 1);
const commonPrefix = reports.map((r) => r.file).reduce((a, f) => {
  let n = 0;
  while (n < a.length && a[n] === f[n]) ++n;
  return a.slice(0, n);
}, reports.length ? folderOf(reports[0].file) : '');
const shared = folderOf(commonPrefix);
// An upload copy's machine identifier is cut to its first 8 digits on screen;
// the whole name is on hover.
const shortName = (r) => {
  const name = r.file.slice(shared.length);
  return r.machineId ? name.replace(r.machineId, `${r.machineId.slice(0, 8)}\u2026`) : name;
};
const reportRows = reports.map((r) => ({ ...r, file: shortName(r), whole: r.file }));
const fileCell = (text, row) => (row.page
  ? el('a', { href: pageHref(row.page), title: row.whole }, text)
  : el('span', { title: row.whole }, text));

// Only some reports have a page of their own beside this one (as many as
// html --report-pages says): those latest to reach each landmark.
function pagesNote() {
  if (!texts.pages) return '';
  if (!texts.otherPages) return el('p', { class: 'note' }, texts.pages);
  return el('p', { class: 'note' }, texts.pages, el('code', {}, 'psp-report html FILE'), texts.otherPages);
}

// The fleet's shape: one histogram per landmark over the reports that have
// it, with the median and 90th percentile marked. Dragging over bins of one
// chart keeps only those reports in the table below.
const table = {};
const choice = el('span', { class: 'note choice' });
const charts = [];
const clearChoice = button('show all reports', () => choose(null));
clearChoice.hidden = true;
function choose(chosen) {
  for (const c of charts) if (!chosen || c !== chosen.chart) c.svg.clear();
  clearChoice.hidden = !chosen;
  choice.textContent = chosen
    ? `Reports with ${chosen.name} from ${chosen.from} to ${chosen.to}:`
    : 'Drag over the bars of a chart to see those reports in the table.';
  table.select(chosen ? (row) => !isNA(row[chosen.key]) && chosen.test(row[chosen.key]) : null);
}
const cards = data.landmarks.map((m, k) => {
  const h = m.histogram;
  const marks = [{ name: 'p50', value: m.p50, text: `p50 (median) ${m.p50Text}` },
                 { name: 'p90', value: m.p90, text: `p90 (90th percentile) ${m.p90Text}` }];
  const chart = histogram(h, [marks], {
    onChoose: (first, last) => choose({
      chart, key: landmarkKey(k), name: m.name, from: h.fromTexts[first], to: `${h.toTexts[last]} ms`,
      test: (v) => { const b = chart.bins.of(v); return b >= first && b <= last; },
    }),
  });
  charts.push(chart);
  return el('div', { class: 'landmark distribution', 'data-landmark': k },
    el('div', { class: 'name' }, m.name),
    el('div', { class: 'value' }, m.p50Text,
      isNA(m.p90) ? '' : el('span', { class: 'p90' }, ` p90 ${m.p90Text}`)),
    chart.svg,
    el('div', { class: 'detail' }, m.valuesText));
});
page.append(section('landmarks', 'Start-up landmarks',
  el('p', { class: 'note' }, 'When each start-up program first started, and the last start of any process, in ms from boot: over the reports that have it, how many started when, with the median (p50) and the 90th percentile (p90) marked; ~ marks values binned to within 0.4%.'),
  el('div', { class: 'distributions' }, ...cards)));

page.append(section('reports', 'Reports',
  shared ? el('p', { class: 'note' }, 'Files in ', el('b', {}, shared)) : '',
  pagesNote(),
  el('div', { class: 'toolbar' }, choice, clearChoice),
  sortableTable([
  { key: 'file', label: 'File', cell: fileCell },
  ...data.landmarkNames.map((name, k) => ({ key: landmarkKey(k), label: name.replace(/\.exe$/, ''), num: true })),
  { key: 'collectTickMs', label: 'Uptime then', num: true },
  { key: 'recordCount', label: 'Records', num: true },
  { key: 'failedRecords', label: 'Failed', num: true },
  { key: 'collectError', label: 'Collection error', num: true },
  // The widest text last: the figures before it stay on screen.
  { key: 'bootTimeUtc', label: 'Booted at' },
  ], reportRows, { placeholder: 'Filter: file, date...', control: table })));
choose(null);

page.append(section('images', 'Images',
  el('p', { class: 'note' }, 'Times in ms; p50 is the median, p90 the 90th percentile (nearest rank); failed: records with a failure stage; N/A: records without a start time (or with one that cannot be right: below zero or after the collection) or without CPU time, left out of those figures; ~ marks values binned to within 0.4%.'),
  sortableTable([
    { key: 'name', label: 'Image' },
    { key: 'reports', label: 'Reports', num: true },
    { key: 'records', label: 'Records', num: true },
    { key: 'failedRecords', label: 'Failed', num: true },
    { key: 'recordsWithoutFigures', label: 'N/A', num: true },
    { key: 'startTickMs.p50', label: 'Start p50', num: true },
    { key: 'startTickMs.p90', label: 'Start p90', num: true },
    { key: 'cpuTimeMs.p50', label: 'CPU p50', num: true },
    { key: 'cpuTimeMs.p90', label: 'CPU p90', num: true },
  ], data.images, { placeholder: 'Filter: image name' })));

if (data.unreadable.length) page.append(unreadableSection(data.unreadable, texts.unreadableNote));
