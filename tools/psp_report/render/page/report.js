// The page of one report: header and landmarks, timeline, records, tree
// (timeline.js, records.js, tree.js draw them).
const header = data.header;

function headerPart() {
  document.title = `Start-up: ${header.file}`;
  const fact = (label, value, kind) => el('span', kind ? { class: kind } : {}, `${label} `, el('b', {}, value));
  return [
    // A page written beside a fleet's page leads back to it.
    data.fleetPage ? el('a', { class: 'back', href: pageHref(data.fleetPage) }, '\u2190 all reports of the fleet') : '',
    el('h1', {}, `Start-up: ${header.file}`),
    headlinePart(data.headline),
    el('div', { class: 'facts' },
      fact('collected at', header.collectTimeUtcText),
      fact('uptime then', header.collectTickMsText),
      fact('records', header.recordCountText ?? String(header.recordCount), header.recordCountKind),
      fact('collection error', header.collectErrorText, header.collectErrorKind),
      fact('format version', String(header.formatVersion))),
    el('nav', {}, ...['landmarks', 'timeline', 'records', 'tree'].map((id) => el('a', { href: `#${id}` }, id))),
  ];
}

page.append(...headerPart());
page.append(section('landmarks', 'Start-up landmarks', landmarkCards(data.landmarks)));
page.append(timelinePart(), recordsPart(), treePart());
