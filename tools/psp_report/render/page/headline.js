// The headline: the lines "boot" opens with, word for word, before the
// detail; and the moments the timeline marks (desktop, settled, collector).
function headlinePart(headline) {
  return el('section', { id: 'headline', class: 'headline' },
    ...headline.lines.map((line, k) => el('p', k === 0 && headline.collectError !== 0 ? { class: 'bad' } : {}, line)));
}

// [class, label, ms] of each moment of the headline that has a time.
function headlineMoments(headline) {
  return [['desktop', 'desktop', headline.desktop], ['settled', 'settled', headline.settled],
    ['collector', 'collector', headline.collector]]
    .filter(([, , p]) => p && !isNA(p.startTickMs)).map(([cls, label, p]) => [cls, label, p.startTickMs]);
}
