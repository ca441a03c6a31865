/*
 * Turns tool arguments into an HTML page, writes it to a temporary file and has the desktop open
 * it. Each render tool parses its page template when it is created and keeps it; a call then makes
 * the data, fills the page, writes the file and runs the opener. The template choice and the
 * opener are process-wide state behind one mutex. The templates must therefore be chosen before
 * the tools are created, since a later choice does not reach a page already parsed.
 */
#include "internal/mcp/tools/pages.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/csv/csv.hpp"
#include "base/tmpl/html.hpp"
#include "internal/logging/line_writer.hpp"
#include "internal/logging/log.hpp"
#include "internal/mcp/tools/args.hpp"
#include "internal/mcp/tools/pagefuncs.hpp"
#include "internal/mcp/tools/schema.hpp"
#include "internal/mcp/tools/tools.hpp"

extern char** environ;

namespace veldra::tools {

namespace {

using schema::Object;
using schema::Prop;

// A local static is built on first use, and safely so across threads, so this state can be used
// even during static initialization. The mutex guards the three objects returned by the functions
// below.
std::mutex& StateMutex() {
  static std::mutex m;
  return m;
}

std::optional<PageTemplates>& ChosenTemplates() {
  static std::optional<PageTemplates> t;
  return t;
}

// Empty by default, which RenderAndOpen takes to mean OpenWithDesktop.
PageOpener& Opener() {
  static PageOpener opener;
  return opener;
}

// The texts of the replacement files that replace a page; the others keep
// the built-in page.
struct Replacements {
  std::optional<std::string> table, tree, graph;
};

// Replacements read but not yet merged with the built-in pages. Each function that sets this or
// ChosenTemplates clears the other, so at most one of them holds a value.
std::optional<Replacements>& ChosenReplacements() {
  static std::optional<Replacements> r;
  return r;
}

// The replacement file's text; none when the file is missing, cannot be read
// or is empty (an empty one gets the built-in page written into it).
std::optional<std::string> Replacement(const std::filesystem::path& file, std::string PageTemplates::*page) {
  // Most homes have none of the files: found missing without building a stream.
  if (access(file.c_str(), F_OK) != 0 && errno == ENOENT) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  // For an empty file this insertion sets the failure state of text, not of in, so the file still
  // reaches the empty case below.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string content = text.str();
  // Any content counts, even a single newline.
  if (!content.empty()) return content;
  // An empty file asks for a copy of the default page to edit.
  // The file keeps its mode; a failure to write is ignored.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // The member pointer picks the page that belongs to this file. This run still uses the built-in
  // page; the next read finds the copy and takes it as a replacement.
  out << BuiltinPageTemplates().*page;
  return std::nullopt;
}

Replacements ReadReplacements(const std::optional<std::filesystem::path>& home) {
  if (!home) return {};
  Replacements r;
  r.table = Replacement(*home / kTableTemplateFile, &PageTemplates::table);
  r.tree = Replacement(*home / kTreeTemplateFile, &PageTemplates::tree);
  r.graph = Replacement(*home / kGraphTemplateFile, &PageTemplates::graph);
  return r;
}

PageTemplates WithReplacements(Replacements r) {
  PageTemplates t = BuiltinPageTemplates();
  if (r.table) t.table = std::move(*r.table);
  if (r.tree) t.tree = std::move(*r.tree);
  if (r.graph) t.graph = std::move(*r.graph);
  return t;
}

std::string ErrnoText(int err) { return logging::ErrnoText(err); }

const char* OpenerCommand() {
#ifdef __APPLE__
  return "open";
#else
  return "xdg-open";
#endif
}

// Shared by the node schemas of the graph and the tree.
constexpr const char* kClassDescription =
    "The class of the node. Well known classes are: 'org', 'app', 'env_type', 'env', 'workload', 'resource', "
    "and "
    "'other' but arbitrary strings can be used too";

// Fills the page and has the desktop open it.
mcp::ToolResult RenderAndOpen(const base::tmpl::HtmlTemplate& page, const base::tmpl::Value& data) {
  base::Result<std::string> html = page.Execute(data);
  if (!html) {
    logging::Default().Error("failed to execute template", {logging::Err("err")});
    return mcp::ToolFailure(base::Error("could not render html content"));
  }
  base::Result<std::filesystem::path> file = WriteTemporaryPage(*html);
  if (!file) return mcp::ToolFailure(file.error());
  PageOpener opener;
  {
    // The opener is copied under the lock and called after its release. The call can wait on an
    // outside command, and an opener that itself called SetPageOpener would otherwise deadlock.
    std::lock_guard<std::mutex> lock(StateMutex());
    opener = Opener();
  }
  base::Status opened =
      opener ? opener("file://" + file->string()) : OpenWithDesktop("file://" + file->string());
  if (!opened) return mcp::ToolFailure(opened.error());
  return mcp::ToolResult{.contents = {mcp::NewTextToolResponseContent("browser was opened")},
                         .error = std::nullopt};
}

// A render tool over its prepared page, given how its data is made.
base::Result<mcp::Tool> RenderTool(
    std::string name, std::string description, nlohmann::json input_schema, const std::string& text,
    std::function<base::Result<base::tmpl::Value>(const nlohmann::json&)> data) {
  // Parsing here makes a broken replacement file fail when the tool is created, not at its first
  // call.
  ASSIGN_OR_RETURN(base::tmpl::HtmlTemplate page, base::tmpl::HtmlTemplate::Parse("", text, PageFuncMap()));
  // Copies of the callable share this one parsed page, which is const because calls only execute
  // it.
  auto shared = std::make_shared<const base::tmpl::HtmlTemplate>(std::move(page));
  auto callable = [shared, data = std::move(data)](const mcp::Ctx&, const nlohmann::json& args) {
    base::Result<base::tmpl::Value> value = data(args);
    if (!value) return mcp::ToolFailure(value.error());
    return RenderAndOpen(*shared, *value);
  };
  return mcp::Tool{.name = std::move(name),
                   .description = std::move(description),
                   .input_schema = std::move(input_schema),
                   .callable = std::move(callable)};
}

}  // namespace

PageTemplates ChoosePageTemplates(const std::optional<std::filesystem::path>& home) {
  return WithReplacements(ReadReplacements(home));
}

void ChoosePageTemplatesOnFirstUse(const std::optional<std::filesystem::path>& home) {
  // The files are read before the lock is taken, so other users of the state do not wait for the
  // disk.
  Replacements r = ReadReplacements(home);
  std::lock_guard<std::mutex> lock(StateMutex());
  ChosenTemplates().reset();
  ChosenReplacements() = std::move(r);
}

void SetPageTemplates(PageTemplates templates) {
  std::lock_guard<std::mutex> lock(StateMutex());
  ChosenTemplates() = std::move(templates);
  ChosenReplacements().reset();
}

// The reference points into shared state and outlives the lock, so no setter may run while a
// caller is still reading through it.
const PageTemplates& CurrentPageTemplates() {
  std::lock_guard<std::mutex> lock(StateMutex());
  if (!ChosenTemplates()) {
    // If nothing was chosen before, the empty Replacements give the built-in pages. The merged
    // result is kept, so later calls skip this step.
    ChosenTemplates() = WithReplacements(std::move(ChosenReplacements()).value_or(Replacements{}));
    ChosenReplacements().reset();
  }
  return *ChosenTemplates();
}

void SetPageOpener(PageOpener opener) {
  std::lock_guard<std::mutex> lock(StateMutex());
  Opener() = std::move(opener);
}

base::Status OpenWithDesktop(const std::string& url) {
  const char* command = OpenerCommand();
  // The URL is one argument and no shell sees it. The opener reads nothing
  // and prints to standard error: standard output carries the protocol, and
  // a browser that the opener leaves running must not hold on to it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  // The argv array needs writable char pointers, so both texts are copied into strings that live
  // past the spawn.
  std::string arg0 = command;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // The error comes back as the return value, not through errno. The "p" variant searches PATH for
  // the command.
  const int err = posix_spawnp(&pid, command, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err == ENOENT) {
    return base::Fail(base::Errorf("exec: %q: executable file not found in $PATH", std::string(command)));
  }
  if (err != 0) return base::Fail(base::Errorf("fork/exec %s: %s", std::string(command), ErrnoText(err)));
  int status = 0;
  // Waiting reaps the child and yields its status. A signal that interrupts the wait is no
  // failure, so the wait is repeated.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return base::Fail(base::Errorf("wait: %s", ErrnoText(errno)));
  }
  // The opener's own failure counts as ours: an exit code of 3 gives "exit status 3".
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return base::Fail(base::Errorf("exit status %d", WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status))
    return base::Fail(base::Errorf("signal: %s", std::string(strsignal(WTERMSIG(status)))));
  return base::Ok();
}

