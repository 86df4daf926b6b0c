// How often psp-report trend lists a change where none was planted, and
// what it makes of changes planted from a known day, over 60-day histories
// of write_fleet at 30, 200 and 1000 reports a day; beside each row a
// reference method given the same history's daily medians (or daily shares):
// E-divisive means with a permutation test. Prints a table; not a test.
//   node bench/tools/trend_changes_table.mjs BIN [UNCHANGED] [PLANTED] [VOLUMES]
// BIN holds psp-report and write_fleet (build/host/bin); UNCHANGED histories
// per volume (default 50), PLANTED histories per change and volume (default
// 5), VOLUMES a comma list (default 30,200,1000). Histories run 3 at a time.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { promisify } from 'node:util';

const run = promisify(execFile);
const [binArg, unchangedArg = '50', plantedArg = '5', volumesArg = '30,200,1000'] = process.argv.slice(2);
const bin = resolve(binArg);
const work = mkdtempSync(join(tmpdir(), 'psp-trend-table-'));
const days = 60, changeDay = 30;
const firstDay = Date.UTC(2026, 11, 23);
const dayText = (d) => new Date(firstDay + d * 86400000).toISOString().slice(0, 10);
const dayIndex = (text) => Math.round((Date.parse(`${text}T00:00:00Z`) - firstDay) / 86400000);

// The planted changes: write_fleet's options, which of trend's figures is
// the planted one, the image that must be named with it, and the series the
// reference is given.
const changes = [
  { name: 'step: explorer.exe +300 ms', args: ['--start-shift', 'explorer.exe=300'],
    figure: /^explorer\.exe first start/, image: 'explorer.exe', series: 'desktopMedian' },
  { name: 'tail: explorer.exe +5 s on 10% of machines', args: ['--tail-shift', 'explorer.exe=5000@10'],
    figure: /^explorer\.exe first start/, image: 'explorer.exe', series: 'desktopP90' },
  { name: 'agent.exe appears on 20% of machines', args: ['--add-image', 'agent.exe=300', '--machines-percent', 'agent.exe=20'],
    figure: /^agent\.exe/, image: 'agent.exe', series: 'agentShare' },
  { name: 'failed collections +5%', args: ['--failed-percent', '5'],
    figure: /^failed collections/, image: null, series: 'failedShare' },
  { name: 'drift: explorer.exe +1 s over 10 days', args: ['--drift', 'explorer.exe=1000', '--drift-days', '10'],
    figure: /^explorer\.exe first start/, image: 'explorer.exe', series: 'desktopMedian' },
];

// E-divisive means (Matteson and James), alpha 1, on one series of days:
// the split that best divides the segment by the energy distance, its
// p-value from random orders of the segment's days; kept at p <= 0.05, then
// both sides searched again. Returns the days (indexes) where a new level starts.
function eDivisive(series, { permutations = 199, level = 0.05, minSize = 3, seed = 1 } = {}) {
  let state = seed >>> 0;
  const random = () => ((state = (Math.imul(state, 1664525) + 1013904223) >>> 0) / 2 ** 32);
  const best = (z) => {
    const n = z.length;
    let top = -Infinity, at = -1;
    for (let t = minSize; t <= n - minSize; ++t) {
      let between = 0, left = 0, right = 0;
      for (let i = 0; i < t; ++i) for (let j = t; j < n; ++j) between += Math.abs(z[i] - z[j]);
      for (let i = 0; i < t; ++i) for (let k = i + 1; k < t; ++k) left += Math.abs(z[i] - z[k]);
      for (let j = t; j < n; ++j) for (let k = j + 1; k < n; ++k) right += Math.abs(z[j] - z[k]);
      const m = n - t;
      const e = (2 * between) / (t * m) - left / ((t * (t - 1)) / 2) - right / ((m * (m - 1)) / 2);
      const q = ((t * m) / n) * e;
      if (q > top) top = q, at = t;
    }
    return { q: top, at };
  };
  const found = [];
  const search = (from, to) => {
    const z = series.slice(from, to);
    if (z.length < 2 * minSize) return;
    const observed = best(z);
    let asFar = 0;
    const shuffled = [...z];
    for (let r = 0; r < permutations; ++r) {
      for (let k = shuffled.length - 1; k > 0; --k) {
        const j = Math.floor(random() * (k + 1));
        [shuffled[k], shuffled[j]] = [shuffled[j], shuffled[k]];
      }
      if (best(shuffled).q >= observed.q) ++asFar;
    }
    if ((asFar + 1) / (permutations + 1) > level) return;
    found.push(from + observed.at);
    search(from, from + observed.at);
    search(from + observed.at, to);
  };
  search(0, series.length);
  return found.sort((a, b) => a - b);
}

