// Lays out web/dist/ from the two modules that emcc built:
//   dist/lib/      the npm package's files: index.js, index.d.ts, and
//                  modules.js with both modules embedded (base64), so that
//                  nothing is fetched and file:// pages work;
//   dist/          the page: harness.html and its script, the package as a
//                  classic script (module scripts do not load from file://),
//                  and OpenCV.js from node_modules.
//   node build/build.mjs SIMD_WASM PORTABLE_WASM
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const dist = join(web, 'dist');
const lib = join(dist, 'lib');
const [simdPath, portablePath] = process.argv.slice(2);
if (!simdPath || !portablePath) {
  console.error('usage: node build/build.mjs SIMD_WASM PORTABLE_WASM');
  process.exit(2);
}

rmSync(dist, { recursive: true, force: true });
mkdirSync(lib, { recursive: true });

const base64 = (path) => readFileSync(path).toString('base64');
const modules = '// Made by build/build.mjs from the modules that emcc built.\n' +
  `export const simdModule = '${base64(simdPath)}';\n` +
  `export const portableModule = '${base64(portablePath)}';\n`;
writeFileSync(join(lib, 'modules.js'), modules);
copyFileSync(join(web, 'src', 'index.js'), join(lib, 'index.js'));
copyFileSync(join(web, 'src', 'index.d.ts'), join(lib, 'index.d.ts'));

// The same package as one classic script that sets self.bresenhamScaler.
const body = (modules + readFileSync(join(web, 'src', 'index.js'), 'utf8'))
  .replace(/^import .*$/mg, '')
  .replace(/^export /mg, '');
writeFileSync(join(dist, 'bresenham-scaler.js'),
              `(function () {\n'use strict';\n${body}\n` +
              'self.bresenhamScaler = { init, scale, simdLevel, version, createImage, scaleImage };\n})();\n');

for (const file of ['harness.html', 'harness.js', 'harness.css'])
  copyFileSync(join(web, 'page', file), join(dist, file));
const require = createRequire(import.meta.url);
copyFileSync(require.resolve('@techstark/opencv-js'), join(dist, 'opencv.js'));
