// The page of a history of boots: the changes found, each landmark's daily
// median and 90th percentile with the changes marked, the days, and every
// file given.
const trend = data.trend;
// This page still writes its own figures, by the forms of the tool's texts
// (text/value_text: digits as they are, "15000 ms", "12.5%"), until its data
// carries them as the other pages' data does.
const grouped = (v) => (isNA(v) ? NA : String(v));
const ms = (v) => (isNA(v) ? NA : `${v} ms`);
const percent = (v) => `${(v * 100).toFixed(1)}%`;
const levelText = (c, l) => (c.unit ? ms(Math.round(l.value)) : percent(l.value));
const intervalText = (c, l) => (c.unit ? `[${grouped(Math.round(l.low))}, ${grouped(Math.round(l.high))}] ms`
                                       : `[${percent(l.low)}, ${percent(l.high)}]`);
const compareLink = (c) => data.comparePages[c.comparison] || '';
const shown = trend.reports - trend.withoutBootTime;
document.title = `Start-up over ${trend.days} days`;
page.append(
  el('h1', {}, `Start-up over ${grouped(trend.days)} days`),
  el('p', { class: data.unreadable.length ? 'files bad' : 'files' },
    `${grouped(shown)} of ${grouped(data.files)} files placed by their boot's day`,
    trend.withoutBootTime ? `, ${grouped(trend.withoutBootTime)} without a boot time` : '',
    data.unreadable.length ? el('span', {}, ': ', el('a', { href: '#unreadable' },
      `${grouped(data.unreadable.length)} could not be read`)) : ''),
  el('nav', {}, ...['changes', 'landmarks', 'days', ...(data.unreadable.length ? ['unreadable'] : [])].map((id) => el('a', { href: `#${id}` }, id))));

// The answer first, as the terminal gives it.
const headline = el('div', { class: 'headline trend-changes' });
if (!trend.changes.length) {
  const step = (v) => (isNA(v) ? 'none' : `+${ms(v)}`);
  const s = trend.smallestStep || {};
  headline.append(el('p', { class: 'moment' }, `No change in ${grouped(trend.days)} days`),
    el('p', {}, isNA(s.desktopMedianMs) && isNA(s.settledMedianMs) ? 'Too few days or reports for any step to be found.'
      : `The smallest step from the middle day on that would have been found: desktop median ${step(s.desktopMedianMs)}, settled median ${step(s.settledMedianMs)}.`));
} else {
  trend.changes.forEach((c, i) => {
    const link = compareLink(c);
    const cmp = trend.comparisons[c.comparison];
    headline.append(el('p', { class: 'moment change', 'data-change': i, 'data-day': c.day },
      `${c.figure}: ${levelText(c, c.before)} → ${levelText(c, c.after)} from ${c.day}`),
    el('p', { class: 'note' }, `${intervalText(c, c.before)} of ${grouped(c.before.count)} → ${intervalText(c, c.after)} of ${grouped(c.after.count)} ${c.measure === 'failed collections' ? 'boots' : 'machine-days'}; p ${c.pText}`,
      c.images.length ? `; moved with it: ${c.images.join(', ')}` : '',
      link ? el('span', {}, ' — ', el('a', { href: pageHref(link), class: 'compare-link' },
        `${cmp.before.firstDay} to ${cmp.before.lastDay} against ${cmp.after.firstDay} to ${cmp.after.lastDay}`)) : ''));
  });
}
page.append(section('changes', trend.changes.length === 1 ? '1 change' : `${grouped(trend.changes.length)} changes`, headline,
  el('p', { class: 'note' }, `Tested: ${grouped(trend.figuresTested)} figures, each against ${grouped(trend.permutations)} random orders of the days; `
    + 'false findings among those listed controlled by the Benjamini-Hochberg procedure at 5%.')));

