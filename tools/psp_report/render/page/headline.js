// The headline: the lines "boot" opens with, word for word, before the
// detail, each of the kind the tool gives it (a failure, the answer's two
// moments, the path), as boot shows them on a terminal.
function headlinePart(headline) {
  return el('section', { id: 'headline', class: 'headline' },
    ...headline.lines.map((line, k) => el('p', headline.lineKinds[k] ? { class: headline.lineKinds[k] } : {}, line)));
}
