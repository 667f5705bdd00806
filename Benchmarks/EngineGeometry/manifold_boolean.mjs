// Runs one boolean of two meshes with the manifold-3d package, for the boolean benchmark's anchor.
//
// Usage: node manifold_boolean.mjs <manifold-3d folder> <first.bin> <second.bin> <union|difference|intersection> <repeats>
// A mesh file is: uint32 vertex count, uint32 triangle count, float64 positions (x, y, z each),
// uint32 corners (three per triangle, counter-clockwise seen from outside), little-endian.
// Prints one JSON line: the best time of the repeats (construction of both solids, the boolean and
// the extraction of the result mesh), the result's volume and its triangle count.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [moduleDir, firstPath, secondPath, operation, repeatsText] = process.argv.slice(2);
const { default: Module } = await import(pathToFileURL(join(moduleDir, 'manifold.js')).href);
const wasm = await Module();
wasm.setup();
const { Manifold, Mesh } = wasm;

function readMesh(path) {
  const bytes = readFileSync(path);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const vertexCount = view.getUint32(0, true);
  const triangleCount = view.getUint32(4, true);
  const positions = new Float32Array(vertexCount * 3);
  let offset = 8;
  for (let i = 0; i < vertexCount * 3; ++i, offset += 8) positions[i] = view.getFloat64(offset, true);
  const corners = new Uint32Array(triangleCount * 3);
  for (let i = 0; i < triangleCount * 3; ++i, offset += 4) corners[i] = view.getUint32(offset, true);
  return new Mesh({ numProp: 3, vertProperties: positions, triVerts: corners });
}

const first = readMesh(firstPath);
const second = readMesh(secondPath);
const repeats = Math.max(1, Number(repeatsText) || 1);
let best = Infinity;
let volume = 0;
let triangles = 0;
for (let r = 0; r < repeats; ++r) {
  const start = process.hrtime.bigint();
  const a = new Manifold(first);
  const b = new Manifold(second);
  const result = operation === 'union' ? a.add(b) : operation === 'difference' ? a.subtract(b) : a.intersect(b);
  const mesh = result.getMesh();
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  best = Math.min(best, seconds);
  volume = result.volume();
  triangles = mesh.triVerts.length / 3;
  a.delete();
  b.delete();
  result.delete();
}
console.log(JSON.stringify({ seconds: best, volume, triangles }));
