// Runs xatlas (npm xatlas-web) on one mesh for the auto-UV benchmark and prints one line of JSON:
// {"seconds": ..., "efficiency": ..., "flipped": ..., "triangles": ...}. The mesh file holds a uint32
// vertex count, a uint32 triangle count, float32 positions and uint32 indices (little-endian).
// Efficiency is the UV area over the square of the atlas's longer side, as our benchmark reports it.
// Usage: node xatlas_uv.mjs <xatlas-web dist folder> <mesh file>
import { createRequire } from 'module';
import fs from 'fs';

const [, , distDir, meshPath] = process.argv;
const require = createRequire(import.meta.url);
// The package is built for browsers and workers only: present it a worker's globals and hand it
// the wasm binary directly.
globalThis.importScripts = () => {};
globalThis.self = { location: { href: 'file:///' } };
const factory = require(distDir + '/xatlas-web.js');
const M = await new Promise((resolve) => {
  const m = factory({ wasmBinary: fs.readFileSync(distDir + '/xatlas-web.wasm'), print: () => {}, printErr: () => {},
                      onRuntimeInitialized() { resolve(m); } });
});

const file = fs.readFileSync(meshPath);
const header = new Uint32Array(file.buffer, file.byteOffset, 2);
const [numVertices, numTriangles] = [header[0], header[1]];
const positions = new Float32Array(file.buffer.slice(file.byteOffset + 8, file.byteOffset + 8 + numVertices * 12));
const indices = new Uint32Array(file.buffer.slice(file.byteOffset + 8 + numVertices * 12, file.byteOffset + 8 + numVertices * 12 + numTriangles * 12));

M.createAtlas();
const info = M.createMesh(numVertices, numTriangles * 3, false, false);
M.HEAPF32.set(positions, info.positionOffset / 4);
M.HEAPU32.set(indices, info.indexOffset / 4);
M.addMesh();
const start = process.hrtime.bigint();
M.generateAtlas();
const seconds = Number(process.hrtime.bigint() - start) / 1e9;

const out = M.getMeshData(info.meshId);
const uv = M.HEAPF32.subarray(out.uvOffset / 4, out.uvOffset / 4 + out.newVertexCount * 2);
const idx = M.HEAPU32.subarray(out.indexOffset / 4, out.indexOffset / 4 + out.newIndexCount);
let maxU = 0, maxV = 0;
for (let i = 0; i < out.newVertexCount; ++i) { maxU = Math.max(maxU, uv[2 * i]); maxV = Math.max(maxV, uv[2 * i + 1]); }
const side = Math.max(maxU, maxV);
let area = 0, positive = 0, negative = 0;
for (let t = 0; t < out.newIndexCount; t += 3) {
  const a = idx[t], b = idx[t + 1], c = idx[t + 2];
  const o = (uv[2 * b] - uv[2 * a]) * (uv[2 * c + 1] - uv[2 * a + 1]) - (uv[2 * c] - uv[2 * a]) * (uv[2 * b + 1] - uv[2 * a + 1]);
  area += Math.abs(o) * 0.5;
  if (o > 0) ++positive; else if (o < 0) ++negative;
}
// xatlas keeps one winding for the whole atlas; the other winding counts as flipped.
const flipped = Math.min(positive, negative);
console.log(JSON.stringify({ seconds, efficiency: side > 0 ? area / (side * side) : 0, flipped, triangles: out.newIndexCount / 3,
                             maxU, maxV }));
M.destroyAtlas();
