// Re-copies the page's seven font files and their licences from the npm packages into ui/fonts/.
// The latin-ext files keep only the European letters, their accents and the
// currency signs (LATIN_EXT below, also the unicode-range in ui/style.css):
// phonetic and rare letters fall back to the system's font, and the setup is
// 42 KB smaller. Needs Debian's python3-fonttools and python3-brotli.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '..', '..', 'ui', 'fonts');
const pkg = (name) => join(here, 'node_modules', '@fontsource', name);

const files = [
  ['inter-tight', 'inter-tight-latin-400-normal.woff2'],
  ['inter-tight', 'inter-tight-latin-500-normal.woff2'],
  ['inter-tight', 'inter-tight-latin-600-normal.woff2'],
  ['inter-tight', 'inter-tight-latin-ext-400-normal.woff2'],
  ['inter-tight', 'inter-tight-latin-ext-500-normal.woff2'],
  ['inter-tight', 'inter-tight-latin-ext-600-normal.woff2'],
  ['jetbrains-mono', 'jetbrains-mono-latin-400-normal.woff2'],
];

const LATIN_EXT = 'U+0100-024F, U+0304, U+0308, U+0329, U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113';

mkdirSync(out, { recursive: true });
for (const [name, file] of files) {
  const source = join(pkg(name), 'files', file);
  if (!file.includes('-latin-ext-')) {
    copyFileSync(source, join(out, file));
    continue;
  }
  execFileSync('/usr/bin/python3', ['-m', 'fontTools.subset', source, `--unicodes=${LATIN_EXT.replaceAll(' ', '')}`,
    '--flavor=woff2', '--layout-features=*', `--output-file=${join(out, file)}`], { stdio: 'inherit' });
}
copyFileSync(join(pkg('inter-tight'), 'LICENSE'), join(out, 'LICENSE-inter-tight.txt'));
copyFileSync(join(pkg('jetbrains-mono'), 'LICENSE'), join(out, 'LICENSE-jetbrains-mono.txt'));
console.log(`copied ${files.length} fonts to ${out}`);
