// The page of two fleets: the findings of "compare --json" as they are, each
// drawn over the values of both groups; every text comes with the data.
const cmp = data.comparison;
const texts = data.texts;
document.title = texts.title;

const groupFacts = (label, g) => el('div', { class: 'group-facts', 'data-group': label },
  el('b', {}, `${label}: `), el('span', { class: 'group-name' }, g.name), ` — ${g.filesText}`,
  g.unreadable.length ? el('span', { class: 'bad' }, ', ', el('a', { href: '#unreadable' }, g.unreadableText)) : '');
page.append(
  el('h1', {}, 'Two fleets compared'),
  groupFacts('A', data.a),
  groupFacts('B', data.b),
  el('nav', {}, ...['compared', 'findings', 'images', ...(data.a.unreadable.length + data.b.unreadable.length ? ['unreadable'] : [])]
    .map((id) => el('a', { href: `#${id}` }, id))));

page.append(section('compared', 'What was compared',
  el('ul', { class: 'compared' },
    ...texts.compared.map((line) => el('li', {}, line)),
    el('li', { class: 'controlled' }, 'controlled: ', el('b', {}, cmp.controlled)))));

// B less A, with its interval, as the terminal writes it.
const findings = cmp.changes.map((f, i) => {
  const chart = histogram(data.histograms[data.histogramOf[i]], [
    [{ name: f.statistic, value: f.a, text: f.aMarkText }],
    [{ name: f.statistic, value: f.b, text: f.bMarkText }],
  ]);
  return el('div', { class: 'finding', 'data-finding': i },
    el('div', { class: 'name' }, f.titleText),
    el('div', { class: 'value shift' }, f.shiftText),
    el('div', { class: 'detail' }, f.detailText),
    chart.svg);
});
page.append(section('findings', texts.findings,
  el('p', { class: 'note' }, 'Largest shift first. Shift: B less A, nearest rank, with its 95% interval; each chart draws the two groups over one axis, the quantile found marked in each.'),
  findings.length ? el('div', { class: 'distributions' }, ...findings) : el('p', {}, 'None.')));

// Images that appeared, vanished, or are in a share of reports that moved.
const shareColumns = [
  { key: 'name', label: 'Image' },
  { key: 'aShare', label: 'A share', num: true },
  { key: 'bShare', label: 'B share', num: true },
  { key: 'shift', label: 'Shift', num: true },
  { key: 'aReports', label: 'A n', num: true },
  { key: 'bReports', label: 'B n', num: true },
];
const shareTable = (id, title, list) => el('div', { id },
  el('h3', {}, title),
  list.length ? sortableTable(shareColumns, list, { placeholder: 'Filter: image name' }) : el('p', { class: 'note' }, 'None.'));
page.append(section('images', 'Images that appeared or vanished',
  el('p', { class: 'note' }, 'Share: of all reports in the group, with its 95% interval; n: reports with the image.'),
  shareTable('appeared', texts.appeared, cmp.appeared),
  shareTable('vanished', texts.vanished, cmp.vanished),
  shareTable('shares', texts.shares, cmp.shares)));

const unreadable = [['A', data.a], ['B', data.b]].flatMap(([group, g]) => g.unreadable.map((u) => ({ group, ...u })));
if (unreadable.length)
  page.append(section('unreadable', 'Files that could not be read',
    el('p', { class: 'note' }, 'Left out of every figure above, for the reason the terminal commands give.'),
    sortableTable([
      { key: 'group', label: 'Group' },
      { key: 'file', label: 'File', wrap: true },
      { key: 'reason', label: 'Why', wrap: true },
    ], unreadable, { placeholder: 'Filter: file, reason' })));
