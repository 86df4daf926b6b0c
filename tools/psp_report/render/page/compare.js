// The page of two fleets: the document of "compare --json" as it is, each
// finding drawn over the machines' values of both groups, and every figure
// tested in one table. Every text comes with the data, as the terminal
// writes it (movedText, pText, ...).
const cmp = data.comparison;
const texts = data.texts;
document.title = texts.title;

const groupFacts = (label, g, text) => el('div', { class: 'group-facts', 'data-group': label },
  el('b', {}, `${label}: `), el('span', { class: 'group-name' }, g.name), ` — ${text}`,
  g.unreadable.length ? el('span', { class: 'bad' }, ', ', el('a', { href: '#unreadable' }, g.unreadableText)) : '');
page.append(
  el('h1', {}, 'Two fleets compared'),
  groupFacts('A', data.a, texts.a),
  groupFacts('B', data.b, texts.b),
  el('p', { class: 'pairing' }, texts.pairing),
  el('nav', {}, ...['compared', 'findings', 'images', 'failed', 'tested', ...(data.a.unreadable.length + data.b.unreadable.length ? ['unreadable'] : [])]
    .map((id) => el('a', { href: `#${id}` }, id))));

page.append(section('compared', 'What was compared',
  el('ul', { class: 'compared' },
    ...texts.compared.map((line) => el('li', {}, line)),
    el('li', { class: 'controlled' }, 'controlled: ', el('b', {}, cmp.controlled)))));

const findings = cmp.changes.map((f, i) => {
  const mark = f.kind === 'shift' ? 'median' : 'p90';
  const chart = histogram(data.histograms[data.histogramOf[i]], [
    [{ name: mark, value: f.kind === 'shift' ? f.aMedian : f.threshold, text: f.aMarkText }],
    [{ name: mark, value: f.kind === 'shift' ? f.bMedian : f.threshold, text: f.bMarkText }],
  ]);
  return el('div', { class: 'finding', 'data-finding': i },
    el('div', { class: 'name' }, f.titleText),
    el('div', { class: 'value shift' }, f.movedText),
    el('div', { class: 'detail' }, f.detailText),
    chart.svg);
});
page.append(section('findings', texts.findings,
  el('p', { class: 'note' }, 'Largest first. Shift: B less A (Hodges-Lehmann) with its 95% interval; tail: how the share of machines above the pooled 90th percentile moved. Each chart draws the machines of both groups over one axis.'),
  findings.length ? el('div', { class: 'distributions' }, ...findings) : el('p', {}, 'None.')));

// Images that appeared, vanished, or run on a share of machines that moved.
const shareColumns = [
  { key: 'name', label: 'Image' },
  { key: 'aShare', label: 'A share', num: true },
  { key: 'bShare', label: 'B share', num: true },
  { key: 'estimate', label: 'Shift', num: true, text: 'movedText' },
  { key: 'aHave', label: 'A n', num: true },
  { key: 'bHave', label: 'B n', num: true },
  { key: 'p', label: 'p', num: true },
  { key: 'adjustedP', label: 'adj. p', num: true },
];
const shareTable = (id, title, list) => el('div', { id },
  el('h3', {}, title),
  list.length ? sortableTable(shareColumns, list, { placeholder: 'Filter: image name' }) : el('p', { class: 'note' }, 'None.'));
page.append(section('images', 'Images that appeared, vanished or moved in share',
  el('p', { class: 'note' }, 'Share: of the machines with records in the group, with its 95% interval; n: machines that run the image (in at least half their boots). Listed only where the test holds after the Benjamini-Hochberg step.'),
  shareTable('appeared', texts.appeared, cmp.appeared),
  shareTable('vanished', texts.vanished, cmp.vanished),
  shareTable('shares', texts.shares, cmp.shares)));

const failed = cmp.failedCollections;
page.append(section('failed', 'Failed collections',
  failed ? el('p', { class: failed.listed ? 'bad' : '' }, failed.detailText) : el('p', { class: 'note' }, 'Not tested.')));

// Every figure tested, for the audit: the numbers each verdict rests on.
page.append(section('tested', texts.tested,
  sortableTable([
    { key: 'name', label: 'Figure', text: 'figureText' },
    { key: 'kind', label: 'Test' },
    { key: 'estimate', label: 'Estimate', num: true },
    { key: 'low', label: '95% interval', num: true },
    { key: 'aCount', label: 'A n', num: true },
    { key: 'bCount', label: 'B n', num: true },
    { key: 'p', label: 'p', num: true },
    { key: 'adjustedP', label: 'adj. p', num: true },
    { key: 'listed', label: 'Listed' },
  ], cmp.figures, { sortKey: 'p', placeholder: 'Filter: figure, test' })));

const unreadable = [['A', data.a], ['B', data.b]].flatMap(([group, g]) => g.unreadable.map((u) => ({ group, ...u })));
if (unreadable.length)
  page.append(unreadableSection(unreadable, 'Left out of every figure above, for the reason the terminal commands give.',
    [{ key: 'group', label: 'Group' }]));
