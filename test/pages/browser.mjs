// Renders each page through veldra (a stand-in desktop opener records the
// file URL) and loads it in headless Chromium. The pages' script libraries
// are served from the pinned npm packages of this folder, so nothing is
// fetched from the network; any other outside request fails the test.
//
// Usage: node browser.mjs VELDRA SCREENSHOT_DIR
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const [veldra, shots] = process.argv.slice(2);
if (!veldra || !shots) {
  console.error("usage: node browser.mjs VELDRA SCREENSHOT_DIR");
  process.exit(2);
}
fs.mkdirSync(shots, { recursive: true });

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log((ok ? "ok   " : "FAIL ") + what);
}

// --- rendering through veldra ---------------------------------------------

const work = fs.mkdtempSync(path.join(os.tmpdir(), "veldra-pages-"));
for (const d of ["bin", "home", "tmp"]) fs.mkdirSync(path.join(work, d));
const openedLog = path.join(work, "opened");
fs.writeFileSync(path.join(work, "bin", "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`, {
  mode: 0o755,
});

function render(tool, args) {
  const before = fs.existsSync(openedLog) ? fs.readFileSync(openedLog, "utf8").split("\n").filter(Boolean) : [];
  const out = execFileSync(veldra, ["rpc", "tools/call", "--stdin"], {
    input: JSON.stringify({ name: tool, arguments: args }),
    env: {
      ...process.env,
      PATH: path.join(work, "bin") + ":" + process.env.PATH,
      HOME: path.join(work, "home"),
      TMPDIR: path.join(work, "tmp"),
    },
    stdio: ["pipe", "pipe", "ignore"],
  }).toString();
  const answer = JSON.parse(out);
  const text = answer.result && answer.result.content && answer.result.content[0].text;
  if (text !== "browser was opened") throw new Error(tool + " answered " + out);
  const after = fs.readFileSync(openedLog, "utf8").split("\n").filter(Boolean);
  if (after.length !== before.length + 1) throw new Error(tool + " did not open one page");
  return after[after.length - 1];
}

// Strings that run script if a page ever treats them as markup.
const probes = [
  "</script><script>window.__x=1</script>",
  "<img src=x onerror=\"window.__x=1\">",
  "javascript:window.__x=1",
  "\"><svg onload=window.__x=1>",
];

// --- serving the libraries --------------------------------------------------

