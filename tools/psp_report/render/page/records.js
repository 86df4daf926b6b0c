// The records of one report: the table of every record, and what one
// process is for the timeline's details. Texts of bytes come in the data,
// as the terminal commands write them.
const records = rowObjects(data.records);
const nameOf = (r) => r.imageName || data.noImageName;
// A text that was read may be empty; one that was not is n/a.
const shownText = (v) => (isNA(v) ? NA : v || '(empty)');

// What one process is, for the details panel.
function describe(r) {
  const parent = isNA(r.parent) ? '' : ` (${nameOf(records[r.parent])})`;
  const pair = (k, v) => [el('dt', {}, k), el('dd', {}, v)];
  const wide = (k, v) => [el('dt', {}, k), el('dd', { class: 'wide' }, v)];
  return [el('b', {}, nameOf(r)), el('dl', {},
    ...pair('pid', String(r.processId)), ...pair('parent pid', `${r.parentProcessId}${parent}`),
    ...pair('start', ms(r.startTickMs) + (r.negativeStart ? ' (negative start tick: cannot be right)' : '')),
    ...pair('CPU', ms(r.cpuTimeMs)),
    ...pair('reads', `${grouped(r.readOperations)} ops, ${r.readBytesText ?? NA}`),
    ...pair('writes', `${grouped(r.writeOperations)} ops, ${r.writeBytesText ?? NA}`),
    ...pair('failure', r.failure || 'none'), el('dt', {}), el('dd', {}),
    ...wide('image path', shownText(r.imagePath)), ...wide('command line', shownText(r.commandLine)))];
}

function recordsPart() {
  const columns = [
    { key: 'record', label: '#', num: true },
    { key: 'imageName', label: 'Image', show: (v, r) => nameOf(r) },
    { key: 'processId', label: 'PID', num: true },
    { key: 'parentProcessId', label: 'Parent', num: true },
    { key: 'startTickMs', label: 'Start ms', num: true, show: (v, r) => grouped(v) + (r.negativeStart ? ' !' : '') },
    { key: 'cpuTimeMs', label: 'CPU ms', num: true, show: grouped },
    { key: 'readOperations', label: 'Read ops', num: true, show: grouped },
    { key: 'writeOperations', label: 'Write ops', num: true, show: grouped },
    { key: 'readBytes', label: 'Read', num: true, show: (v, r) => r.readBytesText },
    { key: 'writeBytes', label: 'Written', num: true, show: (v, r) => r.writeBytesText },
    { key: 'failure', label: 'Failure' },
    { key: 'commandLine', label: 'Command line', wrap: true },
  ];
  return section('records', 'Records',
    sortableTable(columns, records, { placeholder: 'Filter: image, command line, pid...' }));
}
