// Runs the README's fleet queries in DuckDB on the exports of a generated
// fleet and checks them against what psp-report itself prints.
//   node fleet_queries_test.mjs --psp-report PATH --write-fleet PATH --readme PATH
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

let DuckDBInstance;
try {
  ({ DuckDBInstance } = await import('@duckdb/node-api'));
} catch (e) {
  console.error(`@duckdb/node-api is not installed: run npm ci in ${path.dirname(new URL(import.meta.url).pathname)}` +
                ' (scripts/test does)');
  process.exit(1);
}

// ClickHouse's engine in-process: its library comes as a package of its own.
let ClickHouseSession;
try {
  ({ Session: ClickHouseSession } = await import('chdb'));
} catch (e) {
  console.error(`chdb is not installed: run npm ci in ${path.dirname(new URL(import.meta.url).pathname)}` +
                ' (scripts/test does)');
  process.exit(1);
}

const arg = (name) => {
  const i = process.argv.indexOf(name);
  if (i < 0 || i + 1 >= process.argv.length) throw new Error(`missing ${name}`);
  return path.resolve(process.argv[i + 1]);
};
const pspReport = arg('--psp-report');
const writeFleet = arg('--write-fleet');
const readme = fs.readFileSync(arg('--readme'), 'utf8');

// The README's SQL blocks, each named by its first line, a comment.
const blocks = [...readme.matchAll(/```sql\n([\s\S]*?)```/g)].map((m) => m[1]);
function block(title) {
  const found = blocks.filter((b) => b.startsWith(`-- ${title}`));
  assert.equal(found.length, 1, `the README has one SQL block that starts "-- ${title}"`);
  return found[0];
}

