// The headline: the lines "boot" opens with, word for word, before the
// detail; and the moments the timeline marks (desktop, settled, collector).
// The answer's two moments stand out, as boot shows them on a terminal.
function headlinePart(headline) {
  const kind = (line, k) => (k === 0 && headline.collectError !== 0 ? 'bad'
    : /^(desktop|settled)\b/.test(line) ? 'moment' : '');
  return el('section', { id: 'headline', class: 'headline' },
    ...headline.lines.map((line, k) => el('p', kind(line, k) ? { class: kind(line, k) } : {}, line)));
}

// [class, label, ms] of each moment of the headline that has a time.
function headlineMoments(headline) {
  return [['desktop', 'desktop', headline.desktop], ['settled', 'settled', headline.settled],
    ['collector', 'collector', headline.collector]]
    .filter(([, , p]) => p && !isNA(p.startTickMs)).map(([cls, label, p]) => [cls, label, p.startTickMs]);
}
