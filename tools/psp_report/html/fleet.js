// The page of many reports: the fleet's landmarks, each report, each image.
const approx = (row) => (row.approximate ? '~' : '');
document.title = `Start-up of ${data.reports.length} reports`;
page.append(
  el('h1', {}, `Start-up of ${grouped(data.reports.length)} reports`),
  el('div', { class: 'facts' },
    el('span', {}, 'image names ', el('b', {}, grouped(data.images.length))),
    el('span', {}, 'records ', el('b', {}, grouped(data.reports.reduce((n, r) => n + r.records, 0))))),
  el('nav', {}, ...['reports', 'images'].map((id) => el('a', { href: `#${id}` }, id))));

if (data.landmarks && data.landmarks.length) page.append(section('landmarks', 'Start-up landmarks', landmarkCards(data.landmarks)));

page.append(section('reports', 'Reports', sortableTable([
  { key: 'file', label: 'File' },
  { key: 'collectTimeUtc', label: 'Collected' },
  { key: 'collectTickMs', label: 'Uptime then ms', num: true, show: grouped },
  { key: 'records', label: 'Records', num: true, show: grouped },
  { key: 'collectError', label: 'Enumeration error', num: true },
], data.reports, { placeholder: 'Filter: file, date...' })));

const quantile = (v, row) => approx(row) + grouped(v);
page.append(section('images', 'Images',
  el('p', { class: 'note' }, 'Times in ms; p50 is the median, p90 the 90th percentile (nearest rank); ~ marks values binned to within 0.4%.'),
  sortableTable([
    { key: 'name', label: 'Image' },
    { key: 'reports', label: 'Reports', num: true, show: grouped },
    { key: 'records', label: 'Records', num: true, show: grouped },
    { key: 'startP50', label: 'Start p50', num: true, show: quantile },
    { key: 'startP90', label: 'Start p90', num: true, show: quantile },
    { key: 'cpuP50', label: 'CPU p50', num: true, show: quantile },
    { key: 'cpuP90', label: 'CPU p90', num: true, show: quantile },
  ], data.images, { placeholder: 'Filter: image name' })));