// The fleet and its exports, in a folder of their own; paths as the README's.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'psp-sql-engine-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
process.chdir(work);
execFileSync(writeFleet, ['uploads', '--seed', '5', '--machines', '300']);
const tool = (...args) => execFileSync(pspReport, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
fs.writeFileSync('schema.sql', tool('schema'));
for (const [format, ext] of [['json', 'jsonl'], ['csv', 'csv']]) {
  fs.writeFileSync(`reports.${ext}`, tool(format, '--table', 'reports', 'uploads'));
  fs.writeFileSync(`records.${ext}`, tool(format, 'uploads'));
}

async function database(load) {
  const db = await DuckDBInstance.create(':memory:');
  const connection = await db.connect();
  await connection.run(fs.readFileSync('schema.sql', 'utf8'));
  await connection.run(load);
  return async (sql) => (await connection.runAndReadAll(sql)).getRowObjectsJson();
}
const query = await database(block('Load the JSON Lines'));

// psp-report summary's lines: the counts, then one row per image.
function parseSummary(text) {
  const lines = text.split('\n');
  const head = lines[0].match(/^(\d+) reports, (\d+) image names/);
  assert.ok(head, lines[0]);
  const unnamed = lines[1].match(/^(\d+) records without an image path$/);
  const rows = [];
  for (const line of lines) {
    const m = line.match(/^ *(\d+) +(\d+) +(\d+) +(\d+) +(\S+) +(\S+) +(\S+) +(\S+)  (.+)$/);
    if (m) rows.push({ reports: m[1], records: m[2], failed: m[3], missing: m[4], cells: m.slice(5, 9), image: m[9] });
  }
  return { reports: head[1], images: head[2], unnamed: unnamed ? unnamed[1] : '0', rows };
}
const summary = parseSummary(tool('summary', 'uploads'));

// A figure of summary against the engine's exact one: equal, or within the
// bin's bound where summary marks it "~".
function assertFigure(shown, exact, what) {
  if (shown === 'n/a') return assert.equal(exact, null, what);
  if (!shown.startsWith('~')) return assert.equal(shown, String(exact), what);
  const v = Number(shown.slice(1));
  const e = Number(exact);
  assert.ok(Math.abs(v - e) <= Math.max(1, 0.004 * Math.abs(e)), `${what}: ${shown} against ${exact}`);
}

// A corpus of hostile texts (quotes, commas, line breaks, control and format
// characters, formula marks, unpaired surrogates, NUL, empty and absent
// texts), exported in both formats into a folder of its own and loaded there
// by the README's blocks.
execFileSync(writeFleet, ['hostile', '--seed', '9', '--machines', '40', '--hostile']);
fs.mkdirSync('h');
for (const [format, ext, extra] of [['json', 'jsonl', []], ['csv', 'csv', []], ['csv', 'sheet.csv', ['--spreadsheet']]]) {
  fs.writeFileSync(`h/reports.${ext}`, tool(format, '--table', 'reports', 'hostile', ...extra));
  fs.writeFileSync(`h/records.${ext}`, tool(format, 'hostile', ...extra));
}
const inFolder = (sql, ext) => sql.replaceAll(/'(reports|records)\.(jsonl|csv)'/g, `'h/$1.${ext}'`);
const textColumns = { reports: ['file', 'machineId'],
                      records: ['file', 'machineId', 'failureStageName', 'imageName', 'imageKey', 'imagePath', 'commandLine'] };
// Texts as their bytes, so that no client's decoding (a leading U+FEFF
// dropped, say) can hide or make a difference.
const asBytes = (table) => `SELECT * REPLACE (${textColumns[table].map((c) => `hex(${c}) AS ${c}`).join(', ')}) FROM ${table}`;
const utf8HexToText = (hex) => Buffer.from(hex, 'hex').toString('utf8');
const utf8Hex = (v) => (v === null ? null : Buffer.from(v, 'utf8').toString('hex').toUpperCase());

test('a hostile corpus loads exactly through both formats', async () => {
  const fromJson = await database(inFolder(block('Load the JSON Lines'), 'jsonl'));
  const fromCsv = await database(inFolder(block('Or load the CSV'), 'csv'));
  for (const [table, order] of [['reports', 'file'], ['records', 'file, record']]) {
    const sql = `${asBytes(table)} ORDER BY ${order}`;
    const rows = await fromJson(sql);
    // Every value of the JSON load is the JSON text's, as a JSON parser reads it.
    const parsed = fs.readFileSync(`h/${table}.jsonl`, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(rows.length, parsed.length, table);
    const byKey = new Map(parsed.map((r) => [`${r.file}\0${r.record}`, r]));
    for (const row of rows) {
      const line = byKey.get(`${utf8HexToText(row.file)}\0${row.record}`);
      assert.ok(line, row.file);
      for (const [column, value] of Object.entries(row)) {
        const expected = textColumns[table].includes(column) ? utf8Hex(line[column])
                       : line[column] === null ? null : String(line[column]);
        const loaded = value === null || column.endsWith('Utc') ? value : String(value);
        if (column.endsWith('Utc')) continue;  // timestamps are compared between the formats below
        assert.equal(loaded, expected, `${table}.${column} of ${line.file} #${line.record}`);
      }
    }
    // The CSV load: every value the same.
    assert.deepEqual(await fromCsv(sql), rows, table);
  }
  // What the corpus holds, so that the comparison above is about something.
  const [held] = await fromJson(`SELECT
      count(*) FILTER (WHERE imagePath IS NULL) AS absent,
      count(*) FILTER (WHERE commandLine = '') AS empty,
      count(*) FILTER (WHERE commandLine = '"') AS quote,
      count(*) FILTER (WHERE commandLine LIKE '%' || chr(10) || '%' AND commandLine LIKE '%' || chr(13) || '%') AS breaks,
      count(*) FILTER (WHERE imageName LIKE '%' || chr(9) || '%' || chr(1) || '%') AS controls,
      count(*) FILTER (WHERE commandLine LIKE '%\\u0009%') AS backslashU,
      count(*) FILTER (WHERE imageName LIKE '%' || chr(8203) || '%' || chr(8238) || '%') AS format,
      count(*) FILTER (WHERE imageName LIKE '%' || chr(65533) || '%') AS replaced,
      count(*) FILTER (WHERE commandLine = 'a' || chr(0) || 'b') AS nul,
      count(*) FILTER (WHERE imageName = '=HYPERLINK("x").exe') AS formula
    FROM records`);
  for (const [what, n] of Object.entries(held)) assert.ok(Number(n) > 0, what);
  // imageName is the last element of the stored path; the key its case-folded
  // form (full folding: lower() agrees but for "ß", which folds to "ss").
  const [{ wrong }] = await fromJson(`SELECT count(*) AS wrong FROM records WHERE imagePath IS NOT NULL AND
      (imageName IS DISTINCT FROM regexp_extract(imagePath, '[^\\\\/]*$')
       OR imageKey IS DISTINCT FROM replace(lower(imageName), 'ß', 'ss'))`);
  assert.equal(wrong, '0');
});

test('the CSV for spreadsheets differs only by an apostrophe before formula marks', async () => {
  const plain = await database(inFolder(block('Or load the CSV'), 'csv'));
  const sheet = await database(inFolder(block('Or load the CSV'), 'sheet.csv'));
  const sql = `${asBytes('records')} ORDER BY file, record`;
  const [a, b] = [await plain(sql), await sheet(sql)];
  assert.equal(a.length, b.length);
  let marked = 0;
  for (let i = 0; i < a.length; ++i) {
    for (const column of textColumns.records) {
      const text = a[i][column] === null ? null : Buffer.from(a[i][column], 'hex').toString('utf8');
      const formula = text !== null && /^[=+\-@\t\r]/.test(text);
      marked += formula;
      assert.equal(b[i][column], formula ? utf8Hex(`'${text}`) : a[i][column], `${column} of row ${i}`);
    }
  }
  assert.ok(marked > 0);
});

test('the JSON and the CSV load give the same tables', async () => {
  const fromCsv = await database(block('Or load the CSV'));
  for (const [table, order] of [['reports', 'file'], ['records', 'file, record']]) {
    const sql = `SELECT * FROM ${table} ORDER BY ${order}`;
    const a = await query(sql);
    assert.ok(a.length > 0);
    assert.deepEqual(await fromCsv(sql), a, table);
  }
});

test("the first line of summary: every report, failed collections too", async () => {
  const [row] = await query(block('The first line of psp-report summary'));
  assert.equal(row.reports, summary.reports);
  assert.equal(row.image_names, summary.images);
  assert.equal(row.without_image_path, summary.unnamed);
  const [{ empty }] = await query('SELECT count(*) AS empty FROM reports WHERE recordCount = 0');
  assert.ok(Number(empty) > 0, 'the fleet has collections that failed');
});

test("summary's table, row for row", async () => {
  const rows = await query(block('The table of psp-report summary'));
  assert.equal(rows.length, summary.rows.length);
  let approximate = 0;
  rows.forEach((sql, i) => {
    const shown = summary.rows[i];
    const what = `row ${i} (${shown.image})`;
    assert.equal(sql.image, shown.image, what);
    assert.deepEqual([sql.reports, sql.records, sql.failed, sql['n/a']],
                     [shown.reports, shown.records, shown.failed, shown.missing], what);
    ['start_p50', 'start_p90', 'cpu_p50', 'cpu_p90'].forEach((k, c) => assertFigure(shown.cells[c], sql[k], `${what} ${k}`));
    approximate += shown.cells.some((cell) => cell.startsWith('~'));
  });
  assert.ok(approximate > 0 && approximate < rows.length, 'both exact and binned figures were compared');
  // summary --json: the same rows, named as the columns they sum up.
  const doc = JSON.parse(tool('summary', 'uploads', '--json'));
  assert.deepEqual([doc.reports, doc.imageNames, doc.recordsWithoutImagePath].map(String),
                   [summary.reports, summary.images, summary.unnamed]);
  assert.equal(doc.images.length, rows.length);
  rows.forEach((sql, i) => {
    const j = doc.images[i];
    const what = `json row ${i} (${j.name})`;
    assert.equal(j.name, sql.image, what);
    assert.deepEqual([j.reports, j.records, j.failedRecords, j.recordsWithoutFigures].map(String),
                     [sql.reports, sql.records, sql.failed, sql['n/a']], what);
    const cell = (q, at) => (q[at] === null ? 'n/a' : `${q.approximate ? '~' : ''}${q[at]}`);
    assertFigure(cell(j.startTickMs, 'p50'), sql.start_p50, `${what} start p50`);
    assertFigure(cell(j.startTickMs, 'p90'), sql.start_p90, `${what} start p90`);
    assertFigure(cell(j.cpuTimeMs, 'p50'), sql.cpu_p50, `${what} cpu p50`);
    assertFigure(cell(j.cpuTimeMs, 'p90'), sql.cpu_p90, `${what} cpu p90`);
  });
  const [{ keys }] = await query(`SELECT count(DISTINCT imageKey) AS keys FROM records WHERE imageName <> ''`);
  assert.deepEqual(doc.images.map((j) => j.imageKey).filter((k, i, all) => all.indexOf(k) === i).length, Number(keys));
  // The corpus does hold what the grouping is about.
  const spellings = await query(`SELECT imageKey, count(DISTINCT imageName) AS n FROM records
                                 WHERE imageKey IN ('smss.exe', 'café.exe', 'strasse.exe') GROUP BY 1 ORDER BY 1`);
  assert.deepEqual(spellings, [{ imageKey: 'café.exe', n: '2' }, { imageKey: 'smss.exe', n: '2' },
                               { imageKey: 'strasse.exe', n: '2' }]);
  const [{ negative }] = await query('SELECT count(*) AS negative FROM records WHERE startTickMs < 0');
  assert.ok(Number(negative) > 0, 'the fleet has negative start ticks');
});

test("the landmarks from the records are the reports table's", async () => {
  const fromRecords = await query(block("Each boot's landmarks from its records"));
  const columns = Object.keys(fromRecords[0]).filter((k) => k !== 'file');
  const carried = await query(`SELECT file, ${columns.join(', ')} FROM reports ORDER BY file`);
  const byFile = new Map(fromRecords.map((r) => [r.file, r]));
  for (const row of carried) {
    const expected = byFile.get(row.file) ?? { file: row.file, ...Object.fromEntries(columns.map((c) => [c, null])) };
    assert.deepEqual(row, expected, row.file);
  }
  assert.equal(byFile.size, carried.filter((r) => r.lastStartMs !== null).length);
});

test("boot's figures over the fleet", async () => {
  const boot = JSON.parse(tool('boot', 'uploads', '--json'));
  const rows = new Map((await query(block('What psp-report boot prints'))).map((r) => [r.landmark, r]));
  const shown = [
    ...boot.landmarksMs.map((l) => [`${l.image.replace('.exe', '')}StartMs`, l]),
    ['lastStartMs', boot.lastStartMs], ['recordCount', boot.recordCount], ['failedRecords', boot.failedRecords],
  ];
  assert.equal(shown.length, rows.size);
  for (const [column, figure] of shown) {
    const sql = rows.get(column);
    assert.ok(sql, column);
    assert.equal(figure.approximate, false, column);
    assert.deepEqual([sql.reports, sql.p50, sql.p90, sql.max].map(Number),
                     [figure.values, figure.p50, figure.p90, figure.max], column);
  }
  // The latest explorer starts: the same starts; each file boot names is one
  // the engine finds at that start (equal starts may come in either order).
  const latest = await query(block('The latest explorer.exe starts'));
  assert.deepEqual(latest.map((r) => Number(r.explorerStartMs)), boot.latestExplorerStarts.map((e) => e.explorerStartMs));
  const [{ n }] = await query('SELECT count(*) AS n FROM reports WHERE explorerStartMs IS NOT NULL');
  assert.ok(Number(n) > boot.latestExplorerStarts.length);
  for (const e of boot.latestExplorerStarts) {
    const [{ found }] = await query(`SELECT count(*) AS found FROM reports
                                     WHERE file = '${e.file.replaceAll("'", "''")}' AND explorerStartMs = ${e.explorerStartMs}`);
    assert.equal(found, '1', e.file);
  }
});

test('the failed machines are listed, latest boot first', async () => {
  const rows = await query(block('Machines whose collection failed'));
  const failed = fs.readFileSync('reports.jsonl', 'utf8').trim().split('\n').map((l) => JSON.parse(l))
    .filter((r) => r.collectError !== 0 || r.failedRecords > 0).map((r) => r.file).sort();
  assert.deepEqual(rows.map((r) => r.file).sort(), failed);
  assert.ok(rows.some((r) => r.recordCount === '0' && r.collectError !== '0'));
  for (let i = 1; i < rows.length; ++i) assert.ok(rows[i - 1].bootTimeUtc >= rows[i].bootTimeUtc);
});

// The declared columns of each table and their DuckDB types, from schema.
const declared = Object.fromEntries([...fs.readFileSync('schema.sql', 'utf8').matchAll(/CREATE TABLE (\w+) \(\n([\s\S]*?)\n\);/g)]
  .map((m) => [m[1], m[2].split(',\n').map((l) => l.trim().split(' '))]));
// Every value in a form both engines write alike: texts as the hex of their
// bytes, timestamps as ms since 1970, numbers as decimal text.
function comparableSelect(table, engine) {
  const columns = declared[table].map(([name, type]) => {
    if (type === 'VARCHAR') return `hex(${name}) AS ${name}`;
    if (type === 'TIMESTAMP') return `${engine === 'duckdb' ? 'epoch_ms' : 'toUnixTimestamp64Milli'}(${name}) AS ${name}`;
    return name;
  });
  return `SELECT ${columns.join(', ')} FROM ${table} ORDER BY file${table === 'records' ? ', record' : ''}`;
}
const asText = (rows) => rows.map((r) => Object.fromEntries(Object.entries(r).map(([k, v]) => [k, v === null ? null : String(v)])));
// Timestamps as DuckDB and ClickHouse print them ("2026-12-23 13:20:45.04",
// "... 13:20:45.040") as ms since 1970.
const sameForm = (rows) => asText(rows).map((r) => Object.fromEntries(Object.entries(r).map(([k, v]) =>
  [k, v !== null && /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d+)?$/.test(v) ? String(Date.parse(`${v.replace(' ', 'T')}Z`)) : v])));

function clickHouse() {
  const session = new ClickHouseSession(fs.mkdtempSync(path.join(work, 'clickhouse-')));
  const run = (sql) => session.query(sql, 'JSONEachRow').split('\n').filter((l) => l.trim()).map((l) => JSON.parse(l));
  const statements = (sql) => sql.split(/;\s*\n/).filter((s) => s.replace(/--.*$/gm, '').trim());
  for (const s of statements(tool('schema', '--clickhouse'))) run(s);
  for (const s of statements(block('ClickHouse: load the JSON Lines'))) run(s);
  run(block('ClickHouse: the nearest-rank quantile'));
  return { run, session };
}

test("ClickHouse loads every value of the JSON Lines as DuckDB does", async () => {
  const { run, session } = clickHouse();
  try {
    for (const table of ['reports', 'records']) {
      const duck = asText(await query(comparableSelect(table, 'duckdb')));
      assert.ok(duck.length > 100, table);
      assert.deepEqual(asText(run(comparableSelect(table, 'clickhouse'))), duck, table);
    }
  } finally {
    session.cleanup();
  }
});

test("the README's ClickHouse queries give DuckDB's results", async () => {
  const { run, session } = clickHouse();
  try {
    for (const [duckDb, clickHouseBlock] of [
      ['The first line of psp-report summary', 'ClickHouse: the first line of psp-report summary'],
      ['The table of psp-report summary', 'ClickHouse: the table of psp-report summary'],
      ['The latest explorer.exe starts', 'ClickHouse: the latest explorer.exe starts'],
      ['Machines whose collection failed', 'ClickHouse: machines whose collection failed'],
    ]) {
      const expected = sameForm(await query(block(duckDb)));
      assert.ok(expected.length > 0, duckDb);
      assert.deepEqual(sameForm(run(block(clickHouseBlock))), expected, clickHouseBlock);
    }
  } finally {
    session.cleanup();
  }
});

test('Parquet holds every value and type of the tables', async () => {
  await query(block('Parquet from the loaded tables'));
  for (const [table, order] of [['reports', 'file'], ['records', 'file, record']]) {
    assert.deepEqual(await query(`DESCRIBE SELECT * FROM read_parquet('${table}.parquet')`),
                     await query(`DESCRIBE SELECT * FROM ${table}`), table);
    const fromParquet = await query(`SELECT * FROM read_parquet('${table}.parquet') ORDER BY ${order}`);
    assert.deepEqual(fromParquet, await query(`SELECT * FROM ${table} ORDER BY ${order}`), table);
  }
});

test("the README's daily series equals trend --json's rows, in DuckDB and in ClickHouse", async () => {
  // A history of three weeks: machines that come back, weekends, a rise in failed collections.
  execFileSync(writeFleet, ['history', '--seed', '13', '--days', '21', '--per-day', '30', '--change-day', '10',
                            '--failed-percent', '20', '--start-shift', 'explorer.exe=700']);
  fs.mkdirSync('t');
  fs.writeFileSync('t/reports.jsonl', tool('json', '--table', 'reports', 'history'));
  const inT = (sql) => sql.replaceAll(/'(reports|records)\.jsonl'/g, "'t/$1.jsonl'");
  const trend = JSON.parse(tool('trend', 'history', '--json'));
  // Days without reports are rows of the trend only.
  const expected = trend.rows.filter((r) => r.reports > 0).map((r) => Object.fromEntries(
    ['day', 'reports', 'machines', 'failedCollections', 'desktopMedianMs', 'desktopP90Ms', 'settledMedianMs', 'settledP90Ms']
      .map((k) => [k, r[k] === null ? null : String(r[k])])));
  assert.equal(expected.length, 21);
  assert.ok(expected.some((r) => Number(r.machines) < Number(r.reports)), 'machines boot more than once a day');
  assert.ok(expected.some((r) => Number(r.failedCollections) > 3), 'collections fail');
  const duck = await database(`COPY reports FROM 't/reports.jsonl';`);
  assert.deepEqual(asText(await duck(block('The daily series of psp-report trend'))), expected);
  const session = new ClickHouseSession(fs.mkdtempSync(path.join(work, 'clickhouse-')));
  try {
    const run = (sql) => session.query(sql, 'JSONEachRow').split('\n').filter((l) => l.trim()).map((l) => JSON.parse(l));
    const statements = (sql) => sql.split(/;\s*\n/).filter((x) => x.replace(/--.*$/gm, '').trim());
    for (const x of statements(tool('schema', '--clickhouse'))) run(x);
    run(inT("INSERT INTO reports SELECT * FROM file('reports.jsonl', JSONEachRow)"));
    run(block('ClickHouse: the nearest-rank quantile'));
    assert.deepEqual(asText(run(block('ClickHouse: the daily series of psp-report trend'))), expected);
  } finally {
    session.cleanup();
  }
});
