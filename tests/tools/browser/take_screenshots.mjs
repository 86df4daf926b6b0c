// The README's pictures of the four pages and of the report page's top,
// taken by headless Chromium from pages psp-report wrote:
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
const fleet = (dir, ...plan) => execFileSync(join(bin, 'write_fleet'), [dir, ...plan], { cwd: work });
// 300 machines, 12% of them slow from userinit on; two files that are no reports.
fleet('uploads', '--seed', '5', '--machines', '300', '--tail-shift', 'userinit.exe=3000@12',
  '--tail-shift', 'explorer.exe=5000@12');
execFileSync('truncate', ['-s', '300', join(work, 'uploads', 'gathered_0017.dat')]);
execFileSync('cp', [join(fixtures, 'boot_300.dat'), join(work, 'uploads', 'notes.dat')]);
execFileSync('truncate', ['-s', '50', join(work, 'uploads', 'notes.dat')]);
// Two fleets with the README's planted shifts and an agent new in B.
fleet('before', '--seed', '1', '--machines', '300');
fleet('after', '--seed', '2', '--machines', '300', '--start-shift', 'explorer.exe=600', '--cpu-shift', 'svchost.exe=400',
  '--tail-shift', 'userinit.exe=3000@20', '--add-image', 'agent.exe=2500');
execFileSync('cp', [join(fixtures, 'boot_300.dat'), work]);
tool('html', 'boot_300.dat', '-o', 'boot_300.html');
const withFaults = (...args) => { try { tool(...args); } catch (e) { if (e.status !== 2) throw e; } };
withFaults('html', 'uploads', '-o', 'fleet.html');
tool('html', '--compare', 'before', 'after', '-o', 'compare.html');
// 60 days of about 200 reports, explorer 600 ms later and an agent on a
// quarter of the machines from the 31st day (2027-01-22) on.
execFileSync(join(bin, 'write_fleet'), ['history', '--seed', '8', '--days', '60', '--per-day', '200', '--change-day', '30',
  '--start-shift', 'explorer.exe=600', '--add-image', 'agent.exe=400', '--machines-percent', 'agent.exe=25'], { cwd: work });
tool('html', '--trend', 'history', '-o', 'trend.html');

const browser = await launchChromium({ width: 1400, height: 1180 });
try {
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(join(work, 'boot_300.html')).href);
  // The page's top: boot's headline, the header and the landmarks.
  await page.screenshot({ path: join(out, 'psp_report_headline.png'), clip: { x: 0, y: 0, width: 1400, height: 900 } });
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
  // The slow tail of explorer's starts chosen on its chart, latest first.
  const explorer = page.locator('#landmarks [data-landmark="7"] rect.bin-hit');
  const bins = await explorer.count();
  await explorer.nth(Math.floor(bins / 2)).dispatchEvent('mousedown');
  await explorer.nth(bins - 1).dispatchEvent('mouseenter');
  await page.dispatchEvent('body', 'mouseup');
  await page.click('#reports th[data-key="explorerStartMs"] button');
  await page.setViewportSize({ width: 1400, height: 1500 });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: join(out, 'psp_report_fleet.png') });
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(pathToFileURL(join(work, 'compare.html')).href);
  // Tables place their rows as they come into view: each is brought there
  // once; the picture ends a little into the table of every figure tested.
  for (const id of ['appeared', 'tested']) {
    await page.locator(`#${id} table.data`).scrollIntoViewIfNeeded();
    await page.waitForFunction((s) => document.querySelector(`#${s} tbody tr`), id);
  }
  await page.evaluate(() => window.scrollTo(0, 0));
  const end = await page.evaluate(() => document.querySelector('#tested tbody tr:nth-child(8)').getBoundingClientRect().bottom);
  await page.screenshot({ path: join(out, 'psp_report_compare.png'), fullPage: true, clip: { x: 0, y: 0, width: 1400, height: Math.ceil(end) } });
  await page.setViewportSize({ width: 1400, height: 1000 });
  await page.goto(pathToFileURL(join(work, 'trend.html')).href);
  await page.screenshot({ path: join(out, 'psp_report_trend.png') });
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
