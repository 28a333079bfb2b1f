// Bundles the web app's unit tests (test/*.test.ts, or the ones named) with esbuild
// into a temporary folder and runs them with Node's test runner.
//   node scripts/run-tests.mjs [test/name.test.ts ...]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { build } from 'esbuild';

const root = new URL('..', import.meta.url).pathname;
process.chdir(root);
const named = process.argv.slice(2);
const tests = named.length > 0
  ? named
  : readdirSync('test').filter((name) => name.endsWith('.test.ts')).sort().map((name) => join('test', name));
if (tests.length === 0) {
  console.error('no tests in test/');
  process.exit(1);
}

const out = mkdtempSync(join(tmpdir(), 'kestrow-web-tests-'));
try {
  await build({
    entryPoints: tests,
    outdir: out,
    bundle: true,
    platform: 'node',
    format: 'esm',
    target: 'node18',
    outExtension: { '.js': '.mjs' },
    logLevel: 'warning',
  });
  const bundles = tests.map((test) => join(out, basename(test).replace(/\.ts$/, '.mjs')));
  const run = spawnSync(process.execPath, ['--test', ...bundles], { stdio: 'inherit' });
  process.exitCode = run.status ?? 1;
} finally {
  rmSync(out, { recursive: true, force: true });
}
