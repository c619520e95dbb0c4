// Re-copies the page's seven font files and their licences from the npm packages into ui/fonts/.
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

mkdirSync(out, { recursive: true });
for (const [name, file] of files) copyFileSync(join(pkg(name), 'files', file), join(out, file));
copyFileSync(join(pkg('inter-tight'), 'LICENSE'), join(out, 'LICENSE-inter-tight.txt'));
copyFileSync(join(pkg('jetbrains-mono'), 'LICENSE'), join(out, 'LICENSE-jetbrains-mono.txt'));
console.log(`copied ${files.length} fonts to ${out}`);
