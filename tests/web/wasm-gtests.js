#!/usr/bin/env node
// Runs the game core's unit tests built for WebAssembly (frontends/web/
// wasm_tests.cmake) under node, each test in a process of its own (so that
// process-wide values start at their start values, as with
// gtest_discover_tests natively), several at once. Closes with
// "N passed, N failed"; exit status 1 when any failed.
//   wasm-gtests.js [--skip=SUITE.NAME,...] PROGRAM.js...
// (--skip: tests that stand in for the machine in a way node cannot: a full
// disk through a file-size limit, threads started by the test itself.)
'use strict';
const { execFile } = require('node:child_process');
const os = require('node:os');

const run = (program, args) => new Promise((resolve) => {
  execFile(process.execPath, ['--no-experimental-fetch', program, ...args],
           { timeout: 300000, maxBuffer: 64 << 20 }, (error, stdout, stderr) =>
    resolve({ ok: !error, out: stdout + stderr }));
});

function listed(text) {
  const names = [];
  let suite = '';
  for (const line of text.split('\n')) {
    if (!line.trim() || line.startsWith('Running main()')) continue;
    if (!line.startsWith(' ')) suite = line.trim().split(/\s+/)[0];
    else names.push(suite + line.trim().split(/\s+/)[0]);
  }
  return names;
}

(async () => {
  const args = process.argv.slice(2);
  const skipped = new Set(args.filter((a) => a.startsWith('--skip=')).flatMap((a) => a.slice(7).split(',')));
  const programs = args.filter((a) => !a.startsWith('--skip='));
  if (programs.length === 0) { console.log('error: no test programs (run scripts/build-web first)'); process.exit(1); }
  const jobs = [];
  for (const program of programs) {
    const list = await run(program, ['--gtest_list_tests']);
    if (!list.ok) { console.log(`error: ${program} cannot list its tests:\n${list.out}`); process.exit(1); }
    for (const name of listed(list.out)) if (!skipped.has(name)) jobs.push({ program, name });
  }
  let passed = 0, next = 0;
  const failed = [];
  const worker = async () => {
    while (next < jobs.length) {
      const job = jobs[next++];
      const result = await run(job.program, ['--gtest_filter=' + job.name]);
      if (result.ok && /\[  PASSED  \] 1 test/.test(result.out)) ++passed;
      else failed.push({ ...job, out: result.out });
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(8, os.cpus().length)) }, worker));
  for (const f of failed) console.log(`FAILED ${f.name} (${f.program}):\n${f.out}`);
  console.log(`${passed} passed, ${failed.length} failed` + (skipped.size ? `, ${skipped.size} skipped` : ''));
  process.exit(failed.length ? 1 : 0);
})();
