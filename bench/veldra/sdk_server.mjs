// The smallest server the SDK makes that announces the same eleven tools as
// veldra: the yardstick of the round-trip benchmark.
import { readFileSync } from 'node:fs';
import { Server } from '@modelcontextprotocol/sdk/server/index.js';
import { StdioServerTransport } from '@modelcontextprotocol/sdk/server/stdio.js';
import { ListToolsRequestSchema } from '@modelcontextprotocol/sdk/types.js';

// One line: veldra's own answer to tools/list.
const tools = JSON.parse(readFileSync(process.argv[2], 'utf8')).result.tools;
const server = new Server({ name: 'sdk-yardstick', version: '1.0.0' }, { capabilities: { tools: {} } });
server.setRequestHandler(ListToolsRequestSchema, async () => ({ tools }));
await server.connect(new StdioServerTransport());
