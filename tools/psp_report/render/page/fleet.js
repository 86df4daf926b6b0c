// The page of many reports: the fleet's landmarks, each report, each image.
const reports = rowObjects(data.reports);
const approx = (row) => (row.approximate ? '~' : '');
// The reports' rows are the exports' reports table: each landmark has its column.
const landmarkKey = (k) => data.landmarkColumns[k];
const quantile = (v, row) => approx(row) + grouped(v);
const reportCount = reports.length;
document.title = `Start-up of ${reportCount} reports`;
page.append(
  el('h1', {}, `Start-up of ${grouped(reportCount)} reports`),
  el('p', { class: data.unreadable.length ? 'files bad' : 'files' },
    `${grouped(reportCount)} of ${grouped(data.files)} files shown`,
    data.unreadable.length ? el('span', {}, ': ', el('a', { href: '#unreadable' },
      `${grouped(data.unreadable.length)} could not be read`)) : ''),
  el('div', { class: 'facts' },
    el('span', {}, 'image names ', el('b', {}, grouped(data.images.length))),
    el('span', {}, 'records ', el('b', {}, grouped(reports.reduce((n, r) => n + r.recordCount, 0)))),
    el('span', {}, 'records without an image path ', el('b', {}, grouped(data.unnamedRecords)))),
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
function pagesNote(withPages) {
  if (withPages === 0) return '';
  if (withPages === reportCount) return el('p', { class: 'note' }, 'A file name opens its report\'s own page.');
  return el('p', { class: 'note' }, `The names of the ${grouped(withPages)} reports latest to reach each landmark, in turn, open their own pages; `,
    el('code', {}, 'psp-report html FILE'), ' writes the page of any other.');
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
    ? `Reports with ${chosen.name} from ${grouped(chosen.from)} to ${grouped(chosen.to)} ms:`
    : 'Drag over the bars of a chart to see those reports in the table.';
  table.select(chosen ? (row) => !isNA(row[chosen.key]) && chosen.test(row[chosen.key]) : null);
}
const cards = data.landmarks.map((m, k) => {
  const values = reports.map((r) => r[landmarkKey(k)]).filter((v) => !isNA(v));
  const marks = [{ name: 'p50', value: m.p50, text: `median ${approx(m)}${ms(m.p50)}` },
                 { name: 'p90', value: m.p90, text: `90th percentile ${approx(m)}${ms(m.p90)}` }];
  const chart = histogram([{ label: m.name, values, marks }], {
    onChoose: (from, to, first, last) => choose({
      chart, key: landmarkKey(k), name: m.name, from, to,
      test: (v) => { const b = chart.bins.of(v); return b >= first && b <= last; },
    }),
  });
  charts.push(chart);
  return el('div', { class: 'landmark distribution', 'data-landmark': k },
    el('div', { class: 'name' }, m.name),
    el('div', { class: 'value' }, isNA(m.p50) ? NA : `${approx(m)}${ms(m.p50)}`,
      isNA(m.p90) ? '' : el('span', { class: 'p90' }, ` p90 ${approx(m)}${ms(m.p90)}`)),
    chart.svg,
    el('div', { class: 'detail' }, isNA(m.p50) ? 'in no report' : `in ${grouped(m.reports)} of ${grouped(reportCount)} reports`));
});
page.append(section('landmarks', 'Start-up landmarks',
  el('p', { class: 'note' }, 'When each start-up program first started, and the last start of any process, in ms from boot: over the reports that have it, how many started when, with the median (p50) and the 90th percentile (p90) marked; ~ marks values binned to within 0.4%.'),
  el('div', { class: 'distributions' }, ...cards)));

page.append(section('reports', 'Reports',
  shared ? el('p', { class: 'note' }, 'Files in ', el('b', {}, shared)) : '',
  pagesNote(reportRows.filter((r) => r.page).length),
  el('div', { class: 'toolbar' }, choice, clearChoice),
  sortableTable([
  { key: 'file', label: 'File', cell: fileCell },
  ...data.landmarkNames.map((name, k) => ({ key: landmarkKey(k), label: name.replace(/\.exe$/, ''), num: true, show: grouped })),
  { key: 'uptimeMs', label: 'Uptime then', num: true, show: grouped },
  { key: 'recordCount', label: 'Records', num: true, show: grouped },
  { key: 'failedRecords', label: 'Failed', num: true, show: grouped },
  { key: 'collectError', label: 'Enum. error', num: true },
  // The widest text last: the figures before it stay on screen.
  { key: 'bootTimeUtc', label: 'Booted' },
  ], reportRows, { placeholder: 'Filter: file, date...', control: table })));
choose(null);

page.append(section('images', 'Images',
  el('p', { class: 'note' }, 'Times in ms; p50 is the median, p90 the 90th percentile (nearest rank); failed: records with a failure stage; n/a: records without a start time (or with a negative one) or without CPU time, left out of those figures; ~ marks values binned to within 0.4%.'),
  sortableTable([
    { key: 'name', label: 'Image' },
    { key: 'reports', label: 'Reports', num: true, show: grouped },
    { key: 'records', label: 'Records', num: true, show: grouped },
    { key: 'failed', label: 'Failed', num: true, show: grouped },
    { key: 'missing', label: 'n/a', num: true, show: grouped },
    { key: 'startP50', label: 'Start p50', num: true, show: quantile },
    { key: 'startP90', label: 'Start p90', num: true, show: quantile },
    { key: 'cpuP50', label: 'CPU p50', num: true, show: quantile },
    { key: 'cpuP90', label: 'CPU p90', num: true, show: quantile },
  ], data.images, { placeholder: 'Filter: image name' })));

if (data.unreadable.length)
  page.append(section('unreadable', 'Files that could not be read',
    el('p', { class: 'note' }, `${grouped(data.unreadable.length)} of ${grouped(data.files)} files are left out of every figure above, for the reason the terminal commands give.`),
    sortableTable([
      { key: 'file', label: 'File', wrap: true },
      { key: 'reason', label: 'Why', wrap: true },
    ], data.unreadable, { placeholder: 'Filter: file, reason' })));
