// Distributions over reports as small histograms, for the fleet's page and
// the page of two fleets. The bins, their counts and every label come from
// the data; the page places them.

// Where a value falls among the bins the tool made (render/histogram_json):
// every value in exactly one bin.
function binsOf(h) {
  return { n: h.bins, of: (v) => Math.min(h.bins - 1, Math.floor((v - h.low) / h.width)) };
}

const chartSize = { width: 300, bar: 46, gap: 14, left: 6, right: 6 };

// One histogram per group of h (the data's histogram), one above the other;
// marks: per group [{name, value, text}]. onChoose(firstBin, lastBin), when
// given, is called as the reader drags over (or clicks) bins of the first
// group.
function histogram(h, marks, { onChoose = null } = {}) {
  const bins = binsOf(h);
  const { width, bar, gap, left, right } = chartSize;
  const step = (width - left - right) / bins.n;
  const x = (v) => left + ((v - h.low) / (h.bins * h.width)) * (width - left - right);
  const groups = h.counts.map((counts, gi) => ({ counts, text: h.groupTexts[gi], marks: marks[gi] || [] }));
  const labelled = groups.length > 1;
  const rowHeight = bar + gap + (labelled ? 12 : 0);
  const height = rowHeight * groups.length + 14;
  const svg = svgEl('svg', { class: 'histogram', width, height, viewBox: `0 0 ${width} ${height}`, role: 'img' });
  const hits = [];
  groups.forEach((g, gi) => {
    const top = gi * rowHeight + (labelled ? 12 : 0);
    if (labelled) svg.append(svgEl('text', { x: left, y: top - 3, class: 'group' }, g.text));
    const counts = g.counts;
    const most = Math.max(1, ...counts);
    svg.append(svgEl('line', { x1: left, x2: width - right, y1: top + bar + 0.5, y2: top + bar + 0.5, class: 'axis' }));
    counts.forEach((c, b) => {
      // A bin of one report stays visible next to one of thousands.
      const barHeight = c ? Math.max(2, Math.round((c / most) * bar)) : 0;
      svg.append(svgEl('rect', { x: left + b * step + 0.5, y: top + bar - barHeight, width: Math.max(1, step - 1), height: barHeight,
        class: 'bin', 'data-group': gi, 'data-bin': b, 'data-count': c }));
      if (gi === 0 && onChoose) {
        const hit = svgEl('rect', { x: left + b * step, y: top, width: step, height: bar, class: 'bin-hit', 'data-bin': b, tabindex: 0 },
          svgEl('title', {}, h.titles[b]));
        hits.push(hit);
        svg.append(hit);
      }
    });
    for (const m of g.marks) {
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
  svg.append(svgEl('text', { x: left, y: height - 2, class: 'tick' }, h.lowText));
  svg.append(svgEl('text', { x: width - right, y: height - 2, class: 'tick end' }, h.highText));

  if (onChoose) {
    let anchor = null, range = null;
    const paint = () => hits.forEach((h, b) => h.classList.toggle('chosen', !!range && b >= range[0] && b <= range[1]));
    const choose = (first, last) => {
      range = [Math.min(first, last), Math.max(first, last)];
      paint();
      onChoose(range[0], range[1]);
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
