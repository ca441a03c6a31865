#!/usr/bin/env python3
"""tools/list round trips with a raw client: one request line written, one
answer line read, against `veldra mcp` and against the SDK's own server
announcing the same tools. Without the SDK client in the loop, the figures
are the servers' own cost. The two alternate in batches, so that a busy
machine slows both alike. Beside the times it counts the servers' context
switches (all their threads, from /proc) per round trip; the last line is the
ratio veldra/sdk.

  bench/veldra/raw.py [PATH_TO_VELDRA] [ROUNDS]
"""
import json
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
veldra = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "../../build/release/cmd/veldra/veldra")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
tools_file = os.path.join(here, "../../cmd/veldra/testdata/tools_list.jsonl")
batch, warmup = 200, 200


class Server:
    def __init__(self, label, argv):
        self.label, self.seconds, self.done, self.next_id, self.switches = label, 0.0, 0, 1, 0
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.out = self.proc.stdout
        self.call("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                 "clientInfo": {"name": "raw-bench", "version": "1"}})
        self.send(b'{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
        for _ in range(warmup):
            self.call("tools/list", {})

    def send(self, line):
        self.proc.stdin.write(line)
        self.proc.stdin.flush()

    def call(self, method, params):
        self.send(json.dumps({"jsonrpc": "2.0", "id": self.next_id, "method": method,
                              "params": params}).encode() + b"\n")
        self.next_id += 1
        return self.out.readline()

    def context_switches(self):
        total = 0
        for task in os.listdir(f"/proc/{self.proc.pid}/task"):
            try:
                with open(f"/proc/{self.proc.pid}/task/{task}/status") as f:
                    for row in f:
                        if "ctxt_switches:" in row:  # voluntary and not
                            total += int(row.split(":", 1)[1])
            except FileNotFoundError:  # a thread that has ended meanwhile
                pass
        return total

    def run(self, n):
        line = b'{"jsonrpc":"2.0","id":7,"method":"tools/list","params":{}}\n'
        switches = self.context_switches()
        start = time.perf_counter()
        for _ in range(n):
            self.proc.stdin.write(line)
            self.proc.stdin.flush()
            answer = self.out.readline()
            if b'"tools"' not in answer:
                raise SystemExit(f"{self.label}: unexpected answer {answer[:200]!r}")
        self.seconds += time.perf_counter() - start
        self.switches += self.context_switches() - switches
        self.done += n

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


if not os.path.isdir(os.path.join(here, "node_modules/@modelcontextprotocol/sdk")):
    subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=here, check=True)
servers = [Server("veldra", [veldra, "mcp"]),
           Server("sdk server", ["node", os.path.join(here, "sdk_server.mjs"), tools_file])]
b = 0
while servers[0].done < rounds:
    n = min(batch, rounds - servers[0].done)
    for s in (servers if b % 2 == 0 else servers[::-1]):
        s.run(n)
    b += 1
for s in servers:
    s.close()
    print(f"{s.label:<12} {s.done} round trips in {s.seconds * 1e3:.1f} ms ({s.seconds * 1e6 / s.done:.1f} µs each,"
          f" {s.switches / s.done:.2f} context switches each)")
print(f"ratio veldra/sdk: {servers[0].seconds / servers[1].seconds:.3f}")
