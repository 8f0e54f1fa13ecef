// The command-line tools timed for the benchmarks' ratios: a run as a whole
// process on one processor, as the tools count their threads from the
// affinity mask.

import { spawnSync } from 'node:child_process';

// The median time in seconds of `runs` runs of `program` with `args` in
// `folder`, `after` called after each (to remove what the run wrote).
export function oneProcessorSeconds(program, args, folder, runs, after) {
  const times = [];
  for (let run = 0; run < runs; run++) {
    const started = performance.now();
    const ran = spawnSync('taskset', ['-c', '0', program, ...args], { cwd: folder });
    times.push((performance.now() - started) / 1000);
    if (ran.status !== 0) throw new Error(`${program}: ${ran.stdout}`);
    after();
  }
  return times.sort((a, b) => a - b)[runs >> 1];
}
