// The page of two fleets: the document of "compare --json" as it is, each
// finding drawn over the machines' values of both groups, and every figure
// tested in one table. p-values are shown as the data writes them (pText).
const cmp = data.comparison;
const signed = (v) => (v > 0 ? `+${grouped(v)}` : grouped(v));
const percent = (v) => `${(v * 100).toFixed(1)}%`;
const signedPercent = (v) => (v > 0 ? `+${percent(v)}` : percent(v));
const withUnit = (text, unit) => (unit ? `${text} ${unit}` : text);
document.title = `Comparison of ${data.a.name} and ${data.b.name}`;

const groupFacts = (label, g, f) => el('div', { class: 'group-facts', 'data-group': label },
  el('b', {}, `${label}: `), el('span', { class: 'group-name' }, g.name),
  ` — ${grouped(f.files)} files, ${grouped(f.reports)} readable reports (${grouped(f.duplicates)} duplicate boots dropped), ${grouped(f.machines)} distinct machines, ${grouped(f.failedCollections)} failed collections`,
  g.unreadable.length ? el('span', { class: 'bad' }, ', ', el('a', { href: '#unreadable' }, `${grouped(g.unreadable.length)} could not be read`)) : '');
page.append(
  el('h1', {}, 'Two fleets compared'),
  groupFacts('A', data.a, cmp.a),
  groupFacts('B', data.b, cmp.b),
  el('p', { class: 'pairing' }, cmp.paired
    ? `Paired: ${grouped(cmp.machinesInBoth)} machines in both groups, each compared with itself (signed-rank).`
    : `Unpaired: ${grouped(cmp.machinesInBoth)} machines in both groups.`),
  el('nav', {}, ...['compared', 'findings', 'images', 'failed', 'tested', ...(data.a.unreadable.length + data.b.unreadable.length ? ['unreadable'] : [])]
    .map((id) => el('a', { href: `#${id}` }, id))));

const count = (kind) => cmp.figures.filter((f) => f.kind === kind).length;
page.append(section('compared', 'What was compared',
  el('ul', { class: 'compared' },
    el('li', {}, `The machine is the unit: one value per machine and figure (the median of its boots); a boot that came twice counts once.`),
    el('li', {}, `${grouped(count('shift'))} figures found on at least ${grouped(cmp.minMachines)} machines of each group, each its shift (Hodges-Lehmann, rank-sum test; signed-rank when paired) and its tail (the share of machines above the pooled 90th percentile, Fisher's exact test): per image its first start and its CPU total, per boot its last start, its processes and its failed records`),
    el('li', {}, `${grouped(count('share'))} shares: images' of the machines with records, failed collections' of the boots (Fisher's exact test)`),
    el('li', {}, `intervals: 95%; 90th percentiles only with ${grouped(cmp.p90Needs)} machines in each group; listed shifts and tails at least ${grouped(cmp.minDelta)}`),
    el('li', { class: 'controlled' }, 'controlled: ', el('b', {}, cmp.controlled)))));

const pDetail = (f) => `p ${f.pText} · adj. p ${f.adjustedPText}`;
// What moved, as the terminal writes it.
const movedText = (f) => (f.kind === 'shift'
  ? withUnit(`${signed(f.estimate)} [${signed(f.low)}, ${signed(f.high)}]`, f.unit)
  : `${signedPercent(f.estimate)} [${signedPercent(f.low)}, ${signedPercent(f.high)}] above ${withUnit(grouped(f.threshold), f.unit)}`);
const findings = cmp.changes.map((f, i) => {
  const values = data.values[data.valuesOf[i]];
  const marks = (label, median, p90) => (f.kind === 'shift'
    ? [{ name: 'median', value: median, text: `${label}'s median ${withUnit(grouped(median), f.unit)}` }]
    : [{ name: 'p90', value: f.threshold, text: `pooled 90th percentile ${withUnit(grouped(f.threshold), f.unit)}` }]);
  const chart = histogram([
    { label: 'A', values: values.a, marks: marks('A', f.aMedian, f.aP90) },
    { label: 'B', values: values.b, marks: marks('B', f.bMedian, f.bP90) },
  ], { unit: f.unit, counted: 'machines' });
  const detail = f.kind === 'shift'
    ? `A median ${withUnit(grouped(f.aMedian), f.unit)} · B median ${withUnit(grouped(f.bMedian), f.unit)}`
    : `above: A ${percent(f.aShare)}, B ${percent(f.bShare)} · p90: A ${withUnit(grouped(f.aP90), f.unit)}, B ${withUnit(grouped(f.bP90), f.unit)}`;
  return el('div', { class: 'finding', 'data-finding': i },
    el('div', { class: 'name' }, `${f.name} ${f.measure}, ${f.kind}`),
    el('div', { class: 'value shift' }, movedText(f)),
    el('div', { class: 'detail' }, `${detail} · machines: A ${grouped(f.aCount)}, B ${grouped(f.bCount)} · ${pDetail(f)}`),
    chart.svg);
});
page.append(section('findings', `${grouped(cmp.changes.length)} shifts and tails listed`,
  el('p', { class: 'note' }, 'Largest first. Shift: B less A (Hodges-Lehmann) with its 95% interval; tail: how the share of machines above the pooled 90th percentile moved. Each chart draws the machines of both groups over one axis.'),
  findings.length ? el('div', { class: 'distributions' }, ...findings) : el('p', {}, 'None.')));

