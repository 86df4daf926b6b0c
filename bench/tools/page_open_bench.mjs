// How long the pages of "html" take to open in headless Chromium: from the
// start of navigation until the page's script has drawn what is in view (the
// load event, then two frames), against the time to parse its data alone.
//   node bench/tools/page_open_bench.mjs BIN [RECORDS] [REPORTS]
// BIN holds psp-report, write_synthetic_boot and write_fleet (build/host/bin);
// the defaults are a boot of 5000 records and a fleet of 3000 reports.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from '../../tests/tools/browser/browser.mjs';

const [binArg, recordsArg = '5000', reportsArg = '3000'] = process.argv.slice(2);
const bin = resolve(binArg);
const tool = process.env.PSP_REPORT || join(bin, 'psp-report');
const work = mkdtempSync(join(tmpdir(), 'psp-page-bench-'));
const runs = 5;

execFileSync(join(bin, 'write_synthetic_boot'), [join(work, 'boot.dat'), recordsArg]);
execFileSync(join(bin, 'write_fleet'), [join(work, 'fleet'), '--seed', '7', '--machines', reportsArg]);
execFileSync(tool, ['html', join(work, 'boot.dat'), '-o', join(work, 'boot.html')]);
execFileSync(tool, ['html', join(work, 'fleet'), '-o', join(work, 'fleet.html')]);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const browser = await launchChromium();
try {
  for (const [name, file] of [[`report of ${recordsArg} records`, 'boot.html'], [`fleet of ${reportsArg} reports`, 'fleet.html']]) {
    const path = join(work, file);
    const open = [], parse = [], nodes = [];
    for (let i = 0; i < runs; ++i) {
      const page = await browser.context.newPage();
      await page.goto(pathToFileURL(path).href, { waitUntil: 'load' });
      const figures = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => {
        const shown = performance.now();
        const t0 = performance.now();
        JSON.parse(document.getElementById('psp-data').textContent);
        done({ shown, parse: performance.now() - t0, nodes: document.getElementsByTagName('*').length });
      }))));
      open.push(figures.shown);
      parse.push(figures.parse);
      nodes.push(figures.nodes);
      await page.close();
    }
    const mib = (statSync(path).size / 1048576).toFixed(1);
    console.log(`${name}: ${mib} MiB page, opens in ${median(open).toFixed(0)} ms (median of ${runs}), `
      + `data parsed in ${median(parse).toFixed(0)} ms (${(median(open) / median(parse)).toFixed(1)}x), ${median(nodes)} elements`);
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
