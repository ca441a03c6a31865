// 1,000 sequential tools/list round trips through the official MCP client,
// against `veldra mcp` and against the SDK's own server announcing the same
// tools; prints both and their ratio.
import { performance } from 'node:perf_hooks';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const here = dirname(fileURLToPath(import.meta.url));
const veldra = process.argv[2];
const rounds = Number(process.argv[3] ?? 1000);
const warmup = 100;
const toolsFile = resolve(here, '../../cmd/veldra/testdata/tools_list.jsonl');

async function measure(label, command, args) {
  const transport = new StdioClientTransport({ command, args, stderr: 'ignore' });
  const client = new Client({ name: 'veldra-bench', version: '1.0.0' });
  await client.connect(transport);
  for (let i = 0; i < warmup; i++) await client.listTools();
  const start = performance.now();
  for (let i = 0; i < rounds; i++) {
    const { tools } = await client.listTools();
    if (tools.length !== 11) throw new Error(`${label}: ${tools.length} tools`);
  }
  const ms = performance.now() - start;
  await client.close();
  console.log(`${label.padEnd(12)} ${rounds} round trips in ${ms.toFixed(1)} ms (${((ms * 1000) / rounds).toFixed(1)} µs each)`);
  return ms;
}

const veldraMs = await measure('veldra', veldra, ['mcp']);
const sdkMs = await measure('sdk server', process.execPath, [resolve(here, 'sdk_server.mjs'), toolsFile]);
console.log(`ratio veldra/sdk: ${(veldraMs / sdkMs).toFixed(3)}`);
