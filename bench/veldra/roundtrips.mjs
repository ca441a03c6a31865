// 1,000 sequential tools/list round trips through the official MCP client,
// against `veldra mcp` and against the SDK's own server announcing the same
// tools. The two alternate in batches, so that a busy machine slows both
// alike; prints both totals and their ratio.
import { performance } from 'node:perf_hooks';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const here = dirname(fileURLToPath(import.meta.url));
const veldra = process.argv[2];
const rounds = Number(process.argv[3] ?? 1000);
const batch = 100;
const warmup = 100;
const toolsFile = resolve(here, '../../cmd/veldra/testdata/tools_list.jsonl');

async function connect(label, command, args) {
  const transport = new StdioClientTransport({ command, args, stderr: 'ignore' });
  const client = new Client({ name: 'veldra-bench', version: '1.0.0' });
  await client.connect(transport);
  for (let i = 0; i < warmup; i++) await client.listTools();
  return { label, client, ms: 0, done: 0 };
}

async function runBatch(server, n) {
  const start = performance.now();
  for (let i = 0; i < n; i++) {
    const { tools } = await server.client.listTools();
    if (tools.length !== 11) throw new Error(`${server.label}: ${tools.length} tools`);
  }
  server.ms += performance.now() - start;
  server.done += n;
}

const servers = [
  await connect('veldra', veldra, ['mcp']),
  await connect('sdk server', process.execPath, [resolve(here, 'sdk_server.mjs'), toolsFile]),
];
for (let b = 0; servers[0].done < rounds; b++) {
  const n = Math.min(batch, rounds - servers[0].done);
  const order = b % 2 === 0 ? servers : [...servers].reverse();
  for (const s of order) await runBatch(s, n);
}
for (const s of servers) {
  await s.client.close();
  console.log(`${s.label.padEnd(12)} ${s.done} round trips in ${s.ms.toFixed(1)} ms (${((s.ms * 1000) / s.done).toFixed(1)} µs each)`);
}
console.log(`ratio veldra/sdk: ${(servers[0].ms / servers[1].ms).toFixed(3)}`);