base::Result<std::filesystem::path> WriteTemporaryPage(const std::string& html) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  // The path ends up in a file URL, which needs an absolute one even if the temporary directory
  // was given as a relative path.
  dir = std::filesystem::absolute(dir, ec);
  // A fresh name, created exclusively with mode 0600: no other user can
  // have made the file first or read it.
  std::string name = (dir / "browser.XXXXXX.html").string();
  // The 5 is the length of ".html", the suffix after the six X characters. The call replaces those
  // X characters in place, so name then holds the real path.
  const int fd = mkstemps(name.data(), 5);
  if (fd < 0) {
    return base::Fail(base::Errorf("browser: could not create temporary file: open %s: %s",
                                   (dir / "browser.*.html").string(), ErrnoText(errno)));
  }
  size_t done = 0;
  // A write may take only part of the data: if 65536 of 100000 bytes went out, the next round
  // continues at offset 65536.
  while (done < html.size()) {
    const ssize_t n = write(fd, html.data() + done, html.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too; otherwise a write that makes no progress would loop forever.
    if (n <= 0) {
      // Saved first, because close may change errno.
      const int e = errno;
      close(fd);
      return base::Fail(
          base::Errorf("browser: caching temporary file failed: write %s: %s", name, ErrnoText(e)));
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so the page counts as written only
  // after this succeeds.
  if (close(fd) != 0) {
    return base::Fail(
        base::Errorf("browser: caching temporary file failed: close %s: %s", name, ErrnoText(errno)));
  }
  return std::filesystem::path(name);
}

base::Result<mcp::Tool> NewRenderCSVAsTable() {
  return RenderTool(
      "render_csv_as_table_in_browser",
      "This tool can be used to render CSV data as a pretty html table in the users browser",
      Object({{"raw", Prop("string", "The raw multiline csv content")},
              {"first_row_is_header", Prop("boolean", "Whether the first row of csv is the header")}},
             {"raw"}),
      CurrentPageTemplates().table, [](const nlohmann::json& args) -> base::Result<base::tmpl::Value> {
        ASSIGN_OR_RETURN(std::string raw, args::RequiredText(args, "raw"));
        // The parse only validates: its rows are dropped, and the template receives the arguments
        // as they came, with the raw text.
        if (!base::csv::ReadAll(raw)) return base::Fail(base::Error("invalid csv content"));
        return ValueFromJson(args);
      });
}

base::Result<mcp::Tool> NewRenderNetworkAsGraph() {
  nlohmann::json node =
      Object({{"id", Prop("string")},
              {"class", Prop("string", kClassDescription)},
              {"data", Prop("object", "Arbitrary additional metadata to include on the node visualisation")}},
             {"id", "class"});
  node["description"] = "A node in the network graph";
  nlohmann::json link =
      Object({{"source", Prop("string", "The source node id of the link")},
              {"target", Prop("string", "The target node id of the link")},
              {"explanation",
               Prop("string", "An optional short label for the link describing what the relationship is")}},
             {"source", "target"});
  link["description"] = "A link in the network graph";
  nlohmann::json nodes = Prop("array", "The list of nodes in the network");
  nodes["items"] = std::move(node);
  nlohmann::json links = Prop("array", "The list of links between nodes in the network");
  links["items"] = std::move(link);
  // The data function checks nothing itself; the schema describes the expected shape, and the
  // arguments go to the template as they are.
  return RenderTool(
      "render_network_as_graph_in_browser",
      "This tool will render an interconnected network as a force directed graph in the browser. Use this "
      "to present relationships between entities in a visual way which may be easier than text for users "
      "to consume.",
      Object({{"nodes", std::move(nodes)}, {"links", std::move(links)}}, {"nodes", "links"}),
      CurrentPageTemplates().graph,
      [](const nlohmann::json& args) -> base::Result<base::tmpl::Value> { return ValueFromJson(args); });
}

base::Result<mcp::Tool> NewRenderTreeAsTree() {
  nlohmann::json children = Prop("array");
  // A child is again a node, so the schema refers to itself by name instead of nesting without
  // end.
  children["items"] = {{"$ref", "#/$defs/node"}};
  nlohmann::json node =
      Object({{"name", Prop("string", "The name of the node")},
              {"class", Prop("string", kClassDescription)},
              {"data", Prop("object", "Arbitrary additional metadata to include on the node visualisation")},
              {"children", std::move(children)}},
             {"name", "class"});
  node["description"] = "A node in the tree structure";
  nlohmann::json s = Object(
      {{"root", {{"$ref", "#/$defs/node"}, {"description", "The root of the tree structure"}}}}, {"root"});
  // The reference "#/$defs/node" is resolved from the top of the schema, so the definition must
  // sit on this outermost object and not inside "root".
  s["$defs"] = {{"node", std::move(node)}};
  return RenderTool(
      "render_data_as_tree_in_browser",
      "This tool will render a hierarchy such as a tree structure or directory tree in a user friendly "
      "way in the browser.",
      std::move(s), CurrentPageTemplates().tree,
      [](const nlohmann::json& args) -> base::Result<base::tmpl::Value> {
        auto root = args.find("root");
        // The template gets a "root" entry in either case: null when the argument is missing or
        // not an object. Other arguments are left out.
        return base::tmpl::Value::Map(
            {{"root",
              root != args.end() && root->is_object() ? ValueFromJson(*root) : base::tmpl::Value::Null()}});
      });
}

}  // namespace veldra::tools
