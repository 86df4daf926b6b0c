// The page of many reports: the fleet's landmarks, each report, each image.
const approx = (row) => (row.approximate ? '~' : '');
const quantile = (v, row) => approx(row) + grouped(v);
const reportCount = data.reports.length;
document.title = `Start-up of ${reportCount} reports`;
page.append(
  el('h1', {}, `Start-up of ${grouped(reportCount)} reports`),
  el('div', { class: 'facts' },
    el('span', {}, 'image names ', el('b', {}, grouped(data.images.length))),
    el('span', {}, 'records ', el('b', {}, grouped(data.reports.reduce((n, r) => n + r.records, 0)))),
    el('span', {}, 'records without an image path ', el('b', {}, grouped(data.unnamedRecords)))),
  el('nav', {}, ...['landmarks', 'reports', 'images'].map((id) => el('a', { href: `#${id}` }, id))));

page.append(section('landmarks', 'Start-up landmarks',
  el('p', { class: 'note' }, 'When each start-up program first started, and the last start of any process, in ms from boot (also in the columns of the reports below): the median (p50) and the 90th percentile (p90) over the reports that have it.'),
  landmarkCards(data.landmarks.map((m) => ({
    name: m.name,
    text: isNA(m.p50) ? NA : `${approx(m)}${ms(m.p50)}`,
    detail: isNA(m.p50) ? `in no report` : `p90 ${approx(m)}${ms(m.p90)} · in ${grouped(m.reports)} of ${grouped(reportCount)} reports`,
  })))));

// The folder all files share is said once; each report's landmarks are
// columns of their own.
const folderOf = (f) => f.slice(0, Math.max(f.lastIndexOf('/'), f.lastIndexOf('\\')) + 1);
const commonPrefix = data.reports.map((r) => r.file).reduce((a, f) => {
  let n = 0;
  while (n < a.length && a[n] === f[n]) ++n;
  return a.slice(0, n);
}, data.reports.length ? folderOf(data.reports[0].file) : '');
const shared = folderOf(commonPrefix);
const reportRows = data.reports.map((r) => {
  const row = { ...r, file: r.file.slice(shared.length) };
  r.landmarks.forEach((v, k) => { row[`landmark${k}`] = v; });
  return row;
});
page.append(section('reports', 'Reports',
  shared ? el('p', { class: 'note' }, 'Files in ', el('b', {}, shared)) : '',
  sortableTable([
  { key: 'file', label: 'File' },
  { key: 'bootTimeUtc', label: 'Booted' },
  { key: 'collectTickMs', label: 'Uptime then', num: true, show: grouped },
  { key: 'records', label: 'Records', num: true, show: grouped },
  { key: 'failed', label: 'Failed', num: true, show: grouped },
  { key: 'collectError', label: 'Enum. error', num: true },
  ...data.landmarkNames.map((name, k) => ({ key: `landmark${k}`, label: name.replace(/\.exe$/, ''), num: true, show: grouped })),
  ], reportRows, { placeholder: 'Filter: file, date...' })));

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
