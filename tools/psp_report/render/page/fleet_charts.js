// Distributions over reports as small histograms, for the fleet's page and
// the page of two fleets. The quantiles marked on them come from the data;
// the page only counts values into bins.

// Equal bins over the values of all groups, so that groups drawn one above
// the other share their axis. Every value falls in exactly one bin.
function binsOf(groups, count = 30) {
  const all = groups.flat();
  let low = Infinity, high = -Infinity;
  for (const v of all) { if (v < low) low = v; if (v > high) high = v; }
  if (!all.length) { low = 0; high = 1; }
  const width = Math.max(1, Math.ceil((high - low + 1) / count));
  const n = Math.max(1, Math.ceil((high - low + 1) / width));
  const of = (v) => Math.min(n - 1, Math.floor((v - low) / width));
  const counts = groups.map((values) => {
    const c = new Array(n).fill(0);
    for (const v of values) ++c[of(v)];
    return c;
  });
  // Bin b holds from(b) up to and including to(b); the last one ends at the
  // largest value, not at its upper edge (which may lie far beyond it).
  return { n, of, counts, low, edge: low + n * width, from: (b) => low + b * width, to: (b) => Math.min(high, low + (b + 1) * width - 1) };
}

const chartSize = { width: 300, bar: 46, gap: 14, left: 6, right: 6 };

// One histogram per group, one above the other. groups: [{label, values,
// marks: [{name, value, text}]}]. onChoose(from, to, firstBin, lastBin), when
// given, is called as the reader drags over (or clicks) bins of the first
// group; onChoose(null) when the choice is cleared.
function histogram(groups, { onChoose = null, unit = 'ms' } = {}) {
  const bins = binsOf(groups.map((g) => g.values));
  const { width, bar, gap, left, right } = chartSize;
  const step = (width - left - right) / bins.n;
  const x = (v) => left + ((v - bins.low) / (bins.edge - bins.low)) * (width - left - right);
  const labelled = groups.length > 1;
  const rowHeight = bar + gap + (labelled ? 12 : 0);
  const height = rowHeight * groups.length + 14;
  const svg = svgEl('svg', { class: 'histogram', width, height, viewBox: `0 0 ${width} ${height}`, role: 'img' });
  const hits = [];
  groups.forEach((g, gi) => {
    const top = gi * rowHeight + (labelled ? 12 : 0);
    if (labelled) svg.append(svgEl('text', { x: left, y: top - 3, class: 'group' }, `${g.label}: ${grouped(g.values.length)} reports`));
    const counts = bins.counts[gi];
    const most = Math.max(1, ...counts);
    svg.append(svgEl('line', { x1: left, x2: width - right, y1: top + bar + 0.5, y2: top + bar + 0.5, class: 'axis' }));
    counts.forEach((c, b) => {
      // A bin of one report stays visible next to one of thousands.
      const h = c ? Math.max(2, Math.round((c / most) * bar)) : 0;
      svg.append(svgEl('rect', { x: left + b * step + 0.5, y: top + bar - h, width: Math.max(1, step - 1), height: h,
        class: 'bin', 'data-group': gi, 'data-bin': b, 'data-count': c }));
      if (gi === 0 && onChoose) {
        const hit = svgEl('rect', { x: left + b * step, y: top, width: step, height: bar, class: 'bin-hit', 'data-bin': b, tabindex: 0 },
          svgEl('title', {}, `${grouped(bins.from(b))}–${grouped(bins.to(b))} ${unit}: ${grouped(c)} reports`));
        hits.push(hit);
        svg.append(hit);
      }
    });
    for (const m of g.marks || []) {
      if (isNA(m.value)) continue;
      const at = Math.round(x(m.value)) + 0.5;
      svg.append(svgEl('line', { x1: at, x2: at, y1: top - 2, y2: top + bar + 3, class: `quantile ${m.name}` },
        svgEl('title', {}, m.text)));
      // Labels near the right edge go to the left of their line.
      const leftOf = at > width - right - 40;
      svg.append(svgEl('text', { x: leftOf ? at - 2 : at + 2, y: top + (m.name === 'p90' ? 18 : 8),
        class: `quantile-label ${m.name}${leftOf ? ' end' : ''}` }, m.name));
    }
  });
  svg.append(svgEl('text', { x: left, y: height - 2, class: 'tick' }, `${grouped(bins.from(0))}`));
  svg.append(svgEl('text', { x: width - right, y: height - 2, class: 'tick end' }, `${grouped(bins.to(bins.n - 1))} ${unit}`));

  if (onChoose) {
    let anchor = null, range = null;
    const paint = () => hits.forEach((h, b) => h.classList.toggle('chosen', !!range && b >= range[0] && b <= range[1]));
    const choose = (first, last) => {
      range = [Math.min(first, last), Math.max(first, last)];
      paint();
      onChoose(bins.from(range[0]), bins.to(range[1]), range[0], range[1]);
    };
    hits.forEach((hit, b) => {
      hit.addEventListener('mousedown', (e) => { e.preventDefault(); anchor = b; choose(b, b); });
      hit.addEventListener('mouseenter', () => { if (anchor !== null) choose(anchor, b); });
      // From the keyboard: Enter or Space chooses a bin, with Shift from the bin chosen before.
      hit.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        e.preventDefault();
        choose(e.shiftKey && range ? range[0] : b, b);
      });
    });
    window.addEventListener('mouseup', () => { anchor = null; });
    svg.clear = () => { range = null; paint(); };
  }
  return { svg, bins };
}
