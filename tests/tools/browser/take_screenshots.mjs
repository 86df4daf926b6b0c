// The README's pictures of the two pages, taken by headless Chromium from
// pages psp-report wrote:
//   node tests/tools/browser/take_screenshots.mjs build/host/bin docs
// (the folder of psp-report and write_fleet, then where the pictures go).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchChromium } from './browser.mjs';

const [bin, out] = process.argv.slice(2).map((p) => resolve(p));
const fixtures = fileURLToPath(new URL('../fixtures/', import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'psp-shots-'));
// Run in the scratch folder, so the pages name the files as a user would.
const tool = (...args) => execFileSync(join(bin, 'psp-report'), args, { cwd: work });
execFileSync(join(bin, 'write_fleet'), ['uploads', '--seed', '5', '--machines', '40'], { cwd: work });
execFileSync('cp', [join(fixtures, 'boot_300.dat'), work]);
tool('html', 'boot_300.dat', '-o', 'boot_300.html');
tool('html', 'uploads', '-o', 'fleet.html');

const browser = await launchChromium({ width: 1400, height: 1180 });
try {
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(join(work, 'boot_300.html')).href);
  // Zoomed into the busy first seconds, one row's details kept.
  await page.evaluate(() => document.getElementById('timeline').scrollIntoView());
  // Wheel over the first start, so that it stays where it is.
  const first = await page.locator('#timeline rect.mark').first().boundingBox();
  await page.mouse.move(first.x + 2, first.y + 60);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -350);
  await page.keyboard.up('Control');
  // Dragged a little to the right, so that the first start has room.
  await page.mouse.down();
  await page.mouse.move(first.x + 32, first.y + 60, { steps: 4 });
  await page.mouse.up();
  await page.click('#timeline rect.hit[data-row="12"]');
  await page.screenshot({ path: join(out, 'psp_report_html.png') });
  await page.goto(pathToFileURL(join(work, 'fleet.html')).href);
  await page.click('#reports th[data-key="smssStartMs"] button');
  await page.evaluate(() => { document.querySelector('#reports .table-wrap').scrollLeft = 0; window.scrollTo(0, 0); });
  await page.screenshot({ path: join(out, 'psp_report_fleet.png') });
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
