// The headline: the lines "boot" opens with, word for word, before the
// detail. The answer's two moments stand out, as boot shows them on a terminal.
function headlinePart(headline) {
  const kind = (line, k) => ((k === 0 && headline.collectError !== 0) || /^(cut short|does not cover the boot)\b/.test(line)
    ? 'bad' : /^(desktop|settled)\b/.test(line) ? 'moment' : '');
  return el('section', { id: 'headline', class: 'headline' },
    ...headline.lines.map((line, k) => el('p', kind(line, k) ? { class: kind(line, k) } : {}, line)));
}
