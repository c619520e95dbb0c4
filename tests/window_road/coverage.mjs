// The window host's line coverage from a coverage build's counts: every line of the window host
// and its WebView2 layer that ran, per file, the lines that did not, and last the total.
//   node coverage.mjs <build dir>
import { execFileSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { basename, join, relative, resolve } from 'node:path';
import { repo } from '../page/harness.mjs';

// The window host and its WebView2 layer, wherever the source tree keeps them.
const HOST_FILES = new Set([
  'window_host.cpp', 'page_window.cpp', 'page_window.h', 'borderless_window.cpp', 'page_server.cpp',
  'loader.cpp', 'handler.h',
]);
const isHostFile = (path) => {
  const inRepo = relative(repo, path);
  return inRepo.startsWith('src/main/') && (HOST_FILES.has(basename(inRepo)) || inRepo.startsWith('src/main/window/'));
};

if (!process.argv[2]) throw new Error('usage: coverage.mjs <build dir>');
const build = resolve(process.argv[2]);

function countFiles(dir, found = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) countFiles(path, found);
    else if (name.endsWith('.gcda')) found.push(path);
  }
  return found;
}

const counts = countFiles(join(build, 'src', 'main'));
if (counts.length === 0) throw new Error(`no line counts under ${build}/src/main: did the tests run the coverage build?`);

// One JSON document per counts file; a header's line counts once, executed if any unit ran it.
const output = execFileSync('x86_64-w64-mingw32-gcov-posix', ['--json-format', '--stdout', ...counts], {
  cwd: build, maxBuffer: 256 * 1024 * 1024, encoding: 'utf8',
});
const files = new Map();
for (const document of output.split('\n').filter(Boolean)) {
  for (const file of JSON.parse(document).files) {
    const path = file.file.startsWith('/') ? file.file : join(build, file.file);
    if (!isHostFile(path)) continue;
    const lines = files.get(path) ?? new Map();
    for (const line of file.lines) lines.set(line.line_number, (lines.get(line.line_number) ?? 0) + line.count);
    files.set(path, lines);
  }
}

let executed = 0;
let total = 0;
for (const [path, lines] of [...files].sort()) {
  const missed = [...lines].filter(([, count]) => count === 0).map(([number]) => number).sort((a, b) => a - b);
  executed += lines.size - missed.length;
  total += lines.size;
  console.log(`${relative(repo, path)}: ${lines.size - missed.length} of ${lines.size}${missed.length ? `; not run: ${missed.join(', ')}` : ''}`);
}
console.log(`window host lines executed: ${executed} of ${total}`);