// The daily series of the trend's JSON, days without reports left out (the
// reference has no notion of them); and the agent's and failed collections'
// daily shares from the reports table.
async function seriesOf(dir, trend, withAgent) {
  const rows = trend.rows.map((r, d) => ({ ...r, d })).filter((r) => r.reports > 0);
  const out = {
    days: rows.map((r) => r.d),
    desktopMedian: rows.map((r) => r.desktopMedianMs), desktopP90: rows.map((r) => r.desktopP90Ms),
    settledMedian: rows.map((r) => r.settledMedianMs),
    failedShare: rows.map((r) => r.failedCollections / r.reports),
  };
  if (!withAgent) return out;
  const bootDay = new Map();
  const { stdout: reports } = await run(join(bin, 'psp-report'), ['--threads', '2', 'csv', '--table', 'reports', dir],
    { maxBuffer: 1 << 30 }).catch((e) => e);
  const withRecords = new Array(days).fill(0), agent = new Array(days).fill(0);
  for (const line of reports.split('\n').slice(1)) {
    const m = line.match(/^"([^"]*)",[^,]*,[^,]*,\d+,[^,]*,(\d{4}-\d\d-\d\d)T[^,]*,\d+,\d+,(\d+)/);
    if (!m) continue;
    bootDay.set(m[1], dayIndex(m[2]));
    if (Number(m[3]) > 0) ++withRecords[dayIndex(m[2])];
  }
  // The records of a large history do not fit in one string: line by line.
  const records = spawn(join(bin, 'psp-report'), ['--threads', '2', 'csv', '--table', 'records', dir]);
  for await (const line of createInterface({ input: records.stdout })) {
    if (!line.includes('agent.exe')) continue;
    const d = bootDay.get(line.match(/^"([^"]*)"/)?.[1]);
    if (d !== undefined) ++agent[d];
  }
  out.agentShare = out.days.map((d) => agent[d] / Math.max(1, withRecords[d]));
  return out;
}

async function history(volume, seed, extra, withAgent = false) {
  const dir = join(work, `h_${volume}_${seed}_${extra.length}`);
  await run(join(bin, 'write_fleet'), [dir, '--seed', String(seed), '--days', String(days), '--per-day', String(volume),
                                      '--change-day', String(changeDay), ...extra]);
  const { stdout } = await run(join(bin, 'psp-report'), ['--threads', '2', 'trend', dir, '--json'], { maxBuffer: 1 << 30 })
    .catch((e) => e);  // exit 0 or 2: every file a report
  const trend = JSON.parse(stdout);
  const series = await seriesOf(dir, trend, withAgent);
  rmSync(dir, { recursive: true, force: true });
  return { trend, series };
}

// Runs jobs n at a time, in order of their results.
async function pool(jobs, n = 3) {
  const results = new Array(jobs.length);
  let next = 0;
  await Promise.all(Array.from({ length: n }, async () => {
    for (let i; (i = next++) < jobs.length;) results[i] = await jobs[i]();
  }));
  return results;
}

const volumes = volumesArg.split(',').map(Number);
const unchanged = Number(unchangedArg), planted = Number(plantedArg);
const lines = [];
const say = (s) => { lines.push(s); console.log(s); };
say(`60-day histories (write_fleet --days 60), changes planted from day ${changeDay} (${dayText(changeDay)}); `
  + 'reference: E-divisive means, alpha 1, 199 permutations, p <= 0.05, on the daily series named');
say('');
say('| reports a day | history | histories | trend: with any change / found | day named (offset from the planted day) | image named | reference: with any change / found | reference: day named |');
say('|---|---|---|---|---|---|---|---|');
const offsets = (xs) => (xs.length ? xs.map((x) => (x > 0 ? `+${x}` : `${x}`)).join(' ') : '-');
for (const volume of volumes) {
  const none = await pool(Array.from({ length: unchanged }, (_, i) => () => history(volume, 1000 + i, [])));
  const listed = none.filter((h) => h.trend.changes.length).length;
  const reference = none.filter((h) => eDivisive(h.series.desktopMedian).length || eDivisive(h.series.settledMedian).length).length;
  say(`| ${volume} | unchanged | ${unchanged} | ${listed} (${((100 * listed) / unchanged).toFixed(1)}%) with any | - | - | `
    + `${reference} (${((100 * reference) / unchanged).toFixed(1)}%) with any (desktop or settled median) | - |`);
  for (const c of changes) {
    const hs = await pool(Array.from({ length: planted }, (_, i) => () => history(volume, 2000 + i, c.args, c.series === 'agentShare')));
    let found = 0, named = 0, refFound = 0;
    const days = [], refDays = [];
    for (const h of hs) {
      const hit = h.trend.changes.filter((x) => c.figure.test(x.figure))
        .sort((a, b) => Math.abs(dayIndex(a.day) - changeDay) - Math.abs(dayIndex(b.day) - changeDay))[0];
      if (hit) {
        ++found;
        days.push(dayIndex(hit.day) - changeDay);
        if (!c.image || hit.images.includes(c.image)) ++named;
      }
      const ref = eDivisive(h.series[c.series]).map((k) => h.series.days[k] - changeDay);
      if (ref.length) {
        ++refFound;
        refDays.push(ref.sort((a, b) => Math.abs(a) - Math.abs(b))[0]);
      }
    }
    say(`| ${volume} | ${c.name} | ${planted} | ${found} found | ${offsets(days)} | ${c.image ? `${named} of ${found}` : '-'} | `
      + `${refFound} found (${c.series}) | ${offsets(refDays)} |`);
  }
}
rmSync(work, { recursive: true, force: true });
