// Opening times of pages in headless Chromium: for each page given, its size
// and the median over five openings of the time from the request until its
// load event (the page's own script has drawn it by then).
//   node tests/tools/browser/time_pages.mjs PAGE.html...
import { statSync } from 'node:fs';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './browser.mjs';

const browser = await launchChromium();
try {
  for (const file of process.argv.slice(2)) {
    const times = [];
    for (let i = 0; i < 5; ++i) {
      const page = await browser.context.newPage();
      await page.goto(pathToFileURL(resolve(file)).href, { waitUntil: 'load', timeout: 120000 });
      times.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd));
      await page.close();
    }
    times.sort((a, b) => a - b);
    const mib = (statSync(file).size / 1048576).toFixed(2);
    console.log(`${file}: ${mib} MiB, opens in ${Math.round(times[2])} ms (median of 5; ${times.map(Math.round).join(', ')})`);
  }
} finally {
  await browser.close();
}