const pkg = JSON.parse(fs.readFileSync(path.join(here, "package.json"), "utf8"));
const logo = (fill) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="112" height="28" viewBox="0 0 112 28">` +
  `<rect width="28" height="28" rx="6" fill="#df7a2e"/>` +
  `<text x="36" y="20" font-family="sans-serif" font-size="18" font-weight="700" fill="${fill}">Veldra</text></svg>`;
const unexpected = [];
const served = new Set();

async function serve(route) {
  const url = new URL(route.request().url());
  const cors = { "Access-Control-Allow-Origin": "*" };
  if (url.host === "cdn.jsdelivr.net") {
    // /npm/NAME@VERSION/FILE, NAME possibly scoped.
    const m = url.pathname.match(/^\/npm\/((?:@[^/]+\/)?[^@/]+)@([^/]+)\/(.+)$/);
    if (m && pkg.dependencies[m[1]] === m[2]) {
      const file = path.join(here, "node_modules", m[1], m[3]);
      if (fs.existsSync(file)) {
        served.add(m[1]);
        return route.fulfill({ status: 200, contentType: "application/javascript", headers: cors, body: fs.readFileSync(file) });
      }
    }
  } else if (url.host === "fonts.googleapis.com") {
    return route.fulfill({ status: 200, contentType: "text/css", headers: cors, body: "" });
  } else if (url.host === "assets.tarvex.example" && url.pathname.startsWith("/veldra/logo-")) {
    const dark = url.pathname.includes("dark");
    return route.fulfill({ status: 200, contentType: "image/svg+xml", body: logo(dark ? "#fbf8f2" : "#1a1815") });
  }
  unexpected.push(url.href);
  return route.abort();
}

// --- the browser ------------------------------------------------------------

const executablePath = process.env.CHROMIUM || "/usr/bin/chromium";
const browser = await chromium.launch({
  executablePath,
  headless: true,
  // Playwright adds --no-sandbox unless the sandbox is asked for; the
  // sandbox cannot start as root.
  chromiumSandbox: process.getuid() !== 0,
  args: [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});

// Opens `url` with the system preference `scheme`; collects console errors.
async function open(url, scheme) {
  const context = await browser.newContext({ colorScheme: scheme, viewport: { width: 1280, height: 800 } });
  await context.route(/^https?:/, serve);
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: "load" });
  return { context, page, errors };
}

async function settle(page) {
  await page.waitForTimeout(300);
}

// The value of `f` once it equals `want`, or its last value after a while.
async function eventually(f, want) {
  let v;
  for (let i = 0; i < 40; i++) {
    v = await f();
    if (v === want) return v;
    await new Promise((r) => setTimeout(r, 50));
  }
  return v;
}

async function noInjection(page, name) {
  check((await page.evaluate(() => window.__x)) === undefined, name + ": no probe ran (window.__x is undefined)");
  check((await page.locator("img").count()) === 2, name + ": the only images are the two logos");
  check((await page.locator("svg [onload], [onerror]").count()) === 0, name + ": no element carries a probe's handler");
}

async function shoot(url, name) {
  for (const scheme of ["light", "dark"]) {
    const { context, page, errors } = await open(url, scheme);
    await settle(page);
    if (name === "graph") {
      // Let the layout come to rest, then show a selection.
      await page.waitForTimeout(1500);
      await page.locator("g.node").first().click();
      await settle(page);
    }
    check(
      (await page.evaluate(() => document.documentElement.getAttribute("data-theme"))) === scheme,
      name + " (" + scheme + "): follows the system theme"
    );
    await page.screenshot({ path: path.join(shots, name + "-" + scheme + ".png") });
    check(errors.length === 0, name + " (" + scheme + "): no console errors " + JSON.stringify(errors));
    await context.close();
  }
}

try {
  // The table: quoted commas, doubled quotes and line breaks survive; the
  // filter narrows the rows.
  const csv =
    "Service,Environment,Owner,Notes\n" +
    "checkout,production,team-a,\"handles payments, refunds\"\n" +
    "catalog,staging,team-b,\"says \"\"hello\"\"\"\n" +
    "search,production,team-c,\"two\nlines\"\n" +
    probes.map((p) => '"' + p.replace(/"/g, '""') + '"').join(",") + "\n";
  let url = render("render_csv_as_table_in_browser", { raw: csv, first_row_is_header: true });
  {
    const { context, page, errors } = await open(url, "light");
    await settle(page);
    const headers = await page.locator(".ag-header-cell-text").allTextContents();
    check(JSON.stringify(headers) === JSON.stringify(["Service", "Environment", "Owner", "Notes"]), "table: header from the first row " + JSON.stringify(headers));
    const rows = () => page.locator(".ag-center-cols-container .ag-row").count();
    check((await rows()) === 4, "table: four rows");
    const cells = await page.locator(".ag-center-cols-container .ag-cell").allTextContents();
    check(cells.includes("handles payments, refunds"), "table: a quoted comma stays in its cell");
    check(cells.includes('says "hello"'), "table: doubled quotes read as one");
    check(cells.includes(probes[0]) && cells.includes(probes[1]), "table: markup in cells shows as text");
    check(!(await page.locator("#filter-clear").isVisible()), "table: no clear button while the filter is empty");
    await page.locator("#filter").fill("production");
    const filtered = await eventually(rows, 2);
    check(filtered === 2, "table: the filter keeps the matching rows (" + filtered + ")");
    check(await page.locator("#filter-clear").isVisible(), "table: the clear button shows while filtering");
    await page.locator("#filter-clear").click();
    check((await eventually(rows, 4)) === 4 && (await page.locator("#filter").inputValue()) === "", "table: the clear button clears the filter");
    await noInjection(page, "table");
    check(errors.length === 0, "table: no console errors " + JSON.stringify(errors));
    await context.close();
  }
  url = render("render_csv_as_table_in_browser", { raw: "a,b\n1,2\n", first_row_is_header: false });
  {
    const { context, page } = await open(url, "light");
    await settle(page);
    const headers = await page.locator(".ag-header-cell-text").allTextContents();
    check(JSON.stringify(headers) === JSON.stringify(["Column 1", "Column 2"]), "table: without a header row every line is data");
    check((await page.locator(".ag-center-cols-container .ag-row").count()) === 2, "table: both lines are rows");
    await context.close();
  }
  const sample =
    "Service,Environment,Owner,Replicas,Notes\n" +
    "checkout,production,team-a,3,\"handles payments, refunds\"\n" +
    "catalog,staging,team-b,1,read only\n" +
    "search,production,team-c,2,\"indexes \"\"all\"\" items\"\n" +
    "orders,development,team-a,1,\n";
  await shoot(render("render_csv_as_table_in_browser", { raw: sample }), "table");

  // The tree: every node drawn, names as text, the node's own data in the panel.
  const root = {
    name: "acme",
    class: "org",
    data: { region: "eu-west-1", tier: probes[1] },
    children: [
      {
        name: "checkout",
        class: "app",
        children: [
          { name: "production", class: "env", children: [{ name: "payments-db", class: "resource", data: { engine: "postgres" } }] },
          { name: "staging", class: "env" },
        ],
      },
      { name: probes[0], class: probes[3], children: [{ name: probes[2], class: "other" }] },
    ],
  };
  url = render("render_data_as_tree_in_browser", { root });
  {
    const { context, page, errors } = await open(url, "light");
    await settle(page);
    const labels = await page.locator(".tree-label").allTextContents();
    check(labels.length === 7, "tree: seven nodes drawn (" + labels.length + ")");
    check(labels.includes(probes[0]) && labels.includes(probes[2]), "tree: names show as text");
    check((await page.locator("#panel-title").textContent()) === "acme", "tree: the root's details at load");
    const details = await page.locator("#panel-details").textContent();
    check(details.includes("eu-west-1") && details.includes(probes[1]), "tree: the panel shows the node's own data");
    await page.locator(".tree-label", { hasText: "staging" }).click();
    check((await page.locator("#panel-title").textContent()) === "staging", "tree: clicking a name selects it");
    check(
      (await page.locator("#panel-details").textContent()).includes("No metadata available for this node."),
      "tree: a node without data says so, and nothing is made up"
    );
    await page.locator(".tree-label", { hasText: probes[0] }).click();
    check((await page.locator("#panel-title").textContent()) === probes[0], "tree: the panel heading is text");
    // Collapsing hides the children.
    const arrow = page.locator(".tree-arrow").first();
    await arrow.click();
    check(!(await page.locator(".tree-label", { hasText: "checkout" }).isVisible()), "tree: the arrow collapses a node");
    await arrow.click();
    check(await page.locator(".tree-label", { hasText: "checkout" }).isVisible(), "tree: and expands it again");
    // The divider keeps both columns at least 100 pixels wide.
    const divider = await page.locator("#divider").boundingBox();
    await page.mouse.move(divider.x + 3, divider.y + 50);
    await page.mouse.down();
    await page.mouse.move(10, divider.y + 50, { steps: 5 });
    await page.mouse.up();
    const left = await page.locator("#tree-column").boundingBox();
    check(Math.round(left.width) === 100, "tree: the tree column stops at 100 pixels (" + left.width + ")");
    await noInjection(page, "tree");
    check(errors.length === 0, "tree: no console errors " + JSON.stringify(errors));
    await context.close();
  }
  url = render("render_data_as_tree_in_browser", {});
  {
    const { context, page, errors } = await open(url, "light");
    await settle(page);
    check((await page.locator(".tree-label").count()) === 0, "tree: without a root the page opens with no tree");
    check(errors.length === 0, "tree without root: no console errors " + JSON.stringify(errors));
    await context.close();
  }
  await shoot(render("render_data_as_tree_in_browser", { root: root.children[0] }), "tree");

  // The graph: every node drawn with its icon, links between them, the
  // selection and its panel.
  const graph = {
    nodes: [
      { id: "acme", class: "org", data: { members: 12 } },
      { id: "checkout", class: "app" },
      { id: "production", class: "env", data: { region: "eu-west-1" } },
      { id: "web", class: "workload" },
      { id: "orders-db", class: "resource" },
      { id: "development", class: "env_type" },
      { id: "something", class: "custom" },
      { id: probes[0], class: "other", data: { note: probes[1] } },
      { id: probes[2], class: probes[3] },
    ],
    links: [
      { source: "acme", target: "checkout", explanation: "owns" },
      { source: "checkout", target: "production", explanation: "deployed to" },
      { source: "production", target: "web" },
      { source: "web", target: "orders-db", explanation: "uses" },
      { source: "production", target: "development", explanation: "is of type" },
      { source: "acme", target: probes[0], explanation: probes[1] },
      { source: probes[0], target: probes[2] },
      { source: "web", target: "missing-node" },
    ],
  };
  url = render("render_network_as_graph_in_browser", graph);
  {
    const { context, page, errors } = await open(url, "light");
    await page.waitForTimeout(1000);
    check((await page.locator("g.node").count()) === 9, "graph: nine nodes drawn");
    check((await page.locator("line.link").count()) === 7, "graph: the links between drawn nodes");
    const names = await page.locator("g.node text").allTextContents();
    check(names.includes(probes[0]) && names.includes(probes[2]), "graph: ids show as text");
    check((await page.locator("g.node path.class-other").count()) === 3, "graph: unknown classes get the icon of other");
    await page.locator("g.node", { hasText: "production" }).dispatchEvent("click");
    await settle(page);
    check(await page.locator("#panel").isVisible(), "graph: clicking a node opens its panel");
    check((await page.locator("#panel-title").textContent()) === "production", "graph: the panel names the node");
    const details = await page.locator("#panel-details").textContent();
    check(details.includes("eu-west-1") && details.includes("deployed to"), "graph: the panel shows the node's data and links");
    const dimmed = await page.locator("g.node[opacity='0.2']").count();
    check(dimmed === 5, "graph: everything but the node and its neighbours is dimmed (" + dimmed + ")");
    check((await page.locator("text.link-label[visibility='visible']").count()) === 2, "graph: the node's link labels show");
    await page.locator("#toggle-unconnected").click();
    check((await page.locator("#toggle-unconnected").textContent()) === "Show All Nodes", "graph: the toggle hides unconnected nodes");
    check((await page.locator("g.node[display='none']").count()) === 5, "graph: unconnected nodes are hidden");
    await page.locator("#panel-close").click();
    check(!(await page.locator("#panel").isVisible()), "graph: the close control clears the selection");
    check((await page.locator("g.node[display='none']").count()) === 0, "graph: all nodes show again");
    await page.locator("g.node", { hasText: "acme" }).dispatchEvent("click");
    check((await page.locator("#panel-details").textContent()).includes(probes[1]), "graph: link explanations are text");
    await page.mouse.click(5, 790);
    check(!(await page.locator("#panel").isVisible()), "graph: clicking the background clears the selection");
    await page.locator("#search").fill("PROD");
    check((await page.locator("g.node[opacity='1']").count()) === 1, "graph: the search dims the other nodes");
    await noInjection(page, "graph");
    check(errors.length === 0, "graph: no console errors " + JSON.stringify(errors));
    await context.close();
  }
  await shoot(render("render_network_as_graph_in_browser", { nodes: graph.nodes.slice(0, 7), links: graph.links.slice(0, 5) }), "graph");

  // The system preference is followed while no choice is stored; a stored
  // choice wins over it.
  {
    const { context, page } = await open(url, "light");
    const current = () => page.evaluate(() => document.documentElement.getAttribute("data-theme"));
    await page.emulateMedia({ colorScheme: "dark" });
    check((await eventually(current, "dark")) === "dark", "theme: a change of the system preference is followed");
    await page.locator("[data-theme-choice='light']").click();
    await page.emulateMedia({ colorScheme: "light" });
    await page.emulateMedia({ colorScheme: "dark" });
    check((await current()) === "light", "theme: a stored choice is kept when the system preference changes");
    await page.locator("[data-theme-choice='dark']").click();
    check((await page.evaluate(() => document.documentElement.getAttribute("data-theme"))) === "dark", "theme: the selector switches");
    check((await page.evaluate(() => localStorage.getItem("theme"))) === "dark", "theme: the choice is stored");
    await context.close();
  }

  for (const name of Object.keys(pkg.dependencies)) {
    if (name !== "playwright-core") check(served.has(name), "served " + name + " from the pinned package");
  }
  check(unexpected.length === 0, "no other outside requests " + JSON.stringify(unexpected));
} catch (e) {
  failures.push(String(e && e.stack ? e.stack : e));
  console.error(e);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
if (failures.length > 0) {
  console.error(failures.length + " check(s) failed:\n" + failures.join("\n"));
  process.exit(1);
}
console.log("all checks passed; screenshots in " + shots);
