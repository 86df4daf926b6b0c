// The page of two fleets: the findings of "compare --json" as they are, each
// drawn over the values of both groups.
const cmp = data.comparison;
const signed = (v) => (v > 0 ? `+${grouped(v)}` : grouped(v));
const percent = (v) => `${(v * 100).toFixed(1)}%`;
const signedPercent = (v) => (v > 0 ? `+${percent(v)}` : percent(v));
const withUnit = (text, unit) => (unit ? `${text} ${unit}` : text);
document.title = `Comparison of ${data.a.name} and ${data.b.name}`;

const groupFacts = (label, g) => el('div', { class: 'group-facts', 'data-group': label },
  el('b', {}, `${label}: `), el('span', { class: 'group-name' }, g.name), ` — ${grouped(g.reports)} of ${grouped(g.files)} files shown`,
  g.unreadable.length ? el('span', { class: 'bad' }, ', ', el('a', { href: '#unreadable' }, `${grouped(g.unreadable.length)} could not be read`)) : '');
page.append(
  el('h1', {}, 'Two fleets compared'),
  groupFacts('A', data.a),
  groupFacts('B', data.b),
  el('nav', {}, ...['compared', 'findings', 'images', ...(data.a.unreadable.length + data.b.unreadable.length ? ['unreadable'] : [])]
    .map((id) => el('a', { href: `#${id}` }, id))));

page.append(section('compared', 'What was compared',
  el('ul', { class: 'compared' },
    el('li', {}, `${grouped(cmp.quantilesTested)} medians and 90th percentiles, of the figures found in at least ${grouped(cmp.minReports)} reports of each group: per image its first start (the earliest in a report) and its CPU total (all its processes in a report); per boot its last start, its processes and its failed records`),
    el('li', {}, `${grouped(cmp.sharesTested)} images' shares of reports (how many reports have the image)`),
    el('li', {}, `intervals: 95%, bootstrap over reports, ${grouped(cmp.resamples)} resamples, seed ${cmp.seed}; listed shifts at least ${grouped(cmp.minDelta)}`),
    el('li', { class: 'controlled' }, 'controlled: ', el('b', {}, cmp.controlled)))));

// B less A, with its interval, as the terminal writes it.
const shiftText = (f) => withUnit(`${signed(f.shift)} [${signed(f.low)}, ${signed(f.high)}]`, f.unit);
const findings = cmp.changes.map((f, i) => {
  const values = data.values[data.valuesOf[i]];
  const what = f.statistic === 'median' ? 'median' : '90th percentile';
  const chart = histogram([
    { label: 'A', values: values.a, marks: [{ name: f.statistic, value: f.a, text: `A's ${what} ${withUnit(grouped(f.a), f.unit)}` }] },
    { label: 'B', values: values.b, marks: [{ name: f.statistic, value: f.b, text: `B's ${what} ${withUnit(grouped(f.b), f.unit)}` }] },
  ], { unit: f.unit });
  return el('div', { class: 'finding', 'data-finding': i },
    el('div', { class: 'name' }, `${f.name} ${f.measure}, ${f.statistic}`),
    el('div', { class: 'value shift' }, shiftText(f)),
    el('div', { class: 'detail' }, `A ${withUnit(grouped(f.a), f.unit)} · B ${withUnit(grouped(f.b), f.unit)} · reports with it: A ${grouped(f.aReports)}, B ${grouped(f.bReports)} · p ${f.p.toPrecision(2)}`),
    chart.svg);
});
page.append(section('findings', `${grouped(cmp.changes.length)} medians and 90th percentiles that moved`,
  el('p', { class: 'note' }, 'Largest shift first. Shift: B less A, nearest rank, with its 95% interval; each chart draws the two groups over one axis, the quantile found marked in each.'),
  findings.length ? el('div', { class: 'distributions' }, ...findings) : el('p', {}, 'None.')));

// Images that appeared, vanished, or are in a share of reports that moved.
const shareRows = (list) => list.map((s) => ({ ...s, shareShift: s.shift }));
const shareColumns = [
  { key: 'name', label: 'Image' },
  { key: 'aShare', label: 'A share', num: true, show: (v, r) => `${percent(v)} [${percent(r.aShareLow)}, ${percent(r.aShareHigh)}]` },
  { key: 'bShare', label: 'B share', num: true, show: (v, r) => `${percent(v)} [${percent(r.bShareLow)}, ${percent(r.bShareHigh)}]` },
  { key: 'shareShift', label: 'Shift', num: true, show: (v, r) => `${signedPercent(v)} [${signedPercent(r.low)}, ${signedPercent(r.high)}]` },
  { key: 'aReports', label: 'A n', num: true, show: grouped },
  { key: 'bReports', label: 'B n', num: true, show: grouped },
];
const shareTable = (id, title, list) => el('div', { id },
  el('h3', {}, `${title}: ${grouped(list.length)}`),
  list.length ? sortableTable(shareColumns, shareRows(list), { placeholder: 'Filter: image name' }) : el('p', { class: 'note' }, 'None.'));
page.append(section('images', 'Images that appeared or vanished',
  el('p', { class: 'note' }, 'Share: of all reports in the group, with its 95% interval; n: reports with the image.'),
  shareTable('appeared', "Appeared (in B's reports only)", cmp.appeared),
  shareTable('vanished', "Vanished (in A's reports only)", cmp.vanished),
  shareTable('shares', 'In a share of reports that moved', cmp.shares)));

const unreadable = [['A', data.a], ['B', data.b]].flatMap(([group, g]) => g.unreadable.map((u) => ({ group, ...u })));
if (unreadable.length)
  page.append(section('unreadable', 'Files that could not be read',
    el('p', { class: 'note' }, 'Left out of every figure above, for the reason the terminal commands give.'),
    sortableTable([
      { key: 'group', label: 'Group' },
      { key: 'file', label: 'File', wrap: true },
      { key: 'reason', label: 'Why', wrap: true },
    ], unreadable, { placeholder: 'Filter: file, reason' })));
