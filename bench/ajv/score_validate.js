// `tvxctl score validate --local` of a 1,000-container workload against ajv
// 8 with the published Score schema on the same workload, in one run.
//   node score_validate.js TVXCTL SCHEMA
// ajv reads the workload as JSON (it has no YAML reader); tvxctl reads the
// YAML form of the same document. Both are timed as whole processes (start,
// read, compile, validate), and ajv also in-process without node's start.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');

const [tvxctl, schemaPath] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'score-bench-'));
const rounds = 10;

// Every container uses most of the format, so that every part of the schema is exercised.
function workload(containers) {
  const doc = {apiVersion: 'score.dev/v1b1', metadata: {name: 'big-workload'}, containers: {}, resources: {}};
  doc.service = {ports: {www: {port: 8080, targetPort: 3000}}};
  for (let i = 0; i < containers; i++) {
    doc.containers[`c-${i}`] = {
      image: `registry.example/app-${i}:1.${i}`,
      command: ['/bin/app'],
      args: ['--port', '3000'],
      variables: {PORT: '3000', DB_HOST: '${resources.db.host}', NAME: `container ${i}`},
      files: {[`/etc/app-${i}.conf`]: {mode: '0644', content: 'listen 3000\n'}},
      volumes: {[`/data/${i}`]: {source: 'shared-volume', readOnly: true}},
      resources: {limits: {cpu: '500m', memory: '256Mi'}, requests: {cpu: '0.25', memory: '128M'}},
      livenessProbe: {httpGet: {port: 3000, path: '/healthz'}},
      readinessProbe: {exec: {command: ['/bin/ready']}},
    };
  }
  doc.resources.db = {type: 'postgres'};
  return doc;
}

// YAML of the simple shapes above: block mappings, flow lists of plain strings.
function yaml(value, indent) {
  const pad = ' '.repeat(indent);
  let out = '';
  for (const [k, v] of Object.entries(value)) {
    const key = JSON.stringify(k);
    if (Array.isArray(v)) out += `${pad}${key}: [${v.map((x) => JSON.stringify(x)).join(', ')}]\n`;
    else if (v !== null && typeof v === 'object') out += `${pad}${key}:\n${yaml(v, indent + 2)}`;
    else out += `${pad}${key}: ${JSON.stringify(v)}\n`;
  }
  return out;
}

function wall(cmd, args) {
  let best = Infinity;
  let last;
  for (let i = 0; i < rounds; i++) {
    const start = process.hrtime.bigint();
    last = spawnSync(cmd, args, {cwd: work, env: {PATH: process.env.PATH, HOME: work}, encoding: 'utf8'});
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return {ms: best, result: last};
}

const doc = workload(1000);
fs.writeFileSync(path.join(work, 'score.yaml'), yaml(doc, 0));
fs.writeFileSync(path.join(work, 'score.json'), JSON.stringify(doc));
const ajvScript = path.join(work, 'ajv_validate.js');
fs.writeFileSync(ajvScript, `
const fs = require('fs');
const Ajv2020 = require(${JSON.stringify(require.resolve('ajv/dist/2020'))}).default;
const schema = JSON.parse(fs.readFileSync(${JSON.stringify(schemaPath)}, 'utf8'));
const doc = JSON.parse(fs.readFileSync('score.json', 'utf8'));
const validate = new Ajv2020({strict: false, allErrors: true}).compile(schema);
if (!validate(doc)) { console.log(JSON.stringify(validate.errors)); process.exit(2); }
console.log('valid');
`);

const ours = wall(tvxctl, ['score', 'validate', '--local', 'score.yaml']);
if (ours.result.status !== 0) throw new Error(`tvxctl failed: ${ours.result.stdout}${ours.result.stderr}`);
const ajvProcess = wall(process.execPath, [ajvScript]);
if (ajvProcess.result.status !== 0) throw new Error(`ajv failed: ${ajvProcess.result.stdout}${ajvProcess.result.stderr}`);

// ajv in this process: read, parse, compile and validate, without node's start-up.
const Ajv2020 = require('ajv/dist/2020').default;
let inProcess = Infinity;
for (let i = 0; i < rounds; i++) {
  const start = process.hrtime.bigint();
  const schema = JSON.parse(fs.readFileSync(schemaPath, 'utf8'));
  const d = JSON.parse(fs.readFileSync(path.join(work, 'score.json'), 'utf8'));
  const validate = new Ajv2020({strict: false, allErrors: true}).compile(schema);
  if (!validate(d)) throw new Error('ajv found the workload invalid');
  inProcess = Math.min(inProcess, Number(process.hrtime.bigint() - start) / 1e6);
}
fs.rmSync(work, {recursive: true, force: true});

const kb = (Buffer.byteLength(yaml(doc, 0)) / 1024).toFixed(0);
console.log(`1,000 containers (${kb} KiB of YAML), best of ${rounds}, ajv ${require('ajv/package.json').version}`);
console.log(`tvxctl score validate --local: ${ours.ms.toFixed(1)} ms`);
console.log(`ajv as a node process:         ${ajvProcess.ms.toFixed(1)} ms, ratio ${(ours.ms / ajvProcess.ms).toFixed(2)}`);
console.log(`ajv inside node (no start-up): ${inProcess.toFixed(1)} ms, ratio ${(ours.ms / inProcess).toFixed(2)}`);
