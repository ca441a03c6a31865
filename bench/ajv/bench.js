// ajv on the Score corpus that jsonschema_bench writes.
//   node bench.js SCHEMA CORPUS [OURS_JSON [COMMAND...]]
// OURS_JSON is jsonschema_bench's --benchmark_out file; with it the ratio of
// our time to ajv's is printed. With COMMAND (a jsonschema_bench command line
// that writes OURS_JSON), ajv and ours take turns for ROUNDS rounds (default
// 9). Each round measures both over the same stretch of time and gives a
// ratio; the ratios printed are the medians over the rounds, so that a busy
// moment moves one round, not the figure.
'use strict';
const fs = require('fs');
const {execFileSync} = require('child_process');
const Ajv2020 = require('ajv/dist/2020').default;

const [schemaPath, corpusPath, oursPath, ...oursCommand] = process.argv.slice(2);
const rounds = oursCommand.length > 0 ? Math.max(1, Number(process.env.ROUNDS || 9)) : 1;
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
const median = (xs) => {
  const v = [...xs].sort((a, b) => a - b);
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
};
// Ours: the best of a round's repetitions, as ajv's figure is the best of its
// passes; on a loaded machine the best is what the code costs.
const oursPerDoc = (runs, name) => {
  const mine = runs.filter((x) => x.name === name && x.run_type !== 'aggregate');
  return 1e9 / Math.max(...mine.map((b) => b.items_per_second));
};
let firstError, allErrors, allErrorsInvalid;
const perRound = [];
for (let round = 0; round < rounds; round++) {
  const ajvRound = {
    firstError: measure(firstErrorValidate),
    allErrors: measure(allErrorsValidate),
    allErrorsInvalid: measure(allErrorsValidate, invalidDocs),
  };
  firstError = better(firstError, ajvRound.firstError);
  allErrors = better(allErrors, ajvRound.allErrors);
  allErrorsInvalid = better(allErrorsInvalid, ajvRound.allErrorsInvalid);
  if (oursCommand.length > 0) {
    execFileSync(oursCommand[0], oursCommand.slice(1), {stdio: ['ignore', 'ignore', 'inherit']});
  }
  if (!oursPath) continue;
  // The spread of a counter over repetitions is written as a bare NaN.
  const runs = JSON.parse(fs.readFileSync(oursPath, 'utf8').replace(/\bNaN\b/g, 'null')).benchmarks;
  const ours = {
    isValid: oursPerDoc(runs, 'BM_IsValid'),
    validate: oursPerDoc(runs, 'BM_Validate'),
    invalid: oursPerDoc(runs, 'BM_ValidateInvalid'),
  };
  perRound.push({
    ours,
    isValid: ours.isValid / ajvRound.firstError.nsPerDoc,
    validate: ours.validate / ajvRound.allErrors.nsPerDoc,
    invalid: ours.invalid / ajvRound.allErrorsInvalid.nsPerDoc,
  });
}
console.log(`ajv ${require('ajv/package.json').version}, ${corpus.length} documents`);
console.log(`ajv first error: ${firstError.nsPerDoc.toFixed(0)} ns/doc (valid ${firstError.valid})`);
console.log(`ajv all errors:  ${allErrors.nsPerDoc.toFixed(0)} ns/doc (valid ${allErrors.valid})`);
console.log(`ajv all errors, invalid documents: ${allErrorsInvalid.nsPerDoc.toFixed(0)} ns/doc`);

if (oursPath) {
  const best = (key) => Math.min(...perRound.map((r) => r.ours[key]));
  const ratios = (key) => perRound.map((r) => r[key]);
  const spread = (key) =>
    `median of ${perRound.length} rounds ${median(ratios(key)).toFixed(2)}, ` +
    `range ${Math.min(...ratios(key)).toFixed(2)}-${Math.max(...ratios(key)).toFixed(2)}`;
  console.log(`ours IsValid:    ${best('isValid').toFixed(0)} ns/doc; ratio to ajv first error: ${spread('isValid')}`);
  console.log(`ours Validate:   ${best('validate').toFixed(0)} ns/doc; ratio to ajv all errors: ${spread('validate')}`);
  console.log(`ours Validate, invalid documents: ${best('invalid').toFixed(0)} ns/doc; ${spread('invalid')}`);
  console.log(`all errors on invalid documents, ratio of ours to ajv: ${median(ratios('invalid')).toFixed(2)}`);
}