// One chart per landmark: the daily median and 90th percentile, a gap for a
// day without reports, each change a line on its day (strong where the
// change is this landmark's own).
const size = { width: 640, height: 170, left: 56, right: 10, top: 12, bottom: 22 };
function dayChart(landmark) {
  const { width, height, left, right, top, bottom } = size;
  const days = landmark.days;
  const values = days.flatMap((d) => [d.p50, d.p90]).filter((v) => !isNA(v));
  const low = values.length ? Math.min(...values) : 0, high = values.length ? Math.max(...values) : 1;
  const span = Math.max(1, high - low);
  const x = (i) => left + (days.length > 1 ? (i / (days.length - 1)) * (width - left - right) : 0);
  const y = (v) => top + (1 - (v - low) / span) * (height - top - bottom);
  const svg = svgEl('svg', { class: 'trend-chart', width, height, viewBox: `0 0 ${width} ${height}`, role: 'img' });
  svg.append(svgEl('line', { x1: left, x2: width - right, y1: height - bottom + 0.5, y2: height - bottom + 0.5, class: 'axis' }));
  svg.append(svgEl('text', { x: left - 4, y: y(high) + 4, class: 'tick end' }, grouped(high)));
  svg.append(svgEl('text', { x: left - 4, y: y(low) + 4, class: 'tick end' }, grouped(low)));
  svg.append(svgEl('text', { x: left, y: height - 6, class: 'tick' }, days.length ? days[0].day : ''));
  svg.append(svgEl('text', { x: width - right, y: height - 6, class: 'tick end' }, days.length ? days[days.length - 1].day : ''));
  trend.changes.forEach((c, i) => {
    const at = days.findIndex((d) => d.day === c.day);
    if (at < 0) return;
    const own = c.key === landmark.key && c.measure === landmark.measure;
    const line = svgEl('line', { x1: x(at) + 0.5, x2: x(at) + 0.5, y1: top - 4, y2: height - bottom, class: own ? 'change own' : 'change',
      'data-change': i, 'data-day': c.day }, svgEl('title', {}, `${c.figure}: ${levelText(c, c.before)} → ${levelText(c, c.after)} from ${c.day}`));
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
        svgEl('title', {}, `${d.day} ${q === 'p50' ? 'median' : '90th percentile'} ${ms(d[q])}, ${grouped(d.reports)} reports`)));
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

const changesOn = (row) => row.changes.map((i) => trend.changes[i].figure).join('; ');
page.append(section('days', 'Days',
  el('p', { class: 'note' }, 'Desktop: explorer.exe\'s first start; settled: the last start; machines: named by upload copies, each other report one machine.'),
  sortableTable([
    { key: 'day', label: 'Day' },
    { key: 'reports', label: 'Reports', num: true, show: grouped },
    { key: 'machines', label: 'Machines', num: true, show: grouped },
    { key: 'failedCollections', label: 'Failed', num: true, show: grouped },
    { key: 'desktopMedianMs', label: 'Desktop p50', num: true, show: grouped },
    { key: 'desktopP90Ms', label: 'Desktop p90', num: true, show: grouped },
    { key: 'settledMedianMs', label: 'Settled p50', num: true, show: grouped },
    { key: 'settledP90Ms', label: 'Settled p90', num: true, show: grouped },
    { key: 'changed', label: 'Changes', wrap: true },
  ], trend.rows.map((r) => ({ ...r, changed: r.changes.length ? changesOn(r) : '' })), { placeholder: 'Filter: day, change' })));

if (data.unreadable.length)
  page.append(section('unreadable', 'Files that could not be read',
    el('p', { class: 'note' }, `${grouped(data.unreadable.length)} of ${grouped(data.files)} files are left out of every figure above, for the reason the terminal commands give.`),
    sortableTable([
      { key: 'file', label: 'File', wrap: true },
      { key: 'reason', label: 'Why', wrap: true },
    ], data.unreadable, { placeholder: 'Filter: file, reason' })));
