// The records of one report: the table of every record, and what one
// process is for the timeline's details. Each figure's text comes in the
// data beside it (startTickMsText, readBytesText, ...), as the terminal
// commands and the SVG write it.
const records = rowObjects(data.records);
const nameOf = (r) => r.imageName || data.noImageName;
// A text that was read may be empty; one that was not is n/a.
const shownText = (v) => (isNA(v) ? NA : v || '(empty)');

// Why a measure cannot be right, after it; nothing for one that can.
const cannotBeRight = (why) => (why ? ` (${why}: cannot be right)` : '');

// What one process is, for the details panel.
function describe(r) {
  const parent = isNA(r.parent) ? '' : ` (${nameOf(records[r.parent])})`;
  const pair = (k, v) => [el('dt', {}, k), el('dd', {}, v)];
  const wide = (k, v) => [el('dt', {}, k), el('dd', { class: 'wide' }, v)];
  return [el('b', {}, nameOf(r)), el('dl', {},
    ...pair('pid', String(r.processId)), ...pair('parent pid', `${r.parentProcessId}${parent}`),
    ...pair('start', r.startTickMsText + cannotBeRight(r.startCannotBeRight)),
    ...pair('CPU', r.cpuTimeMsText + cannotBeRight(r.cpuCannotBeRight)),
    ...pair('reads', `${r.readOperationsText ?? NA} ops, ${r.readBytesText ?? NA}`),
    ...pair('writes', `${r.writeOperationsText ?? NA} ops, ${r.writeBytesText ?? NA}`),
    ...pair('failure', r.failure || 'none'), el('dt', {}), el('dd', {}),
    ...wide('image path', shownText(r.imagePath)), ...wide('command line', shownText(r.commandLine)))];
}

function recordsPart() {
  const columns = [
    { key: 'record', label: '#', num: true },
    { key: 'imageName', label: 'Image', cell: (text, r) => (r.imageName === '' ? data.noImageName : text) },
    { key: 'processId', label: 'PID', num: true },
    { key: 'parentProcessId', label: 'Parent', num: true },
    { key: 'startTickMs', label: 'Start', num: true },
    { key: 'cpuTimeMs', label: 'CPU', num: true },
    { key: 'readOperations', label: 'Read ops', num: true },
    { key: 'writeOperations', label: 'Write ops', num: true },
    { key: 'readBytes', label: 'Read', num: true },
    { key: 'writeBytes', label: 'Written', num: true },
    { key: 'failure', label: 'Failure' },
    { key: 'commandLine', label: 'Command line', wrap: true },
  ];
  return section('records', 'Records',
    sortableTable(columns, records, { placeholder: 'Filter: image, command line, pid...' }));
}
