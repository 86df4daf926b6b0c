// The tree of one report: what launched what, foldable. The processes come
// in tree order (data.tree: [record, depth], each followed by what it
// launched), so a fold hides the run of deeper ones after it. Only the rows
// on screen, and some above and below, are elements: a report may hold tens
// of thousands of processes.
const treeRowHeight = 20, treeOverscan = 20, treeMaxIndent = 40;

// end[i]: one past the last process that entry i launched, directly or not.
function treeEnds(entries) {
  const end = new Array(entries.length), open = [];
  entries.forEach(([, depth], i) => {
    while (open.length && entries[open.at(-1)][1] >= depth) end[open.pop()] = i;
    open.push(i);
  });
  for (const i of open) end[i] = entries.length;
  return end;
}

function treeNode(entry, folded, hasChildren) {
  const [index, depth] = data.tree[entry];
  const r = records[index];
  const fold = hasChildren
    ? el('button', { type: 'button', class: 'fold', 'data-entry': entry, 'aria-expanded': String(!folded),
      'aria-label': folded ? 'unfold' : 'fold' }, folded ? '\u25B8' : '\u25BE')
    : el('span', { class: 'fold' });
  const node = el('div', { class: 'node', 'data-entry': entry }, fold,
    el('span', { class: 'name' }, nameOf(r)),
    el('span', { class: 'facts-inline' }, `pid ${r.processId} · start ${r.startTickMsText} · CPU ${r.cpuTimeMsText}`
      + (r.failure ? ` · ${r.failure}` : '')),
    el('span', { class: 'command', title: r.commandLine ?? '' }, r.commandLine ?? ''));
  node.style.paddingLeft = `${Math.min(depth, treeMaxIndent) * 18}px`;
  return node;
}

function treePart() {
  const entries = data.tree;
  const end = treeEnds(entries);
  const hasChildren = (i) => end[i] > i + 1;
  const folded = new Set();
  let shown = [];  // the entries not inside a fold, in order
  const rows = el('div', { class: 'tree-rows' });
  const root = el('div', { class: 'tree' }, rows);
  const count = el('span', { class: 'note count' });

  function render() {
    rows.style.height = `${shown.length * treeRowHeight}px`;
    const first = Math.max(0, Math.floor(root.scrollTop / treeRowHeight) - treeOverscan);
    const last = Math.min(shown.length, Math.ceil((root.scrollTop + (root.clientHeight || 720)) / treeRowHeight) + treeOverscan);
    const nodes = [];
    for (let k = first; k < last; ++k) {
      const node = treeNode(shown[k], folded.has(shown[k]), hasChildren(shown[k]));
      node.style.top = `${k * treeRowHeight}px`;
      nodes.push(node);
    }
    rows.replaceChildren(...nodes);
  }
  function unfolded() {
    shown = [];
    for (let i = 0; i < entries.length; i = folded.has(i) ? end[i] : i + 1) shown.push(i);
    count.textContent = `${shown.length} of ${entries.length} ${counterNoun(entries.length, 'process')} shown`;
    render();
  }

  let queued = false;
  root.addEventListener('scroll', () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => { queued = false; render(); });
  });
  root.addEventListener('click', (e) => {
    const fold = e.target.closest('button.fold');
    if (!fold) return;
    const i = Number(fold.dataset.entry);
    if (!folded.delete(i)) folded.add(i);
    unfolded();
  });
  const foldAll = () => { entries.forEach((_, i) => { if (hasChildren(i)) folded.add(i); }); unfolded(); };
  const unfoldAll = () => { folded.clear(); unfolded(); };
  unfolded();
  // Drawn again once the part is in the page and its height is known.
  queueMicrotask(render);
  return section('tree', 'Tree',
    el('div', { class: 'toolbar' }, button('Unfold all', unfoldAll), button('Fold all', foldAll), count,
      el('span', { class: 'note' }, 'What launched what, as psp-report tree finds it: process ids are reused, so a parent is the process with the parent id that had started by then.')),
    root);
}
