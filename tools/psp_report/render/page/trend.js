// The page of a history of boots: the changes found, each landmark's daily
// median and 90th percentile with the changes marked, the days, and every
// file given.
const trend = data.trend;
const texts = data.texts;
const compareLink = (c) => data.comparePages[c.comparison] || '';
document.title = texts.title;
page.append(
  el('h1', {}, texts.title),
  el('p', { class: data.unreadable.length ? 'files bad' : 'files' }, texts.files, texts.withoutBootTime,
    data.unreadable.length ? el('span', {}, ': ', el('a', { href: '#unreadable' }, texts.unreadable)) : ''),
  el('nav', {}, ...['changes', 'landmarks', 'days', ...(data.unreadable.length ? ['unreadable'] : [])].map((id) => el('a', { href: `#${id}` }, id))));

// The answer first, as the terminal gives it.
const headline = el('div', { class: 'headline trend-changes' });
if (!trend.changes.length) {
  headline.append(el('p', { class: 'moment' }, texts.noChange), el('p', {}, texts.smallestStep));
} else {
  trend.changes.forEach((c, i) => {
    const link = compareLink(c);
    headline.append(el('p', { class: 'moment change', 'data-change': i, 'data-day': c.day }, c.headlineText),
      el('p', { class: 'note' }, c.levelsText, c.images.length ? `; moved with it: ${c.images.join(', ')}` : '',
        link ? el('span', {}, ' — ', el('a', { href: pageHref(link), class: 'compare-link' }, trend.comparisons[c.comparison].daysText)) : ''));
  });
}
page.append(section('changes', texts.changes, headline, el('p', { class: 'note' }, texts.tested)));

// One chart per landmark: the daily median and 90th percentile, a gap for a
// day without reports, each change a line on its day (strong where the
// change is this landmark's own); its range and labels are the tool's.
const size = { width: 640, height: 170, left: 56, right: 10, top: 12, bottom: 22 };
function dayChart(landmark) {
  const { width, height, left, right, top, bottom } = size;
  const days = landmark.days;
  const { low, high } = landmark;
  const span = high - low;
  const x = (i) => left + (days.length > 1 ? (i / (days.length - 1)) * (width - left - right) : 0);
  const y = (v) => top + (1 - (v - low) / span) * (height - top - bottom);
  const svg = svgEl('svg', { class: 'trend-chart', width, height, viewBox: `0 0 ${width} ${height}`, role: 'img' });
  svg.append(svgEl('line', { x1: left, x2: width - right, y1: height - bottom + 0.5, y2: height - bottom + 0.5, class: 'axis' }));
  svg.append(svgEl('text', { x: left - 4, y: y(high) + 4, class: 'tick end' }, landmark.highText));
  svg.append(svgEl('text', { x: left - 4, y: y(low) + 4, class: 'tick end' }, landmark.lowText));
  svg.append(svgEl('text', { x: left, y: height - 6, class: 'tick' }, days.length ? days[0].day : ''));
  svg.append(svgEl('text', { x: width - right, y: height - 6, class: 'tick end' }, days.length ? days[days.length - 1].day : ''));
  trend.changes.forEach((c, i) => {
    const at = days.findIndex((d) => d.day === c.day);
    if (at < 0) return;
    const own = c.key === landmark.key && c.measure === landmark.measure;
    const line = svgEl('line', { x1: x(at) + 0.5, x2: x(at) + 0.5, y1: top - 4, y2: height - bottom, class: own ? 'change own' : 'change',
      'data-change': i, 'data-day': c.day }, svgEl('title', {}, c.headlineText));
    const link = compareLink(c);
    svg.append(link ? svgEl('a', { href: pageHref(link) }, line) : line);
  });
  for (const q of ['p90', 'p50']) {
    // Runs of days with a value, each one polyline.
    let run = [];
    const flush = () => {
      if (run.length) svg.append(svgEl('polyline', { points: run.join(' '), class: `series ${q}` }));
      run = [];
    };
    days.forEach((d, i) => {
      if (isNA(d[q])) return flush();
      run.push(`${x(i).toFixed(1)},${y(d[q]).toFixed(1)}`);
      svg.append(svgEl('circle', { cx: x(i).toFixed(1), cy: y(d[q]).toFixed(1), r: 1.8, class: `point ${q}` },
        svgEl('title', {}, d[`${q}Title`])));
    });
    flush();
  }
  return svg;
}
// Landmarks with a change of their own first, each group in start-up order.
const changed = (l) => trend.changes.some((c) => c.key === l.key && c.measure === l.measure);
const chartOrder = [...data.landmarks.filter(changed), ...data.landmarks.filter((l) => !changed(l))];
page.append(section('landmarks', 'Landmarks day by day',
  el('p', { class: 'note' }, 'Per day of boot (UTC), those with a change of their own first: the median (solid) and the 90th percentile (dashed) of when each start-up program first started, and of the last start of any process, in ms from boot; a vertical line is a change, dark where it is the landmark\'s own; a line opens the comparison of the days before with the days after.'),
  el('div', { class: 'trend-charts' }, ...chartOrder.map((l) => el('div', { class: 'trend-landmark', 'data-landmark': l.name },
    el('div', { class: 'name' }, l.name), dayChart(l))))));

page.append(section('days', 'Days',
  el('p', { class: 'note' }, 'Desktop: explorer.exe\'s first start; settled: the last start; machines: named by upload copies, each other report one machine.'),
  sortableTable([
    { key: 'day', label: 'Day' },
    { key: 'reports', label: 'Reports', num: true },
    { key: 'machines', label: 'Machines', num: true },
    { key: 'failedCollections', label: 'Failed', num: true },
    { key: 'desktopMedianMs', label: 'Desktop p50', num: true },
    { key: 'desktopP90Ms', label: 'Desktop p90', num: true },
    { key: 'settledMedianMs', label: 'Settled p50', num: true },
    { key: 'settledP90Ms', label: 'Settled p90', num: true },
    { key: 'changesText', label: 'Changes', wrap: true },
  ], trend.rows, { placeholder: 'Filter: day, change' })));

if (data.unreadable.length) page.append(unreadableSection(data.unreadable, texts.unreadableNote));
