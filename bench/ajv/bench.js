// ajv on the Score corpus that jsonschema_bench writes.
//   node bench.js SCHEMA CORPUS [OURS_JSON [COMMAND...]]
// OURS_JSON is jsonschema_bench's --benchmark_out file; with it the ratio of
// our time to ajv's is printed. With COMMAND (a jsonschema_bench command line
// that writes OURS_JSON), ajv and ours take turns for a few rounds and each
// keeps its best, so that both are measured over the same stretch of time.
'use strict';
const fs = require('fs');
const {execFileSync} = require('child_process');
const Ajv2020 = require('ajv/dist/2020').default;

const [schemaPath, corpusPath, oursPath, ...oursCommand] = process.argv.slice(2);
const rounds = oursCommand.length > 0 ? 3 : 1;
const schema = JSON.parse(fs.readFileSync(schemaPath, 'utf8'));
const corpus = JSON.parse(fs.readFileSync(corpusPath, 'utf8'));

function measure(validate, docs = corpus) {
  let valid = 0;
  // Warm up the JIT, then take the best of several rounds.
  for (let i = 0; i < 5; i++) for (const doc of docs) validate(doc);
  let best = Infinity;
  for (let round = 0; round < 10; round++) {
    valid = 0;
    const start = process.hrtime.bigint();
    for (const doc of docs) if (validate(doc)) valid++;
    const ns = Number(process.hrtime.bigint() - start);
    best = Math.min(best, ns);
  }
  return {nsPerDoc: best / docs.length, valid};
}

const firstErrorValidate = new Ajv2020({strict: false}).compile(schema);
const allErrorsValidate = new Ajv2020({strict: false, allErrors: true}).compile(schema);
// The corpus alternates valid and broken documents; the broken ones alone
// show what building the errors costs.
const invalidDocs = corpus.filter((_, i) => i % 2 === 1);
const better = (a, b) => (a === undefined || b.nsPerDoc < a.nsPerDoc ? b : a);
let firstError, allErrors, allErrorsInvalid;
const oursRuns = [];
for (let round = 0; round < rounds; round++) {
  firstError = better(firstError, measure(firstErrorValidate));
  allErrors = better(allErrors, measure(allErrorsValidate));
  allErrorsInvalid = better(allErrorsInvalid, measure(allErrorsValidate, invalidDocs));
  if (oursCommand.length > 0) {
    execFileSync(oursCommand[0], oursCommand.slice(1), {stdio: ['ignore', 'ignore', 'inherit']});
  }
  // The spread of a counter over repetitions is written as a bare NaN.
  if (oursPath) oursRuns.push(...JSON.parse(fs.readFileSync(oursPath, 'utf8').replace(/\bNaN\b/g, 'null')).benchmarks);
}
console.log(`ajv ${require('ajv/package.json').version}, ${corpus.length} documents`);
console.log(`ajv first error: ${firstError.nsPerDoc.toFixed(0)} ns/doc (valid ${firstError.valid})`);
console.log(`ajv all errors:  ${allErrors.nsPerDoc.toFixed(0)} ns/doc (valid ${allErrors.valid})`);
console.log(`ajv all errors, invalid documents: ${allErrorsInvalid.nsPerDoc.toFixed(0)} ns/doc`);

if (oursPath) {
  // The best of the repetitions, as ajv's figure is the best of its rounds:
  // on a loaded machine the best is what the code costs.
  const perDoc = (name) => {
    const runs = oursRuns.filter((x) => x.name === name && x.run_type !== 'aggregate');
    return 1e9 / Math.max(...runs.map((b) => b.items_per_second));
  };
  const isValid = perDoc('BM_IsValid');
  const validate = perDoc('BM_Validate');
  console.log(`ours IsValid:    ${isValid.toFixed(0)} ns/doc, ratio to ajv first error ${(isValid / firstError.nsPerDoc).toFixed(2)}`);
  const invalid = perDoc('BM_ValidateInvalid');
  console.log(`ours Validate:   ${validate.toFixed(0)} ns/doc, ratio to ajv all errors ${(validate / allErrors.nsPerDoc).toFixed(2)}`);
  console.log(`ours Validate, invalid documents: ${invalid.toFixed(0)} ns/doc`);
  console.log(`all errors on invalid documents, ratio of ours to ajv: ${(invalid / allErrorsInvalid.nsPerDoc).toFixed(2)}`);
}
