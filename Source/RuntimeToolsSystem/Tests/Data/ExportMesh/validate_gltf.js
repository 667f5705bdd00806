// Validates one glTF or GLB file with the Khronos glTF validator and prints the issue counts as
// one JSON line: {"errors":0,"warnings":0,"infos":0,"hints":0,"messages":[...]}, with the
// messages of severity error (0) and warning (1). Usage: node validate_gltf.js <node_modules> <file>
'use strict';
const fs = require('fs');
const path = require('path');

const [modules, file] = process.argv.slice(2);
if (!modules || !file) {
  console.error('usage: node validate_gltf.js <node_modules folder> <file>');
  process.exit(2);
}
const validator = require(path.join(modules, 'gltf-validator'));

validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {uri: path.basename(file), maxIssues: 100})
  .then((report) => {
    const issues = report.issues;
    const messages = issues.messages
      .filter((m) => m.severity <= 1)
      .map((m) => `${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer || ''}: ${m.message}`);
    console.log(JSON.stringify({
      errors: issues.numErrors, warnings: issues.numWarnings, infos: issues.numInfos, hints: issues.numHints,
      messages,
    }));
  })
  .catch((error) => {
    console.error(String(error));
    process.exit(1);
  });
