// The pages of "psp-report html" in a real browser: headless Chromium opens
// them from file://, on reports whose texts try to break out of the page.
//   PSP_REPORT=<psp-report> PSP_BROWSER_WRITER=<write_browser_reports>
//   PSP_TOOL_FIXTURES=<tests/tools/fixtures> node --test html_pages_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './browser.mjs';

const tool = process.env.PSP_REPORT;
const work = mkdtempSync(join(tmpdir(), 'psp-html-'));
execFileSync(process.env.PSP_BROWSER_WRITER, [work]);
const run = (...args) => execFileSync(tool, args, { encoding: 'utf8' });
const hostile = join(work, 'hostile.dat');
// The tool's own JSON Lines export is what the page is checked against.
// Texts of processes that could not be read are null there, n/a on the page.
const records = run('json', hostile).trim().split('\n').map((line) => JSON.parse(line));
const text = (v) => v ?? '';
// A text as the tool shows it to people: the invisible characters that change
// how text reads (direction marks and overrides, separators, zero-width ones)
// written as \uXXXX.
const shown = (v) => text(v).replace(/[\u061c\u200b-\u200f\u2028-\u202e\u2060-\u2069\ufeff]/g,
  (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
run('html', hostile, '-o', join(work, 'boot.html'));
// Groups with files that are no reports: the tool writes its page, says
// why on standard error and exits with 2.
function runWithFaults(...args) {
  const r = spawnSync(tool, args, { encoding: 'utf8' });
  assert.equal(r.status, 2, r.stderr);
  return { out: r.stdout, faults: r.stderr.split('\n').filter(Boolean) };
}
const fleetFaults = runWithFaults('html', join(work, 'fleet'), '-o', join(work, 'fleet.html')).faults;
const unreadableNames = ['cut_short.dat', "<script>window.pwned='unreadable'<script>.dat"];

let browser;
before(async () => { browser = await launchChromium(); });
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

// Opens a page, keeping what must never happen on it: a script error, an
// error or warning on the console (a blocked injection is one), a request
// for anything but the page itself, a dialog.
async function open(file) {
  const page = await browser.context.newPage();
  const url = pathToFileURL(file).href;
  const problems = [];
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warning') problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('request', (r) => { if (r.url() !== url) problems.push(`request: ${r.url()}`); });
  page.on('dialog', (d) => { problems.push(`dialog: ${d.message()}`); d.dismiss(); });
  await page.goto(url);
  await page.waitForSelector('table.data tbody', { state: 'attached', timeout: 5000 }).catch((e) => {
    throw new Error([e.message, ...problems].join('\n'));
  });
  return {
    page,
    // Nothing injected ran and nothing went wrong, whatever the test did.
    async clean() {
      assert.equal(await page.evaluate(() => window.pwned), undefined, 'an injected script ran');
      assert.deepEqual(problems, []);
      const elements = await page.evaluate(() =>
        ['script', 'img', 'iframe', 'svg[onload]', '[onerror]', '[onclick]'].map((s) => document.querySelectorAll(s).length));
      assert.deepEqual(elements, [2, 0, 0, 0, 0, 0], 'script, img, iframe, handler elements');
      await page.close();
    },
  };
}

// A page's data without the texts for people it carries beside the values.
const withoutTexts = (v) => (Array.isArray(v) ? v.map(withoutTexts) : v && typeof v === 'object'
  ? Object.fromEntries(Object.entries(v).filter(([k]) => !k.endsWith('Text')).map(([k, x]) => [k, withoutTexts(x)])) : v);

// The page of a committed fixture, opened as open does.
async function openFixture(name) {
  const file = join(process.env.PSP_TOOL_FIXTURES, name);
  const html = join(work, `fixture-${name}.html`);
  run('html', file, '-o', html);
  return { file, ...(await open(html)) };
}

// Every line of the tree, unfolded or not, by its place in tree order: only
// those on screen exist, so it is scrolled through from top to bottom.
async function treeLines(page) {
  await page.locator('#tree').scrollIntoViewIfNeeded();
  return page.evaluate(async () => {
    const tree = document.querySelector('#tree .tree');
    const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const seen = new Map();
    for (let top = 0; ; top += tree.clientHeight) {
      tree.scrollTop = top;
      await frames();
      for (const n of tree.querySelectorAll('.node'))
        seen.set(Number(n.dataset.entry), { text: n.textContent, facts: n.querySelector('.facts-inline').textContent });
      if (top + tree.clientHeight >= tree.scrollHeight) break;
    }
    tree.scrollTop = 0;
    return [...seen].sort(([a], [b]) => a - b).map(([entry, line]) => ({ entry, ...line }));
  });
}

// A table's first rows go in once it is near the window: scrolls to it and
// waits for them (or for a table that shows none).
async function scrolledTo(page, table) {
  const wrap = page.locator('table.data').nth(table);
  await wrap.scrollIntoViewIfNeeded();
  await page.waitForFunction((t) => {
    const tableEl = document.querySelectorAll('table.data')[t];
    return tableEl.querySelector('tbody tr') || /^0 of/.test(tableEl.closest('.table-wrap').previousElementSibling.querySelector('.count').textContent);
  }, table);
}
const tableIndex = (page, section) => page.evaluate((s) => [...document.querySelectorAll('table.data')].indexOf(document.querySelector(`#${s} table.data`)), section);

const cellTexts = async (page, table, key) => {
  await scrolledTo(page, table);
  return page.evaluate(([t, k]) => {
    const tableEl = document.querySelectorAll('table.data')[t];
    const column = [...tableEl.querySelectorAll('th')].findIndex((th) => th.dataset.key === k);
    return [...tableEl.querySelectorAll('tbody tr')].map((tr) => tr.children[column].textContent);
  }, [table, key]);
};
const sortBy = (page, key) => page.click(`#records th[data-key="${key}"] button`);
const tableRows = async (page, section) => {
  await scrolledTo(page, await tableIndex(page, section));
  return page.locator(`#${section} tbody tr`).count();
};

// The label texts of each row of plot's SVG and where they stand:
// {nameX, name, startRight, start, cpuRight, cpu, distinctLeft, distinct}.
const unescape = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');
function svgRows(svg) {
  const row = /<g><title>[^<]*<\/title>(?:<rect [^>]*\/>)?<text x="([\d.]+)" y="[\d.]+" fill="[^"]+">([^<]*)<\/text><g fill="[^"]+" text-anchor="end"><text x="([\d.]+)" y="[\d.]+">([^<]*)<\/text><text x="([\d.]+)" y="[\d.]+">([^<]*)<\/text><\/g>(?:<text x="([\d.]+)" y="[\d.]+" fill="[^"]+">([^<]*)<\/text>)?/g;
  return [...svg.matchAll(row)].map((m) => ({
    nameX: Number(m[1]), name: unescape(m[2]), startRight: Number(m[3]), start: unescape(m[4]),
    cpuRight: Number(m[5]), cpu: m[6], distinctLeft: m[7] === undefined ? null : Number(m[7]), distinct: unescape(m[8] ?? ''),
  }));
}

// The words of the timeline's legend, on the page and in plot's SVG.
const pageLegend = (page) => page.$$eval('#timeline .legend .entry', (es) => es.map((e) =>
  [...e.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join('')));
const svgLegend = (svg) => [...svg.matchAll(/<text x="26" y="10">([^<]*)<\/text>/g)].map((m) => unescape(m[1]));

describe('the page of one report', () => {
  test('has one row per record, and the hostile texts as plain text', async () => {
    const { page, clean } = await open(join(work, 'boot.html'));
    assert.equal(await tableRows(page, 'records'), records.length);
    const commands = await cellTexts(page, 0, 'commandLine');
    const images = await cellTexts(page, 0, 'imageName');
    for (const r of records) {
      if (/pwned|&lt;|\u2028/.test(text(r.commandLine))) assert.ok(commands.includes(shown(r.commandLine)), r.commandLine);
      if (/pwned|&lt;|\\u2028/.test(text(r.imageName))) assert.ok(images.includes(r.imageName), r.imageName);
    }
    assert.equal(records.filter((r) => /pwned|&lt;|\\u2028/.test(shown(r.commandLine) + shown(r.imageName))).length, 12);
    // Shown visibly, never raw.
    assert.ok(!commands.concat(images).some((t) => /[\u2028\u2029\u202e]/.test(t)));
    assert.match(await page.title(), /hostile\.dat/);
    // A 254-character name leaves its column no wider than a text column's cap.
    const widest = await page.$$eval('#records td.text', (tds) => Math.max(...tds.map((td) => td.getBoundingClientRect().width)));
    assert.ok(widest < 500, `widest text cell ${widest} px`);
    await clean();
  });

  test('opens with the headline of boot, and marks its moments on the timeline', async () => {
    for (const name of ['boot_300.dat', 'real_runs/enumeration.dat', 'empty.dat']) {
      const file = join(process.env.PSP_TOOL_FIXTURES, name);
      const want = JSON.parse(run('boot', '--json', file)).headline;
      const html = join(work, `headline-${name.replace('/', '-')}.html`);
      run('html', file, '-o', html);
      const { page, clean } = await open(html);
      // The headline comes before every section, line for line as boot prints it.
      assert.deepEqual(await page.locator('#headline p').allTextContents(), want.lines, name);
      assert.equal(await page.$eval('main', (m) => m.querySelector('#headline, section') === m.querySelector('#headline')), true);
      if (want.desktop) {
        const labels = await page.locator('#timeline text.moment-label').allTextContents();
        assert.ok(labels.includes('desktop') && labels.includes('settled'), `${name}: ${labels}`);
        assert.equal(labels.includes('collector'), want.collector !== null, name);
        // plot's SVG marks the same moments, in the same order, with the same legend.
        const svg = run('plot', file);
        assert.deepEqual([...svg.matchAll(/<g class="mark">.*?>([a-z]+)<\/text><\/g>/g)].map((m) => m[1]), labels, name);
        assert.deepEqual(await pageLegend(page), svgLegend(svg), name);
      }
      if (want.collectError !== 0) assert.equal(await page.locator('#headline p.failure').count(), 1, name);
      // Each line of the kind boot gives it, not one guessed from its words.
      assert.deepEqual(await page.$$eval('#headline p', (ps) => ps.map((p) => p.className)), want.lineKinds, name);
      await clean();
    }
  });

  test('writes each figure as show and plot write it, never formatting one itself', async () => {
    const { file, page, clean } = await openFixture('boot_300.dat');
    await scrolledTo(page, 0);
    const keys = await page.$$eval('#records th', (ths) => ths.map((th) => th.dataset.key));
    const cells = await page.$$eval('#records tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    // Process ids are reused: a process is its id and its start.
    const byProcess = new Map(cells.map((c) => [`${c[keys.indexOf('processId')]} ${c[keys.indexOf('startTickMs')]}`, c]));
    // show's rows: START ms, IMAGE, PID, PPID, CPU ms, READ ops, READ, WRITE ops, WRITE.
    const rows = run('show', file, '--width', '0').split('\n').filter((l) => /^\s+-?\d+  /.test(l)).map((l) => l.trim().split(/ {2,}/));
    let compared = 0;
    for (const [start, , pid, , cpu, readOps, read, writeOps, written] of rows) {
      const cell = byProcess.get(`${pid} ${start} ms`);
      if (!cell) continue;
      const at = (key) => cell[keys.indexOf(key)];
      assert.deepEqual([at('startTickMs'), at('cpuTimeMs'), at('readOperations'), at('readBytes'), at('writeOperations'), at('writeBytes')],
        [`${start} ms`, `${cpu} ms`, readOps, read, writeOps, written], `pid ${pid}`);
      ++compared;
    }
    assert.ok(compared >= 50, `${compared} rows compared`);
    assert.ok(rows.some((r) => /k$/.test(r[5])), 'read operations in thousands, as show writes them');
    // The tree says a start as the SVG's titles do.
    const tree = (await treeLines(page)).map((line) => line.facts);
    const svgStarts = [...run('plot', file).matchAll(/\npid (\d+) {2}parent \d+\n(start \d+ ms)/g)].map((m) => `pid ${m[1]} · ${m[2]}`);
    assert.ok(svgStarts.length > 100);
    for (const start of svgStarts) assert.ok(tree.some((t) => t.startsWith(start)), start);
    await clean();
  });

  test('labels the header\'s values as show does, and the fleet\'s columns too', async () => {
    const { file, page, clean } = await openFixture('boot_a.dat');
    // show's header: "collected at     2026-...", a label and its value per line.
    const lines = run('show', file).split('\n\n')[0].split('\n');
    const showLabels = (label) => lines.some((l) => l.startsWith(`${label} `));
    const facts = await page.$$eval('#page > .facts > span', (ss) => ss.map((s) => s.firstChild.textContent.trim()));
    assert.deepEqual(facts.filter((f) => !showLabels(f)), []);
    assert.ok(facts.length >= 5, facts.join(', '));
    await clean();
    const fleet = await open(join(work, 'fleet.html'));
    const headers = await fleet.page.$$eval('#reports th', (ths) => ths.map((th) => th.textContent.toLowerCase()));
    for (const label of ['uptime then', 'collection error', 'booted at']) assert.ok(headers.includes(label) && showLabels(label), label);
    await fleet.clean();
  });

  test('marks a cell by the kind the tool gives it, not by its text', async () => {
    const { file, page, clean } = await openFixture('stages.dat');
    await scrolledTo(page, 0);
    const keys = await page.$$eval('#records th', (ths) => ths.map((th) => th.dataset.key));
    const marked = await page.$$eval('#records tbody tr', (trs) => trs.flatMap((tr) => [...tr.children]
      .map((td, c) => [c, td.className.split(' ').at(-1), td.textContent]).filter(([, kind]) => kind === 'cannot-be-right' || kind === 'failure')));
    const of = (key, kind) => marked.filter(([c, k]) => keys[c] === key && k === kind).map(([, , text]) => text);
    const json = run('json', file).trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(of('startTickMs', 'cannot-be-right'),
      json.filter((r) => r.startTickMs < 0 || (r.startTickMs !== null && r.collectTickMs && r.startTickMs > r.collectTickMs)).map((r) => `${r.startTickMs} ms !`));
    assert.ok(of('startTickMs', 'cannot-be-right').length > 0);
    assert.equal(of('failure', 'failure').length, json.filter((r) => r.failureStage !== 0).length);
    await clean();
  });

  test('sorts by CPU largest first, n/a last, and back', async () => {
    const { page, clean } = await open(join(work, 'boot.html'));
    const cpus = records.map((r) => r.cpuTimeMs).filter((v) => v !== null);
    const shown = (texts) => texts.map((t) => (t === 'n/a' ? null : Number(t.replace(/ ms$/, ''))));
    await sortBy(page, 'cpuTimeMs');
    let column = shown(await cellTexts(page, 0, 'cpuTimeMs'));
    assert.equal(column[0], Math.max(...cpus));
    assert.equal(column.at(-1), null);
    await sortBy(page, 'cpuTimeMs');
    column = shown(await cellTexts(page, 0, 'cpuTimeMs'));
    assert.equal(column[0], Math.min(...cpus));
    assert.equal(column.at(-1), null);
    await clean();
  });

  test('sorts by every column, n/a last', async () => {
    const { page, clean } = await open(join(work, 'boot.html'));
    // The page's columns are the export's, but for the failure with its error.
    const field = Object.fromEntries(['record', 'imageName', 'processId', 'parentProcessId', 'startTickMs', 'cpuTimeMs',
      'readOperations', 'writeOperations', 'readBytes', 'writeBytes', 'commandLine'].map((k) => [k, k]));
    field.failure = 'failureStageName';
    const keys = await page.$$eval('#records th', (ths) => ths.map((th) => th.dataset.key));
    assert.deepEqual(keys.sort(), Object.keys(field).sort());
    for (const key of keys) {
      await sortBy(page, key);
      const order = (await cellTexts(page, 0, 'record')).map(Number);
      // No failure is an empty cell, not a missing one.
      const values = order.map((i) => (key === 'failure' ? text(records[i].failureStageName)
        : key === 'commandLine' && records[i].commandLine !== null ? shown(records[i].commandLine) : records[i][field[key]]));
      // Compared in the page, so texts follow the browser's own collation.
      const fault = await page.evaluate((vs) => {
        const nulls = vs.findIndex((v) => v === null);
        if (nulls >= 0 && vs.slice(nulls).some((v) => v !== null)) return 'n/a before a value';
        const given = vs.filter((v) => v !== null);
        for (let i = 1; i < given.length; ++i) {
          const c = typeof given[i] === 'number' ? given[i - 1] - given[i] : given[i - 1].localeCompare(given[i]);
          const numeric = typeof given[i] === 'number';
          if (numeric ? c < 0 : c > 0) return `out of order at ${i}: ${given[i - 1]} then ${given[i]}`;
        }
        return '';
      }, values);
      assert.equal(fault, '', `sorted by ${key}`);
    }
    await clean();
  });

  test('filters by text in any column', async () => {
    const { page, clean } = await open(join(work, 'boot.html'));
    const filter = page.locator('#records input[type=search]');
    for (const needle of ['svchost', '<script>', 'PWNED', '\\u2028', 'no such text anywhere']) {
      await filter.fill(needle);
      const want = records.filter((r) =>
        [r.imageName, r.commandLine].some((t) => shown(t).toLowerCase().includes(needle.toLowerCase()))).length;
      assert.equal(await tableRows(page, 'records'), want, needle);
    }
    await filter.fill('');
    assert.equal(await tableRows(page, 'records'), records.length);
    await clean();
  });

  test('shows measures not taken as n/a', async () => {
    const { page, clean } = await open(join(work, 'boot.html'));
    await scrolledTo(page, 0);
    const cells = await page.$$eval('#records tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    const row = (pid) => cells.find((c) => c[2] === String(pid));
    const notOpened = records.find((r) => r.failureStage === 1);
    assert.deepEqual(row(notOpened.processId).slice(4, 10), Array(6).fill('n/a'));
    assert.equal(row(notOpened.processId)[1], 'n/a', 'image');
    assert.equal(row(notOpened.processId).at(-1), 'n/a', 'command line');
    const noTimes = records.find((r) => r.failureStage === 21);
    assert.equal(row(noTimes.processId)[5], 'n/a');
    assert.notEqual(row(noTimes.processId)[4], 'n/a');
    await clean();
  });

  test('holds the tree of every process, foldable', async () => {
    const { page, clean } = await open(join(work, 'boot.html'));
    const count = () => page.textContent('#tree .count');
    const lines = await treeLines(page);
    assert.deepEqual(lines.map((l) => l.entry), records.map((_, i) => i));
    assert.equal(await count(), `${records.length} of ${records.length} processes shown`);
    // Roots in the tree command's text: no branch glyph where the PROCESS column starts.
    const [heading, ...rows] = run('tree', hostile, '--width', '0').split('\n').filter(Boolean);
    const column = heading.indexOf('PROCESS');
    const roots = rows.filter((l) => !/[│├└ ]/.test(l[column])).length;
    assert.ok(roots > 0);
    await page.click('#tree button:text-is("Fold all")');
    assert.equal((await treeLines(page)).length, roots);
    assert.equal(await count(), `${roots} of ${records.length} processes shown`);
    await page.click('#tree button:text-is("Unfold all")');
    assert.equal((await treeLines(page)).length, records.length);
    // One fold: the first process and those after it that are deeper, the
    // ones it launched, are what unfolding it brings back.
    await page.click('#tree button.fold >> nth=0');
    const folded = (await treeLines(page)).length;
    assert.ok(folded < records.length && folded >= roots, `${folded} lines`);
    await page.click('#tree button.fold >> nth=0');
    assert.equal((await treeLines(page)).length, records.length);
    const hostileNode = records.find((r) => text(r.commandLine).includes('data block'));
    assert.ok(lines.some((l) => l.text.includes(hostileNode.commandLine) && l.text.includes(`start ${hostileNode.startTickMs} ms`)));
    await clean();
  });

  test('makes only the tree\'s lines on screen, however many processes', async () => {
    run('html', join(work, 'large.dat'), '-o', join(work, 'large_tree.html'));
    const { page, clean } = await open(join(work, 'large_tree.html'));
    await page.locator('#tree').scrollIntoViewIfNeeded();
    assert.equal(await page.textContent('#tree .count'), '1200 of 1200 processes shown');
    const made = await page.locator('#tree .node').count();
    assert.ok(made > 0 && made <= 100, `${made} lines made`);
    assert.equal((await treeLines(page)).length, 1200);
    await clean();
  });

  test('draws the timeline of plot, with details, zoom and pan', async () => {
    const { page, clean } = await open(join(work, 'boot.html'));
    const target = records.find((r) => text(r.commandLine).includes('onerror'));
    const timeline = await page.evaluate(() => {
      const t = JSON.parse(document.getElementById('psp-data').textContent).timeline;
      return { ...t, rows: rowObjects(t.rows) };
    });
    // Every record is drawn in a row or listed as not drawable, once; the
    // rows are in the data once, each order a sequence of them.
    const placed = timeline.rows.flatMap((row) => row.members.map((m) => m[0])).concat(timeline.apart.map((a) => a.record));
    assert.deepEqual([...placed].sort((a, b) => a - b), records.map((r) => r.record));
    for (const order of ['start', 'tree'])
      assert.deepEqual(timeline.orders[order].rows.map((r) => r[0]).sort((a, b) => a - b), timeline.rows.map((_, k) => k), order);
    assert.equal(await page.locator('#timeline rect.hit').count(), timeline.rows.length);
    assert.equal(await page.locator('#timeline ul.apart li').count(), timeline.apart.length);
    // The rows of plot's SVG, in the same order, by start and as a tree.
    const pageRows = () => page.$$eval('#timeline text.name', (ts) => ts.map((t) => t.textContent));
    assert.deepEqual(await pageRows(), svgRows(run('plot', hostile)).map((r) => r.name));
    await page.selectOption('#timeline select', 'tree');
    assert.deepEqual(await pageRows(), svgRows(run('plot', hostile, '--order', 'tree')).map((r) => r.name));
    assert.ok(timeline.orders.tree.rows.some((row) => row[1] > 0));
    await page.selectOption('#timeline select', 'start');
    assert.deepEqual(await pageRows(), svgRows(run('plot', hostile)).map((r) => r.name));

    const k = timeline.orders.start.rows.findIndex(([row]) => timeline.rows[row].members.some((m) => m[0] === target.record));
    await page.hover(`#timeline rect.hit[data-row="${k}"]`);
    assert.ok((await page.textContent('#timeline .details')).includes(target.commandLine));
    await page.click(`#timeline rect.hit[data-row="${k}"]`);
    await page.hover('#timeline rect.hit[data-row="0"]');
    assert.ok((await page.textContent('#timeline .details')).includes(target.commandLine), 'a click keeps the details');

    const ticks = () => page.$$eval('#timeline .tick', (ts) => ts.map((t) => t.textContent));
    const whole = await ticks();
    await page.click('#timeline button:text-is("Zoom in")');
    await page.click('#timeline button:text-is("Zoom in")');
    const zoomed = await ticks();
    assert.notDeepEqual(zoomed, whole);
    const markX = () => page.$eval('#timeline rect.mark', (r) => Number(r.getAttribute('x')));
    await page.click('#timeline button:text-is("Whole time")');
    const before = await markX();
    const box = await page.locator('#timeline .chart svg').nth(1).boundingBox();
    await page.mouse.move(box.x + box.width * 0.7, box.y + 30);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.5, box.y + 30, { steps: 4 });
    await page.mouse.up();
    assert.ok((await markX()) < before - 50, 'a drag to the left moves the marks left');
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -400);
    await page.keyboard.up('Control');
    const wheeled = await ticks();
    assert.notDeepEqual(wheeled, whole, 'Ctrl + wheel zooms');
    await page.dblclick('#timeline .chart svg >> nth=1', { position: { x: box.width * 0.6, y: 40 } });
    assert.deepEqual(await ticks(), whole);
    await clean();
  });

  test('draws the timeline rows, columns and texts of the SVG, and the byte texts of show', async () => {
    const wide = join(work, 'wide.dat');
    run('html', wide, '-o', join(work, 'wide.html'));
    const { page, clean } = await open(join(work, 'wide.html'));
    const at = (v) => Number(v).toFixed(1);
    const drawn = await page.$$eval('#timeline .chart svg:nth-child(2) text', (ts) => ts.map((t) =>
      [t.getAttribute('class'), t.getAttribute('x'), t.textContent]));
    // The page's label texts, row by row as they are drawn: name, start, CPU, then what differs.
    const pageRows = [];
    for (const [cls, x, text] of drawn) {
      if (cls.startsWith('name')) pageRows.push({ nameX: at(x), name: text, distinct: '' });
      else if (cls === 'num' && !('start' in pageRows.at(-1))) Object.assign(pageRows.at(-1), { startRight: at(x), start: text });
      else if (cls === 'num') Object.assign(pageRows.at(-1), { cpuRight: at(x), cpu: text });
      else if (cls === 'muted') Object.assign(pageRows.at(-1), { distinctLeft: at(x), distinct: text });
    }
    const svg = svgRows(run('plot', wide)).map((r) => ({
      nameX: at(r.nameX), name: r.name, distinct: r.distinct, startRight: at(r.startRight), start: r.start,
      cpuRight: at(r.cpuRight), cpu: r.cpu, ...(r.distinctLeft === null ? {} : { distinctLeft: at(r.distinctLeft) }),
    }));
    assert.ok(svg.some((r) => r.name.startsWith('\u65e5\u672c\u8a9e\u30c4\u30fc\u30eb.exe')), 'a wide name drawn');
    assert.ok(svg.some((r) => r.name.endsWith('~')), 'a wide name cut to the column');
    assert.deepEqual(pageRows, svg);
    // The legend's words and the axis of the whole window are the SVG's too.
    const legendWords = await pageLegend(page);
    const svgText = run('plot', wide);
    assert.deepEqual(legendWords, svgLegend(svgText));
    const svgTicks = [...svgText.split('<g class="axis"')[1].split('</g>')[0].matchAll(/>([^<]+)<\/text>/g)].map((m) => m[1]);
    assert.deepEqual(await page.$$eval('#timeline .tick', (ts) => ts.map((t) => t.textContent)), svgTicks);
    // Zoomed in twice, the page's view is the middle quarter: its ticks are
    // those plot gives that window.
    const { fromMs, untilMs } = await page.evaluate(() => JSON.parse(document.getElementById('psp-data').textContent).timeline);
    const middle = (fromMs + untilMs) / 2, quarter = (untilMs - fromMs) / 4;
    await page.click('#timeline button:text-is("Zoom in")');
    await page.click('#timeline button:text-is("Zoom in")');
    const zoomedSvg = run('plot', wide, '--from', String((middle - quarter / 2) / 1000), '--until', String((middle + quarter / 2) / 1000));
    const zoomedTicks = [...zoomedSvg.split('<g class="axis"')[1].split('</g>')[0].matchAll(/>([^<]+)<\/text>/g)].map((m) => m[1]);
    assert.deepEqual(await page.$$eval('#timeline .tick', (ts) => ts.map((t) => t.textContent)), zoomedTicks);

    // Byte texts as show writes them: 1048575 is 1.0 MiB, 10239 is 10 KiB.
    const lines = run('show', wide, '--width', '0').split('\n');
    const heading = lines.findIndex((l) => l.startsWith('START ms'));
    const shown = lines.slice(heading + 1).map((l) => l.trim().split(/\s{2,}/)).filter((f) => f.length > 8)
      .map((f) => `${f[2]} ${f[6]} ${f[8]}`).sort();
    await scrolledTo(page, 0);
    const cells = await page.$$eval('#records tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    assert.deepEqual(cells.map((c) => `${c[2]} ${c[8]} ${c[9]}`).sort(), shown);
    assert.ok(shown.some((l) => l.endsWith('1.0 MiB 10 KiB')));
    await clean();
  });

  test('puts the rows of a large report into the table as they are scrolled to', async () => {
    const large = join(work, 'large.dat');
    const cpus = run('json', large).trim().split('\n').map((line) => JSON.parse(line).cpuTimeMs);
    run('html', large, '-o', join(work, 'large.html'));
    const { page, clean } = await open(join(work, 'large.html'));
    assert.equal(await page.textContent('#records .toolbar .note'), `${cpus.length} of ${cpus.length} rows`);
    assert.equal(await tableRows(page, 'records'), 100);
    await sortBy(page, 'cpuTimeMs');
    const first = (await cellTexts(page, 0, 'cpuTimeMs'))[0];
    assert.equal(first, `${Math.max(...cpus)} ms`, 'sorted over every row, not the ones shown');
    for (const want of [600, 1100, cpus.length]) {
      await page.$eval('#records .table-wrap', (w) => { w.scrollTop = w.scrollHeight; });
      await page.waitForFunction((n) => document.querySelectorAll('#records tbody tr').length === n, want);
    }
    assert.equal(await page.textContent('#records .more'), '');
    await clean();
  });

  test('shows a file name made of markup as text', async () => {
    const name = `"><img src=x onerror="window.pwned='file name'">.dat`;
    run('html', join(work, 'fleet', name), '-o', join(work, 'named.html'));
    const { page, clean } = await open(join(work, 'named.html'));
    assert.ok((await page.textContent('h1')).endsWith(name));
    assert.ok((await page.title()).endsWith(name));
    await clean();
  });

  test('counts one process as one: "1 of 1 row", "1 of 1 process shown"', async () => {
    run('html', join(work, 'one.dat'), '-o', join(work, 'one.html'));
    const { page, clean } = await open(join(work, 'one.html'));
    assert.equal(await tableRows(page, 'records'), 1);
    assert.equal(await page.textContent('#records .count'), '1 of 1 row');
    assert.equal(await page.textContent('#tree .count'), '1 of 1 process shown');
    await clean();
  });

  test('loads clean for every committed fixture', async () => {
    const dirs = [process.env.PSP_TOOL_FIXTURES, join(process.env.PSP_TOOL_FIXTURES, 'real_runs')];
    for (const dir of dirs)
      for (const name of readdirSync(dir).filter((n) => n.endsWith('.dat'))) {
        const file = join(dir, name);
        const html = join(work, `${name}.html`);
        run('html', file, '-o', html);
        const { page, clean } = await open(html);
        const count = run('json', file).split('\n').filter(Boolean).length;
        // The first hundred rows are placed, and the table counts them all.
        assert.equal(await tableRows(page, 'records'), Math.min(count, 100), name);
        assert.equal(await page.textContent('#records .count'), `${count} of ${count} rows`, name);
        await clean();
      }
  });
});

describe('the page of a fleet', () => {
  test('lists each report and each image, sortable, hostile names as text', async () => {
    const { page, clean } = await open(join(work, 'fleet.html'));
    const files = readdirSync(join(work, 'fleet'));
    assert.equal(await tableRows(page, 'reports'), files.length - unreadableNames.length);
    const summary = runWithFaults('summary', join(work, 'fleet')).out.split('\n');
    const imageCount = Number(summary[0].match(/(\d+) image names/)[1]);
    assert.equal(await tableRows(page, 'images'), imageCount);
    const shown = await cellTexts(page, 0, 'file');
    assert.ok(shown.includes(`"><img src=x onerror="window.pwned='file name'">.dat`), 'a file name made of markup, as text');
    const names = await cellTexts(page, 1, 'name');
    assert.ok(names.includes(records.find((r) => text(r.imageName).includes('onerror')).imageName));

    await page.click('#reports th[data-key="recordCount"] button');
    const counts = (await cellTexts(page, 0, 'recordCount')).map((t) => Number(t.replace(/,/g, '')));
    assert.deepEqual(counts, [...counts].sort((a, b) => b - a));
    await page.click('#images th[data-key="cpuTimeMs.p90"] button');
    const p90 = (await cellTexts(page, 1, 'cpuTimeMs.p90')).filter((t) => t !== 'n/a').map((t) => Number(t.replace(/~/g, '')));
    assert.deepEqual(p90, [...p90].sort((a, b) => b - a));
    await page.fill('#images input[type=search]', 'svchost');
    assert.equal(await tableRows(page, 'images'), 1);
    await clean();
  });
});

// The cells of the reports table by column key, every row placed.
const reportColumn = (page, key) => cellTexts(page, 0, key);
const number = (t) => (t === 'n/a' ? null : Number(t.replace(/[~,]/g, '')));

describe('the fleet page accounts for every file and draws the fleet', () => {
  test('lists the files that could not be read, with the terminal\'s reasons', async () => {
    const { page, clean } = await open(join(work, 'fleet.html'));
    const files = readdirSync(join(work, 'fleet')).length;
    assert.equal(await page.textContent('p.files'),
      `${files - unreadableNames.length} of ${files} files shown: ${unreadableNames.length} could not be read`);
    await tableRows(page, 'unreadable');
    const rows = await page.$$eval('#unreadable tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    // The same lines as the terminal commands write, "FILE: reason".
    assert.deepEqual(rows.map(([file, why]) => `${file}: ${why}`).sort(), [...fleetFaults].sort());
    assert.deepEqual(rows.map(([file]) => file.split('/').at(-1)).sort(), [...unreadableNames].sort());
    assert.ok(rows.some(([, why]) => /^truncated .* at byte \d+$/.test(why)), rows.join('\n'));
    await clean();
  });

  test('counts in each chart the reports the table shows, and a chart chooses rows', async () => {
    const { page, clean } = await open(join(work, 'fleet.html'));
    const { landmarkNames: names, landmarkColumns } = await page.evaluate(() => JSON.parse(document.getElementById('psp-data').textContent));
    assert.equal(await page.locator('#landmarks svg.histogram').count(), names.length);
    for (let k = 0; k < names.length; ++k) {
      const chart = `#landmarks [data-landmark="${k}"] svg`;
      const counts = await page.$$eval(`${chart} rect.bin`, (rs) => rs.map((r) => Number(r.dataset.count)));
      const column = (await reportColumn(page, landmarkColumns[k])).map(number);
      assert.equal(counts.reduce((a, b) => a + b, 0), column.filter((v) => v !== null).length, names[k]);
      // One bin, then a drag over all of them, keeps exactly the reports they count.
      const b = counts.findIndex((c) => c > 0);
      const hits = page.locator(`${chart} rect.bin-hit`);
      await hits.nth(b).dispatchEvent('mousedown');
      await page.dispatchEvent('body', 'mouseup');
      assert.equal(await tableRows(page, 'reports'), counts[b], `${names[k]}, bin ${b}`);
      const range = (await hits.nth(b).textContent()).match(/^([\d,]+)–([\d,]+) ms/).slice(1).map(number);
      for (const v of (await reportColumn(page, landmarkColumns[k])).map(number))
        assert.ok(v >= range[0] && v <= range[1], `${v} in ${range}`);
      await hits.nth(0).dispatchEvent('mousedown');
      await hits.nth(counts.length - 1).dispatchEvent('mouseenter');
      await page.dispatchEvent('body', 'mouseup');
      assert.equal(await tableRows(page, 'reports'), column.filter((v) => v !== null).length);
      await page.click('#reports button:text-is("show all reports")');
      assert.equal(await tableRows(page, 'reports'), column.length);
    }
    // From the keyboard: Enter on a bin, Shift + Enter on another for the bins between.
    const keyed = page.locator('#landmarks [data-landmark="7"] rect.bin-hit');
    const explorerCounts = await page.$$eval('#landmarks [data-landmark="7"] rect.bin', (rs) => rs.map((r) => Number(r.dataset.count)));
    await keyed.nth(0).focus();
    await page.keyboard.press('Enter');
    assert.equal(await tableRows(page, 'reports'), explorerCounts[0]);
    await keyed.nth(2).focus();
    await page.keyboard.press('Shift+Enter');
    assert.equal(await tableRows(page, 'reports'), explorerCounts.slice(0, 3).reduce((a, b) => a + b, 0));
    // The chart's choice and the text filter apply together.
    await page.locator('#landmarks [data-landmark="0"] rect.bin-hit').first().dispatchEvent('mousedown');
    await page.fill('#reports input[type=search]', 'no such file anywhere');
    assert.equal(await tableRows(page, 'reports'), 0);
    await clean();
  });

  test('ends each chart\'s axis at the largest value it counts', async () => {
    const { page, clean } = await open(join(work, 'fleet.html'));
    const { landmarkNames: names, landmarkColumns } = await page.evaluate(() => JSON.parse(document.getElementById('psp-data').textContent));
    await tableRows(page, 'reports');
    const ends = await page.$$eval('#landmarks svg.histogram text.tick.end', (ts) => ts.map((t) => t.textContent));
    const largest = [];
    for (let k = 0; k < names.length; ++k)
      largest.push(Math.max(...(await reportColumn(page, landmarkColumns[k])).map(number).filter((v) => v !== null)));
    assert.deepEqual(ends.map((t) => number(t.replace(/ ms$/, ''))), largest);
    await clean();
  });

  test('keeps every column of the reports on screen at 1400 px, long names shortened, whole on hover', async () => {
    const { page, clean } = await open(join(work, 'fleet.html'));
    assert.equal(page.viewportSize().width, 1400);
    const wrap = await page.locator('#reports .table-wrap').boundingBox();
    const last = await page.locator('#reports th:last-child').boundingBox();
    assert.ok(last.x + last.width <= wrap.x + wrap.width, `the last column ends at ${last.x + last.width} px, its frame at ${wrap.x + wrap.width} px`);
    await tableRows(page, 'reports');
    const cells = await page.$$eval('#reports tbody td:first-child > *', (es) => es.map((e) => [e.textContent, e.title]));
    const upload = cells.find(([, whole]) => /proc_startup_perf_[0-9a-f]{40}_\d+\.dat$/.test(whole));
    const id = upload[1].match(/_([0-9a-f]{40})_/)[1];
    assert.equal(upload[0], upload[1].split('/').at(-1).replace(id, `${id.slice(0, 8)}\u2026`));
    await clean();
  });

  test('opens each report\'s own page, the page of html FILE', async () => {
    const { page, clean } = await open(join(work, 'fleet.html'));
    const name = `"><img src=x onerror="window.pwned='file name'">.dat`;
    await tableRows(page, 'reports');
    const link = page.locator('#reports tbody a', { hasText: name });
    const href = await link.getAttribute('href');
    const file = join(work, ...decodeURIComponent(href).split('/'));
    // The page of html FILE, with the way back to the fleet's.
    const dataOf = (html) => JSON.parse(html.match(/<script type="application\/json" id="psp-data">(.*?)<\/script>/s)[1]);
    assert.deepEqual(dataOf(readFileSync(file, 'utf8')),
      { ...dataOf(run('html', join(work, 'fleet', name))), fleetPage: '../fleet.html' });
    await clean();
    // Opened from the fleet's page, it loads clean too, and leads back to it.
    const own = await open(file);
    assert.ok((await own.page.textContent('h1')).endsWith(name));
    assert.equal(await own.page.$eval('a.back', (a) => a.href), pathToFileURL(join(work, 'fleet.html')).href);
    await own.clean();
  });
});

describe('the page of two fleets', () => {
  const groups = [join(work, 'compare_a'), join(work, 'compare_b')];
  const { faults } = runWithFaults('html', '--compare', ...groups, '-o', join(work, 'compare.html'));
  const r = spawnSync(tool, ['compare', ...groups, '--json'], { encoding: 'utf8' });
  const expected = JSON.parse(r.stdout);

  test('shows exactly the findings of compare --json', async () => {
    assert.ok(expected.changes.some((c) => c.key === 'explorer.exe' && c.kind === 'shift'), 'the planted shift is found');
    assert.ok(expected.appeared.some((s) => s.key === 'agent.exe'), 'the planted image is found');
    const markup = `<img src=x onerror="window.pwned='appeared'">.exe`;
    assert.ok(expected.appeared.some((s) => s.name === markup), 'the image named with markup is found');
    const { page, clean } = await open(join(work, 'compare.html'));
    // The page's data is compare --json with the texts for people beside the values.
    const shown = await page.evaluate(() => JSON.parse(document.getElementById('psp-data').textContent).comparison);
    assert.deepEqual(withoutTexts(shown), withoutTexts(expected));
    assert.equal(shown.changes[0].pText, expected.changes[0].pText);
    const cards = await page.$$eval('#findings .finding', (fs) => fs.map((f) =>
      [f.querySelector('.name').textContent, f.querySelector('.shift').textContent, f.querySelector('.detail').textContent]));
    // Each shift and tail as compare writes it on the terminal: "+1924 ms [+1733, +2105]".
    const terminal = spawnSync(tool, ['compare', ...groups], { encoding: 'utf8' }).stdout.split('\n');
    cards.forEach(([, moved], i) => {
      const c = expected.changes[i];
      const [value, rest] = moved.split(' [');
      const interval = `[${rest.slice(0, rest.indexOf(']') + 1)}`;
      assert.ok(terminal.some((line) => line.endsWith(`  ${c.name} ${c.measure}`) && line.includes(value) && line.includes(interval)),
        `${c.name}: ${moved}`);
    });
    assert.deepEqual(cards.map(([name]) => name), expected.changes.map((c) => `${c.name} ${c.measure}, ${c.kind}`));
    // p as the terminal writes it.
    cards.forEach(([, , detail], i) => assert.ok(detail.endsWith(`p ${expected.changes[i].pText} · adj. p ${expected.changes[i].adjustedPText}`), detail));
    for (const list of ['appeared', 'vanished', 'shares']) {
      if (await page.locator(`#${list} table.data`).count()) await tableRows(page, list);
      const images = await page.$$eval(`#${list} tbody tr`, (trs) => trs.map((tr) => tr.children[0].textContent));
      assert.deepEqual(images, expected[list].map((s) => s.name), list);
    }
    assert.ok((await page.textContent('#compared')).includes(expected.controlled));
    assert.ok((await page.textContent('#failed')).includes(`adj. p ${expected.failedCollections.adjustedPText}`));
    await clean();
  });

  test('lists every figure tested with its verdict', async () => {
    const { page, clean } = await open(join(work, 'compare.html'));
    assert.equal(await tableRows(page, 'tested'), expected.figures.length);
    const rows = await page.$$eval('#tested tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    const listed = rows.filter((r) => r[r.length - 1] === 'listed').length;
    assert.equal(listed, expected.figures.filter((f) => f.listed).length);
    assert.deepEqual(rows.map((r) => r[6]).sort(), expected.figures.map((f) => f.pText).sort());
    await clean();
  });

  test('draws each finding over the machines of both groups', async () => {
    const { page, clean } = await open(join(work, 'compare.html'));
    const counts = await page.$$eval('#findings .finding', (fs) => fs.map((f) =>
      [0, 1].map((g) => [...f.querySelectorAll(`rect.bin[data-group="${g}"]`)].reduce((n, r) => n + Number(r.dataset.count), 0))));
    assert.deepEqual(counts, expected.changes.map((c) => [c.aCount, c.bCount]));
    await clean();
  });

  test('lists the files of either group that could not be read', async () => {
    const { page, clean } = await open(join(work, 'compare.html'));
    await tableRows(page, 'unreadable');
    const rows = await page.$$eval('#unreadable tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    assert.deepEqual(rows.map(([, file, why]) => `${file}: ${why}`).sort(), [...faults].sort());
    assert.deepEqual(rows.map(([group]) => group), ['B', 'B']);
    await clean();
  });
});

describe('the page of a history', () => {
  const history = join(work, 'history');
  const { faults } = runWithFaults('html', '--trend', history, '-o', join(work, 'trend.html'));
  const expected = JSON.parse(runWithFaults('trend', history, '--json').out);
  const planted = '2027-01-12';

  test('shows exactly the trend of trend --json, the planted changes among them', async () => {
    const explorer = expected.changes.find((c) => c.figure === 'explorer.exe first start, median');
    assert.equal(explorer?.day, planted, 'the planted step is found on its day');
    const markup = `<img src=x onerror="window.pwned='appeared'">.exe`;
    assert.ok(expected.changes.some((c) => c.figure === `${markup}, share of machines` && c.day === planted), 'the agent is found');
    const { page, clean } = await open(join(work, 'trend.html'));
    const shown = await page.evaluate(() => JSON.parse(document.getElementById('psp-data').textContent));
    assert.deepEqual(withoutTexts(shown.trend), withoutTexts(expected));
    assert.deepEqual(shown.trend.changes.map((c) => c.pText), expected.changes.map((c) => c.pText));
    const lines = await page.$$eval('#changes p.change', (ps) => ps.map((p) => [p.dataset.day, p.textContent]));
    assert.deepEqual(lines.map(([day]) => day), expected.changes.map((c) => c.day));
    lines.forEach(([, text], i) => assert.ok(text.startsWith(`${expected.changes[i].figure}: `), text));
    assert.equal(await tableRows(page, 'days'), expected.days);
    await clean();
  });

  test('says each change, its levels and each day as trend prints them', async () => {
    // trend's lines: two per change (the change, its levels), then a row per day.
    const printed = runWithFaults('trend', history).out.split('\n');
    const changeLines = printed.filter((l) => /^ {2}\S/.test(l)).map((l) => l.trim());
    const levelLines = printed.filter((l, i) => i > 0 && /^ {2}\S/.test(printed[i - 1])).map((l) => l.trim());
    const dayRows = printed.filter((l) => /^\d{4}-\d\d-\d\d /.test(l)).map((l) => l.split('  ← ')[0].trim().split(/ +/));
    assert.equal(changeLines.length, expected.changes.length);
    assert.ok(changeLines.some((l) => / s → .* s from /.test(l)), 'levels of seconds as trend words them');
    const { page, clean } = await open(join(work, 'trend.html'));
    assert.deepEqual(await page.$$eval('#changes p.change', (ps) => ps.map((p) => p.textContent)), changeLines);
    const notes = await page.$$eval('#changes p.change + p.note', (ps) => ps.map((p) => p.textContent));
    notes.forEach((note, i) => assert.ok(note.startsWith(levelLines[i]), `${note}\n${levelLines[i]}`));
    const titles = await page.$$eval('.trend-landmark:first-child line.change title', (ts) => ts.map((t) => t.textContent));
    assert.deepEqual(titles, changeLines);
    await tableRows(page, 'days');
    const cells = await page.$$eval('#days tbody tr', (trs) => trs.map((tr) => [...tr.children].slice(0, 8).map((td) => td.textContent)));
    assert.deepEqual(cells, dayRows);
    await clean();
  });

  test('a history of one day: its counts in the singular, its one row "1 row"', async () => {
    const oneDay = join(work, 'one-day');
    mkdirSync(oneDay);
    const file = readdirSync(history).find((f) => f.startsWith('gathered_'));
    copyFileSync(join(history, file), join(oneDay, file));
    run('html', '--trend', oneDay, '-o', join(work, 'one-day.html'));
    const { page, clean } = await open(join(work, 'one-day.html'));
    assert.equal(await page.textContent('h1'), 'Start-up over 1 day');
    assert.equal(await page.textContent('#changes p.moment'), 'No change in 1 day');
    assert.equal(await page.textContent('p.files'), "1 of 1 file placed by its boot's day");
    // One value per chart: one label of its ms, not a second one standing above it.
    const ticks = await page.$$eval('.trend-landmark', (cs) => cs.map((c) => [...c.querySelectorAll('text.tick')].map((t) => t.textContent)));
    assert.ok(ticks.every((t) => t.filter((x) => /^\d+$/.test(x)).length === 1), JSON.stringify(ticks));
    assert.equal(await tableRows(page, 'days'), 1);
    assert.equal(await page.textContent('#days .count'), '1 of 1 row');
    const titles = await page.$$eval('.trend-landmark circle title', (ts) => ts.map((t) => t.textContent));
    assert.ok(titles.length && titles.every((t) => t.endsWith(', 1 report')), titles.join('\n'));
    await clean();
  });

  test('marks each change on its day in every landmark chart, strong in its own', async () => {
    const { page, clean } = await open(join(work, 'trend.html'));
    const charts = await page.$$eval('.trend-landmark', (cs) => cs.map((c) => ({
      name: c.dataset.landmark,
      own: [...c.querySelectorAll('line.change.own')].map((l) => l.dataset.day),
      all: [...c.querySelectorAll('line.change')].map((l) => [l.dataset.day, Number(l.getAttribute('x1'))]),
      points: [...c.querySelectorAll('circle.p50')].map((p) => Number(p.getAttribute('cx'))),
    })));
    // Those with a change of their own first, each group in start-up order.
    const all = [...'smss csrss wininit services lsass winlogon userinit explorer'.split(' ').map((n) => `${n}.exe`), 'last start'];
    const own = charts.filter((c) => c.own.length).map((c) => c.name);
    assert.deepEqual(charts.map((c) => c.name), [...all.filter((n) => own.includes(n)), ...all.filter((n) => !own.includes(n))]);
    assert.equal(charts[0].name, 'explorer.exe');
    assert.ok(charts[0].own.includes(planted));
    for (const c of charts) {
      assert.equal(c.all.length, expected.changes.length, c.name);
      assert.equal(c.points.length, expected.days, c.name);
      // Each change's line stands at its day's point.
      for (const [day, x] of c.all) {
        const index = expected.rows.findIndex((r) => r.day === day);
        assert.ok(Math.abs(x - 0.5 - c.points[index]) < 0.1, `${c.name} ${day}`);
      }
    }
    await clean();
  });

  test("opens each change's compare page: the days before against the days after", async () => {
    const { page, clean } = await open(join(work, 'trend.html'));
    const hrefs = await page.$$eval('#changes a.compare-link', (as) => as.map((a) => a.getAttribute('href')));
    assert.equal(hrefs.length, expected.changes.length);
    await clean();
    for (const [i, c] of expected.changes.entries()) {
      const compared = expected.comparisons[c.comparison];
      const other = await open(join(work, ...decodeURIComponent(hrefs[i]).split('/')));
      const data = await other.page.evaluate(() => JSON.parse(document.getElementById('psp-data').textContent));
      assert.deepEqual(withoutTexts(data.comparison), withoutTexts(compared.movedWith));
      assert.deepEqual([data.comparison.a.reports, data.comparison.b.reports], [compared.before.reports, compared.after.reports]);
      assert.equal(data.a.name, `${compared.before.firstDay} to ${compared.before.lastDay}`);
      await other.clean();
    }
  });

  test('accounts for every file: placed on a day, or unreadable with the terminal\'s reason', async () => {
    const { page, clean } = await open(join(work, 'trend.html'));
    await tableRows(page, 'unreadable');
    const rows = await page.$$eval('#unreadable tbody tr', (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    assert.deepEqual(rows.map(([file, why]) => `${file}: ${why}`).sort(), [...faults].sort());
    const files = readdirSync(history).length;
    assert.equal(await page.textContent('p.files'), `${files - rows.length} of ${files} files placed by their boot's day: ${rows.length} could not be read`);
    assert.equal(expected.reports, files - rows.length);
    await clean();
  });
});
