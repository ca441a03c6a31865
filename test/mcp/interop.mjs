// Drives `veldra mcp` with the official MCP client, the way an assistant
// does: connect, list the tools, call some, close; veldra must then have
// ended by itself with exit code 0.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const veldra = process.argv[2];
assert.ok(veldra, 'usage: node interop.mjs PATH_TO_VELDRA');

const expectedTools = [
  'query_tarvex_documentation',
  'list-veldra-paths',
  'call-veldra-path',
  'list_tarvex_orgs_and_session',
  'list_apps_and_envs_for_tarvex_organization',
  'get_tarvex_deployment_sets',
  'get_tarvex_workload_profile_schema',
  'render_csv_as_table_in_browser',
  'render_network_as_graph_in_browser',
  'render_data_as_tree_in_browser',
  'list_organization_metadata_keys',
];

// A stand-in for the service, on 127.0.0.1: it knows the current user and
// nothing else.
const seen = [];
const service = http.createServer((req, res) => {
  seen.push({ method: req.method, url: req.url, authorization: req.headers.authorization });
  if (req.method === 'GET' && req.url === '/current-user') {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ id: 'u', roles: { '/orgs/my-org': 'administrators' } }));
    return;
  }
  res.writeHead(404, { 'Content-Type': 'application/json' });
  res.end('{"message":"not here"}');
});
await new Promise((resolve) => service.listen(0, '127.0.0.1', resolve));
const home = mkdtempSync(join(tmpdir(), 'veldra-interop-'));

const transport = new StdioClientTransport({
  command: veldra,
  args: ['mcp'],
  stderr: 'pipe',
  env: {
    HOME: home,
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    TARVEX_TOKEN: 'interop-token',
    TARVEX_API_PREFIX: `http://127.0.0.1:${service.address().port}`,
  },
});
let stderr = '';
transport.stderr.on('data', (chunk) => { stderr += chunk; });
const client = new Client({ name: 'veldra-interop', version: '1.0.0' });

try {
  await client.connect(transport);
  // The transport forgets its process on close; keep it to read the exit.
  const child = transport._process;
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  assert.equal(client.getServerVersion().name, 'veldra-cli');
  assert.ok(client.getInstructions().startsWith('The veldra MCP tools are used'));

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), expectedTools);
  for (const t of tools) assert.equal(t.inputSchema.type, 'object', t.name);

  const keys = await client.callTool({ name: 'list_organization_metadata_keys', arguments: { org_id: 'my-org' } });
  assert.notEqual(keys.isError, true);
  assert.equal(keys.content.length, 1);
  assert.equal(keys.content[0].type, 'text');
  const prefix = 'The following workload and resource metadata keys are known for this org in JSON format: ';
  assert.ok(keys.content[0].text.startsWith(prefix), keys.content[0].text);
  const listed = JSON.parse(keys.content[0].text.slice(prefix.length));
  assert.deepEqual(listed.map((k) => k.key),
    ['Service-Owner', 'Github-Repo-Url', 'Git-Tag', 'Grafana-Dashboard-Url', 'Aws-Arn']);

  // A tool that reaches the service.
  const session = await client.callTool({ name: 'list_tarvex_orgs_and_session', arguments: {} });
  assert.notEqual(session.isError, true, JSON.stringify(session));
  assert.equal(session.content.length, 1);
  assert.ok(session.content[0].text.startsWith(
    'The user is currently logged in. The following JSON is map from Tarvex Organization to Role:\n' +
    '{"my-org":"administrators"}\n'), session.content[0].text);
  assert.deepEqual(seen, [{ method: 'GET', url: '/current-user', authorization: 'Bearer interop-token' }]);

  // A tool that fails answers a result flagged as an error.
  const failed = await client.callTool({ name: 'query_tarvex_documentation', arguments: { query: 'q' } });
  assert.equal(failed.isError, true);
  assert.match(failed.content[0].text, /^The API request returned a 404 \(Not Found\) error/);

  await assert.rejects(client.callTool({ name: 'no_such_tool', arguments: {} }),
    (err) => err.code === -32600 && /tool not found/.test(err.message));

  await client.ping();

  await client.close();
  const { code, signal } = await exited;
  assert.equal(signal, null, `veldra was stopped by ${signal}`);
  assert.equal(code, 0, `veldra exited with ${code}`);
  console.log('interop: ok');
} catch (err) {
  console.error(err);
  if (stderr) console.error(`veldra's standard error:\n${stderr}`);
  process.exitCode = 1;
} finally {
  service.close();
  rmSync(home, { recursive: true, force: true });
}
