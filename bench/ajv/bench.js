// ajv on the Score corpus that jsonschema_bench writes.
//   node bench.js SCHEMA CORPUS [OURS_JSON]
// OURS_JSON is jsonschema_bench's --benchmark_out file; with it the ratio of
// our time to ajv's is printed.
'use strict';
const fs = require('fs');
const Ajv2020 = require('ajv/dist/2020').default;

const [schemaPath, corpusPath, oursPath] = process.argv.slice(2);
const schema = JSON.parse(fs.readFileSync(schemaPath, 'utf8'));
const corpus = JSON.parse(fs.readFileSync(corpusPath, 'utf8'));

function measure(validate) {
  let valid = 0;
  // Warm up the JIT, then take the best of several rounds.
  for (let i = 0; i < 5; i++) for (const doc of corpus) validate(doc);
  let best = Infinity;
  for (let round = 0; round < 10; round++) {
    valid = 0;
    const start = process.hrtime.bigint();
    for (const doc of corpus) if (validate(doc)) valid++;
    const ns = Number(process.hrtime.bigint() - start);
    best = Math.min(best, ns);
  }
  return {nsPerDoc: best / corpus.length, valid};
}

const firstError = measure(new Ajv2020({strict: false}).compile(schema));
const allErrors = measure(new Ajv2020({strict: false, allErrors: true}).compile(schema));
console.log(`ajv ${require('ajv/package.json').version}, ${corpus.length} documents`);
console.log(`ajv first error: ${firstError.nsPerDoc.toFixed(0)} ns/doc (valid ${firstError.valid})`);
console.log(`ajv all errors:  ${allErrors.nsPerDoc.toFixed(0)} ns/doc (valid ${allErrors.valid})`);

if (oursPath) {
  const ours = JSON.parse(fs.readFileSync(oursPath, 'utf8'));
  const perDoc = (name) => {
    const b = ours.benchmarks.find((x) => x.name === name);
    return 1e9 / b.items_per_second;
  };
  const isValid = perDoc('BM_IsValid');
  const validate = perDoc('BM_Validate');
  console.log(`ours IsValid:    ${isValid.toFixed(0)} ns/doc, ratio to ajv first error ${(isValid / firstError.nsPerDoc).toFixed(2)}`);
  console.log(`ours Validate:   ${validate.toFixed(0)} ns/doc, ratio to ajv all errors ${(validate / allErrors.nsPerDoc).toFixed(2)}`);
}
