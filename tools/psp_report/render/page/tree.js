// The tree of one report: what launched what, foldable. Its thousands of
// elements are made when the reader comes near it, not when the page opens.
function treePart() {
  const root = el('div', { class: 'tree' });
  function build() {
    const open = [root];  // open[d]: where the children at depth d go
    for (const [index, depth] of data.tree) {
      const r = records[index];
      const node = el('span', { class: 'node' },
        el('span', { class: 'name' }, nameOf(r)),
        el('span', { class: 'facts-inline' }, `pid ${r.processId} · start ${r.startTickMsText} · CPU ${r.cpuTimeMsText}`
          + (r.failure ? ` · ${r.failure}` : '')),
        el('span', { class: 'command' }, r.commandLine ?? ''));
      open.length = depth + 1;
      const branch = el('details', { open: '' }, el('summary', {}, node));
      open[depth].append(branch);
      open.push(branch);
    }
    // A process that launched nothing needs no fold.
    for (const d of root.querySelectorAll('details')) {
      if (d.children.length === 1) d.replaceWith(el('div', { class: 'leaf' }, d.firstChild.firstChild));
    }
  }
  let built = false;
  const ensure = () => { if (!built) { built = true; build(); } };
  new IntersectionObserver((seen, observer) => {
    if (seen.some((e) => e.isIntersecting)) { ensure(); observer.disconnect(); }
  }, { rootMargin: '200px' }).observe(root);
  const fold = (openAll) => () => { ensure(); for (const d of root.querySelectorAll('details')) d.open = openAll; };
  return section('tree', 'Tree',
    el('div', { class: 'toolbar' }, button('Unfold all', fold(true)), button('Fold all', fold(false)),
      el('span', { class: 'note' }, 'What launched what, as psp-report tree finds it: process ids are reused, so a parent is the process with the parent id that had started by then.')),
    root);
}
