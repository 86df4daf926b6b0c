// Headless Chromium for the page tests and the README's pictures: Debian's
// chromium found on PATH, driven by playwright-core, with a fresh profile and
// nothing that reaches out to the network on its own.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { fileURLToPath } from 'node:url';

let playwright;
try {
  playwright = await import('playwright-core');
} catch {
  throw new Error(`playwright-core is missing: run "npm ci" in ${fileURLToPath(new URL('.', import.meta.url))} (scripts/test does)`);
}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(delimiter))
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch {}
    }
  throw new Error('chromium is not on PATH (scripts/test installs it)');
}

// { context, close() }; pages come from context.newPage().
export async function launchChromium({ width = 1400, height = 1000 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'psp-chromium-'));
  const asRoot = process.getuid && process.getuid() === 0;
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !asRoot,  // the sandbox cannot run as root: only then --no-sandbox
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    viewport: { width, height },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