// Images that appeared, vanished, or run on a share of machines that moved.
const shareRows = (list) => list.map((s) => ({ ...s, shareShift: s.estimate }));
const shareColumns = [
  { key: 'name', label: 'Image' },
  { key: 'aShare', label: 'A share', num: true, show: (v, r) => `${percent(v)} [${percent(r.aShareLow)}, ${percent(r.aShareHigh)}]` },
  { key: 'bShare', label: 'B share', num: true, show: (v, r) => `${percent(v)} [${percent(r.bShareLow)}, ${percent(r.bShareHigh)}]` },
  { key: 'shareShift', label: 'Shift', num: true, show: (v, r) => `${signedPercent(v)} [${signedPercent(r.low)}, ${signedPercent(r.high)}]` },
  { key: 'aHave', label: 'A n', num: true, show: grouped },
  { key: 'bHave', label: 'B n', num: true, show: grouped },
  { key: 'p', label: 'p', num: true, show: (v, r) => r.pText },
  { key: 'adjustedP', label: 'adj. p', num: true, show: (v, r) => r.adjustedPText },
];
const shareTable = (id, title, list) => el('div', { id },
  el('h3', {}, `${title}: ${grouped(list.length)}`),
  list.length ? sortableTable(shareColumns, shareRows(list), { placeholder: 'Filter: image name' }) : el('p', { class: 'note' }, 'None.'));
page.append(section('images', 'Images that appeared, vanished or moved in share',
  el('p', { class: 'note' }, 'Share: of the machines with records in the group, with its 95% interval; n: machines that run the image (in at least half their boots). Listed only where the test holds after the Benjamini-Hochberg step.'),
  shareTable('appeared', "Appeared (on B's machines only)", cmp.appeared),
  shareTable('vanished', "Vanished (on A's machines only)", cmp.vanished),
  shareTable('shares', 'On a share of machines that moved', cmp.shares)));

const failed = cmp.failedCollections;
page.append(section('failed', 'Failed collections',
  failed ? el('p', { class: failed.listed ? 'bad' : '' },
    `A ${grouped(failed.aHave)} of ${grouped(failed.aCount)} boots (${percent(failed.aShare)}), B ${grouped(failed.bHave)} of ${grouped(failed.bCount)} (${percent(failed.bShare)}); shift ${signedPercent(failed.estimate)} [${signedPercent(failed.low)}, ${signedPercent(failed.high)}], ${pDetail(failed)}: ${failed.listed ? 'listed' : 'not listed'}`)
    : el('p', { class: 'note' }, 'Not tested.')));

// Every figure tested, for the audit: the numbers each verdict rests on.
const estimateText = (v, r) => (r.kind === 'shift' ? withUnit(signed(v), r.unit) : signedPercent(v));
page.append(section('tested', `Every figure tested: ${grouped(cmp.figures.length)}`,
  sortableTable([
    { key: 'name', label: 'Figure', show: (v, r) => `${v} ${r.measure}` },
    { key: 'kind', label: 'Test', show: (v, r) => `${v} (${r.test})` },
    { key: 'estimate', label: 'Estimate', num: true, show: estimateText },
    { key: 'low', label: '95% interval', num: true, show: (v, r) => `[${estimateText(v, r)}, ${estimateText(r.high, r)}]` },
    { key: 'aCount', label: 'A n', num: true, show: grouped },
    { key: 'bCount', label: 'B n', num: true, show: grouped },
    { key: 'p', label: 'p', num: true, show: (v, r) => r.pText },
    { key: 'adjustedP', label: 'adj. p', num: true, show: (v, r) => r.adjustedPText },
    { key: 'listedText', label: 'Listed' },
  ], cmp.figures.map((f) => ({ ...f, listedText: f.listed ? 'listed' : '' })), { sortKey: 'p', placeholder: 'Filter: figure, test' })));

const unreadable = [['A', data.a], ['B', data.b]].flatMap(([group, g]) => g.unreadable.map((u) => ({ group, ...u })));
if (unreadable.length)
  page.append(section('unreadable', 'Files that could not be read',
    el('p', { class: 'note' }, 'Left out of every figure above, for the reason the terminal commands give.'),
    sortableTable([
      { key: 'group', label: 'Group' },
      { key: 'file', label: 'File', wrap: true },
      { key: 'reason', label: 'Why', wrap: true },
    ], unreadable, { placeholder: 'Filter: file, reason' })));
