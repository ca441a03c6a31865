/*
 * Runs the page-rendering tools against real files and compares the bytes they leave on disk. The
 * fixture gives a test its own directory, points TMPDIR into it and swaps the browser opener for
 * one that records URLs, so a tool call can be followed from its arguments to the HTML it wrote.
 * Page templates, the opener and the environment are shared by the whole process, so these tests
 * depend on running one after another within it. Templates have to be set before a tool is built,
 * because building a tool is what parses them. The desktop opener is tested apart from the tools,
 * with a shell script standing in for the real program.
 */
#include "internal/mcp/tools/pages.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/tmpl/html.hpp"
#include "internal/mcp/tools/pagefuncs.hpp"
#include "internal/mcp/tools/tools.hpp"

namespace veldra::tools {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings untouched, so comparisons are byte for byte. A file that cannot
// be opened reads as an empty string, which then shows up as a content mismatch in the caller and
// not as an error here.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the text
// is on disk before the caller goes on. An existing file is replaced. The parent folder must
// already exist, since a failed open is not reported.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Gives a test a private directory tree and a recording opener, and puts the shared settings back
// afterwards. Tests that need other templates set them in their body, after SetUp has installed
// the built-in ones.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs of the binary apart, and the test name keeps tests within
    // one run apart. The path must be worked out before TMPDIR is changed below, because
    // temp_directory_path reads that variable.
    dir_ = fs::temp_directory_path() / ("pages_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a directory left by an earlier run that was cut short may still
    // be here. Without this, its files would be taken for replacement templates or page output.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "tmp");
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv has run. An empty string records that there is nothing to put back.
    old_tmpdir_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    // The lambda appends to a member of this fixture, so it holds a pointer that is good only
    // while the test object lives. Returning Ok lets the tool report success without a browser
    // being started.
    SetPageOpener([this](const std::string& url) {
      opened_.push_back(url);
      return base::Ok();
    });
    // Templates are process-wide, so a test starts from the built-in pages whatever ran before it.
    SetPageTemplates(BuiltinPageTemplates());
  }
  void TearDown() override {
    // Drops the recording lambda before the fixture it points to is destroyed.
    SetPageOpener(nullptr);
    SetPageTemplates(BuiltinPageTemplates());
    if (old_tmpdir_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    }
    // Comes after TMPDIR has been restored, so the variable does not name a folder that is gone.
    fs::remove_all(dir_);
  }

  // The text of a call's only item, or its error.
  static std::string Call(const mcp::Tool& tool, const nlohmann::json& args) {
    // Folds both outcomes into one string, so a table of cases can hold expected text and expected
    // errors in the same column. An error is told apart by its "error: " prefix.
    mcp::ToolResult r = tool.callable(mcp::Ctx::Background(), args);
    if (r.error) return "error: " + r.error->Message();
    EXPECT_EQ(r.contents.size(), 1u);
    // The size check above does not stop the function, so at() is used: with no items it throws
    // and fails the test, where plain indexing would be undefined.
    return r.contents.at(0).text->text;
  }

  fs::path OpenedFile(size_t i) const {
    EXPECT_LT(i, opened_.size());
    EXPECT_TRUE(opened_[i].starts_with("file:///")) << opened_[i];
    return opened_[i].substr(7);
  }

  // Root of the test's files: "home" holds replacement templates and "tmp" receives the pages
  // written by the tools.
  fs::path dir_;
  std::string old_tmpdir_;
  // URLs in the order the opener received them. A call that fails before opening adds nothing, so
  // the size also counts the pages that got as far as the browser.
  std::vector<std::string> opened_;
};

// Covers the three states a replacement file can be in: missing, filled and empty. They are judged
// file by file, so one custom page does not disturb the other two.
TEST_F(PagesTest, ReplacementFilesInTheHome) {
  const PageTemplates builtin = BuiltinPageTemplates();
  const fs::path home = dir_ / "home";
  // Missing files leave the built-in pages, as does an unknown home.
  PageTemplates t = ChoosePageTemplates(home);
  EXPECT_EQ(t.table, builtin.table);
  EXPECT_EQ(ChoosePageTemplates(std::nullopt).graph, builtin.graph);

  WriteFile(home / kTableTemplateFile, "<p>{{.raw}}</p>");
  // An empty file is how a user asks for a copy of the default page to start from.
  WriteFile(home / kTreeTemplateFile, "");
  t = ChoosePageTemplates(home);
  EXPECT_EQ(t.table, "<p>{{.raw}}</p>");
  // The empty file now holds the default page to edit.
  EXPECT_EQ(t.tree, builtin.tree);
  // The default was written into the file as well as returned. Checking the return value alone
  // would not show that.
  EXPECT_EQ(ReadFile(home / kTreeTemplateFile), builtin.tree);
  EXPECT_EQ(t.graph, builtin.graph);

  // The next start reads the edited copy.
  WriteFile(home / kTreeTemplateFile, "<b>{{.root.name}}</b>");
  // Once the file has text it counts as a replacement like any other, so the default is not
  // written over the edit.
  EXPECT_EQ(ChoosePageTemplates(home).tree, "<b>{{.root.name}}</b>");
}

// Pins down the moment of reading. The choice is made by one call and fetched by another, and
// changes to the files between the two must have no effect.
TEST_F(PagesTest, PagesChosenOnFirstUseAreTheFilesOfTheirChoosing) {
  const PageTemplates builtin = BuiltinPageTemplates();
  const fs::path home = dir_ / "home";
  WriteFile(home / kTableTemplateFile, "<p>{{.raw}}</p>");
  WriteFile(home / kTreeTemplateFile, "");
  ChoosePageTemplatesOnFirstUse(home);
  // The files are read, and the empty one filled, when the pages are chosen;
  // what changes after that is not seen.
  EXPECT_EQ(ReadFile(home / kTreeTemplateFile), builtin.tree);
  // One file is changed and another is newly created, so the test would notice both a second read
  // of a known file and a late look for a missing one.
  WriteFile(home / kTableTemplateFile, "<i>later</i>");
  WriteFile(home / kGraphTemplateFile, "<i>later</i>");
  const PageTemplates& t = CurrentPageTemplates();
  EXPECT_EQ(t.table, "<p>{{.raw}}</p>");
  EXPECT_EQ(t.tree, builtin.tree);
  EXPECT_EQ(t.graph, builtin.graph);

  // A later choice replaces the earlier one, and having no home means the built-in pages. The
  // reference t was taken from the earlier choice and is not read after this point.
  ChoosePageTemplatesOnFirstUse(std::nullopt);
  EXPECT_EQ(CurrentPageTemplates().table, builtin.table);
}

// The functions that page templates may call: the library's, and
// toRawJsonJs, which writes script-safe JSON that stands in a script as it is.
TEST_F(PagesTest, ThePageFunctionMap) {
  // Names are case-sensitive, so pairs such as "trimAll" and "trimall" or "dateModify" and
  // "date_modify" are separate entries. A name added to the page functions has to be added here
  // too, or the count below fails.
  const std::vector<std::string> library = {"abbrev",
                                            "abbrevboth",
                                            "add",
                                            "add1",
                                            "add1f",
                                            "addf",
                                            "adler32sum",
                                            "ago",
                                            "all",
                                            "any",
                                            "append",
                                            "atoi",
                                            "b32dec",
                                            "b32enc",
                                            "b64dec",
                                            "b64enc",
                                            "base",
                                            "bcrypt",
                                            "biggest",
                                            "buildCustomCert",
                                            "camelcase",
                                            "cat",
                                            "ceil",
                                            "chunk",
                                            "clean",
                                            "coalesce",
                                            "compact",
                                            "concat",
                                            "contains",
                                            "date",
                                            "date_in_zone",
                                            "date_modify",
                                            "dateInZone",
                                            "dateModify",
                                            "decryptAES",
                                            "deepCopy",
                                            "deepEqual",
                                            "default",
                                            "derivePassword",
                                            "dict",
                                            "dig",
                                            "dir",
                                            "div",
                                            "divf",
                                            "duration",
                                            "durationRound",
                                            "empty",
                                            "encryptAES",
                                            "env",
                                            "expandenv",
                                            "ext",
                                            "fail",
                                            "first",
                                            "float64",
                                            "floor",
                                            "fromJson",
                                            "genCA",
                                            "genCAWithKey",
                                            "genPrivateKey",
                                            "genSelfSignedCert",
                                            "genSelfSignedCertWithKey",
                                            "genSignedCert",
                                            "genSignedCertWithKey",
                                            "get",
                                            "getHostByName",
                                            "has",
                                            "hasKey",
                                            "hasPrefix",
                                            "hasSuffix",
                                            "hello",
                                            "htmlDate",
                                            "htmlDateInZone",
                                            "htpasswd",
                                            "indent",
                                            "initial",
                                            "initials",
                                            "int",
                                            "int64",
                                            "isAbs",
                                            "join",
                                            "kebabcase",
                                            "keys",
                                            "kindIs",
                                            "kindOf",
                                            "last",
                                            "list",
                                            "lower",
                                            "max",
                                            "maxf",
                                            "merge",
                                            "mergeOverwrite",
                                            "min",
                                            "minf",
                                            "mod",
                                            "mul",
                                            "mulf",
                                            "must_date_modify",
                                            "mustAppend",
                                            "mustChunk",
                                            "mustCompact",
                                            "mustDateModify",
                                            "mustDeepCopy",
                                            "mustFirst",
                                            "mustFromJson",
                                            "mustHas",
                                            "mustInitial",
                                            "mustLast",
                                            "mustMerge",
                                            "mustMergeOverwrite",
                                            "mustPrepend",
                                            "mustPush",
                                            "mustRegexFind",
                                            "mustRegexFindAll",
                                            "mustRegexMatch",
                                            "mustRegexReplaceAll",
                                            "mustRegexReplaceAllLiteral",
                                            "mustRegexSplit",
                                            "mustRest",
                                            "mustReverse",
                                            "mustSlice",
                                            "mustToDate",
                                            "mustToJson",
                                            "mustToPrettyJson",
                                            "mustToRawJson",
                                            "mustUniq",
                                            "mustWithout",
                                            "nindent",
                                            "nospace",
                                            "now",
                                            "omit",
                                            "osBase",
                                            "osClean",
                                            "osDir",
                                            "osExt",
                                            "osIsAbs",
                                            "pick",
                                            "pluck",
                                            "plural",
                                            "prepend",
                                            "push",
                                            "quote",
                                            "randAlpha",
                                            "randAlphaNum",
                                            "randAscii",
                                            "randBytes",
                                            "randInt",
                                            "randNumeric",
                                            "regexFind",
                                            "regexFindAll",
                                            "regexMatch",
                                            "regexQuoteMeta",
                                            "regexReplaceAll",
                                            "regexReplaceAllLiteral",
                                            "regexSplit",
                                            "repeat",
                                            "replace",
                                            "rest",
                                            "reverse",
                                            "round",
                                            "semver",
                                            "semverCompare",
                                            "seq",
                                            "set",
                                            "sha1sum",
                                            "sha256sum",
                                            "sha512sum",
                                            "shuffle",
                                            "slice",
                                            "snakecase",
                                            "sortAlpha",
                                            "split",
                                            "splitList",
                                            "splitn",
                                            "squote",
                                            "sub",
                                            "subf",
                                            "substr",
                                            "swapcase",
                                            "ternary",
                                            "title",
                                            "toDate",
                                            "toDecimal",
                                            "toJson",
                                            "toPrettyJson",
                                            "toRawJson",
                                            "toString",
                                            "toStrings",
                                            "trim",
                                            "trimAll",
                                            "trimall",
                                            "trimPrefix",
                                            "trimSuffix",
                                            "trunc",
                                            "tuple",
                                            "typeIs",
                                            "typeIsLike",
                                            "typeOf",
                                            "uniq",
                                            "unixEpoch",
                                            "unset",
                                            "until",
                                            "untilStep",
                                            "untitle",
                                            "upper",
                                            "urlJoin",
                                            "urlParse",
                                            "uuidv4",
                                            "values",
                                            "without",
                                            "wrap",
                                            "wrapWith"};
  base::tmpl::FuncMap funcs = PageFuncMap();
  // Non-fatal checks let one run report all the missing names.
  for (const auto& name : library) EXPECT_TRUE(funcs.Contains(name)) << "missing " << name;
  // The loop has shown that the listed names are present, so the equal count leaves room for one
  // more, toRawJsonJs. An unexpected extra function would make the map too large.
  EXPECT_EQ(funcs.size(), library.size() + 1);
  // Parsing needs the function map, since an unknown function name is already an error at this
  // stage. In the pipeline, the hash becomes the last argument of trunc, which keeps its first 8
  // characters.
  auto page = base::tmpl::HtmlTemplate::Parse(
      "",
      "<script>var d = {{toRawJsonJs .s}}, e = {{toRawJsonJs .bad}};</script>{{sha512sum \"a\" | trunc 8}}",
      funcs);
  ASSERT_TRUE(page.has_value()) << page.error().Message();
  // The string holds what could break a script: a closing tag, an ampersand and U+2028, which
  // older JavaScript treats as a line end inside a string literal. Infinity is chosen for the
  // other value because JSON has no way to write it.
  auto data =
      base::tmpl::Value::Map({{"s", base::tmpl::Value::String("</script>&\u2028")},
                              {"bad", base::tmpl::Value::Float(std::numeric_limits<double>::infinity())}});
  auto out = page->Execute(data);
  // The library's readers of the environment and of host names, which
  // tvxctl leaves out, are there for pages.
  setenv("PAGES_TEST_VAR", "v", 1);
  // Traces through expandenv: both forms of the variable become "v", "${}" vanishes and leaves two
  // spaces side by side, a "$" before a space or at the end stays, and "$1x" reads "1" as the
  // whole name, which is unset, so "x" remains. The result is "a v vb  $ x $".
  auto system = base::tmpl::HtmlTemplate::Parse(
      "",
      "{{env \"PAGES_TEST_VAR\"}}|{{expandenv \"a $PAGES_TEST_VAR ${PAGES_TEST_VAR}b ${} $ $1x $\"}}|"
      "{{getHostByName \"\"}}|{{getHostByName \"localhost\"}}",
      funcs);
  ASSERT_TRUE(system.has_value()) << system.error().Message();
  // The template reads no fields, so an empty value is enough as its data.
  auto got = system->Execute(base::tmpl::Value());
  ASSERT_TRUE(got.has_value()) << got.error().Message();
  // An empty host name gives empty text, hence the two bars in a row. Whether localhost resolves
  // to the IPv4 or the IPv6 address depends on the machine, so both are accepted.
  EXPECT_TRUE(*got == "v|a v vb  $ x $||127.0.0.1" || *got == "v|a v vb  $ x $||::1") << *got;
  ASSERT_TRUE(out.has_value()) << out.error().Message();
  // A value that cannot be JSON gives an empty text.
  EXPECT_EQ(*out, "<script>var d = \"\\u003c/script\\u003e\\u0026\\u2028\", e = ;</script>1f40fc92");
}

// A faulty page must surface when the tools are built and not at the first call. The graph page is
// broken here, and because New passes on the first error, the other tools are not offered either.
TEST_F(PagesTest, ABrokenReplacementStopsTheToolTable) {
  PageTemplates t = BuiltinPageTemplates();
  t.graph = "<p>{{.nodes | nosuchfunction}}</p>";
  // Has to come before New, which parses whatever templates are set at that moment.
  SetPageTemplates(t);
  auto impl = New();
  ASSERT_FALSE(impl.has_value());
  // The template has no name, so the message has nothing between "template: " and ":1:", where 1
  // is the line.
  EXPECT_EQ(impl.error().Message(), "template: :1: function \"nosuchfunction\" not defined");

  // Escaping faults are found when the page is prepared, too.
  t.graph = "{{if .nodes}}<a href=\"{{end}}";
  // This page parses, but contextual escaping rejects it: with the branch taken, the text ends
  // inside a quoted href, and without it the text ends in plain HTML, so there is no single way to
  // escape what follows.
  SetPageTemplates(t);
  impl = New();
  ASSERT_FALSE(impl.has_value());
  // Compares just the start, as the rest of the message describes the two contexts. The 5 is the
  // offset of ".nodes" counted from zero.
  EXPECT_TRUE(
      impl.error().Message().starts_with("html/template::1:5: {{if}} branches end in different contexts"))
      << impl.error().Message();
}

// Uses the built-in table page, so what varies is the argument handling and the CSV parsing in
// front of it.
TEST_F(PagesTest, TheTableChecksItsCsv) {
  auto tool = NewRenderCSVAsTable();
  ASSERT_TRUE(tool.has_value()) << tool.error().Message();
  struct Case {
    nlohmann::json args;
    std::string want;
  };
  const std::string opened = "browser was opened";
  // Empty CSV is accepted. The second input has a quoted comma and doubled quotes, giving the
  // fields "a, b" and "say "x"". The next two are refused: one has three fields under a two-field
  // row, the other a quote in the middle of an unquoted field. The last two fail before any CSV is
  // read, because the argument is absent or is a number.
  const Case cases[] = {
      {{{"raw", ""}}, opened},
      {{{"raw", "name,note\n\"a, b\",\"say \"\"x\"\"\"\n"}, {"first_row_is_header", false}}, opened},
      {{{"raw", "a,b\n1,2,3\n"}}, "error: invalid csv content"},
      {{{"raw", "a,b\nx\"y,2\n"}}, "error: invalid csv content"},
      {nlohmann::json::object(), "error: the required argument 'raw' is missing"},
      {{{"raw", 5}}, "error: the argument 'raw' must be a string, not number"},
  };
  for (const auto& c : cases) {
    // Adds the arguments to a failure message, since the cases share one assertion.
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(Call(*tool, c.args), c.want);
  }
  // Two of the six cases succeed. The refused ones must not have reached the opener.
  EXPECT_EQ(opened_.size(), 2u);
}

// Repeats one call with equal arguments, so a file name derived from the content or a fixed name
// would be caught.
TEST_F(PagesTest, EveryCallWritesAFreshPrivateFile) {
  auto graph = NewRenderNetworkAsGraph();
  ASSERT_TRUE(graph.has_value()) << graph.error().Message();
  const std::string probe = "</script><script>window.__x=1</script>";
  // The links value is spelled as an explicit array because empty braces would make a JSON null.
  nlohmann::json args = {{"nodes", {{{"id", probe}, {"class", "app"}}}}, {"links", nlohmann::json::array()}};
  ASSERT_EQ(Call(*graph, args), "browser was opened");
  ASSERT_EQ(Call(*graph, args), "browser was opened");
  // Must be fatal, as the loop below indexes both entries.
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_NE(opened_[0], opened_[1]);
  for (size_t i = 0; i < 2; ++i) {
    fs::path file = OpenedFile(i);
    EXPECT_EQ(file.parent_path(), dir_ / "tmp");
    EXPECT_TRUE(file.filename().string().starts_with("browser.")) << file;
    EXPECT_EQ(file.extension(), ".html");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask removes the file-type bits that stat puts in the same field. What is left must be
    // read and write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // The argument reaches the page's data escaped: it cannot end the script.
    std::string html = ReadFile(file);
    // Two checks are needed: the raw text must be absent, and its escaped form must be present.
    // The first alone would also pass if the tool had lost the argument.
    EXPECT_EQ(html.find(probe), std::string::npos);
    EXPECT_NE(html.find(R"("id":"\u003c/script\u003e\u003cscript\u003ewindow.__x=1\u003c/script\u003e")"),
              std::string::npos);
  }
}

// Replaces two pages with tiny templates, so the output shows exactly what data the tree tool
// passes and what happens when a page fails while running.
TEST_F(PagesTest, TreeDataAndRunFailures) {
  PageTemplates t = BuiltinPageTemplates();
  // Prints the root's name if there is a root, then the number of top-level keys in the data. The
  // count reveals arguments that slipped through beside "root".
  t.tree = "<p>{{with .root}}{{.name}}{{end}}|{{len .}}</p>";
  // This parses without error and fails when executed, which separates a run failure from the
  // build failures tested above.
  t.table = "<p>{{fail \"no\"}}</p>";
  SetPageTemplates(t);
  auto tree = NewRenderTreeAsTree();
  ASSERT_TRUE(tree.has_value()) << tree.error().Message();
  // Only "root" is passed on, and only when it is an object.
  Call(*tree, {{"root", {{"name", "<b>top</b>"}}}, {"other", 1}});
  Call(*tree, {{"root", "not an object"}});
  Call(*tree, nlohmann::json::object());
  // A root of the wrong type or no root at all is not an error: all three calls still open a page.
  ASSERT_EQ(opened_.size(), 3u);
  // The name is escaped because it lands in HTML text. The count is 1 although two arguments were
  // given, so "other" was dropped.
  EXPECT_EQ(ReadFile(OpenedFile(0)), "<p>&lt;b&gt;top&lt;/b&gt;|1</p>");
  // The data still has its one key, but the value is empty, so the with block prints nothing.
  EXPECT_EQ(ReadFile(OpenedFile(1)), "<p>|1</p>");
  EXPECT_EQ(ReadFile(OpenedFile(2)), "<p>|1</p>");

  auto table = NewRenderCSVAsTable();
  ASSERT_TRUE(table.has_value());
  // The caller gets a general message. The "no" given to fail does not appear in it.
  EXPECT_EQ(Call(*table, {{"raw", "a"}}), "error: could not render html content");
  // Still three, so a page that fails to render is not handed to the browser.
  EXPECT_EQ(opened_.size(), 3u);
}

// A fake opener on PATH records what it was given.
TEST_F(PagesTest, TheDesktopOpenerGetsTheUrlAsOneArgument) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  const fs::path log = dir_ / "args";
  // The script logs its arguments one per line in brackets, so a split argument would show as
  // extra lines. It exits with 3 if the first argument contains "fail". Otherwise it starts a
  // background process, records its id and exits with 0.
  WriteFile(bin / "xdg-open",
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" +
                log.string() +
                "'; done\n"
                "case \"$1\" in *fail*) exit 3;; esac\n"
                // Like a browser left running, holding what it inherited (by its
                // full path: PATH holds only this folder).
                "/bin/sleep 30 &\n"
                "echo $! > '" +
                (dir_ / "child").string() +
                "'\n"
                "exit 0\n");
  // The program search skips files that are not executable, so the script needs this before it can
  // be found.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string old_path = getenv("PATH");
  // With this folder as the whole PATH, a real xdg-open on the machine cannot be started by the
  // test. The script manages because it uses shell built-ins and full paths.
  setenv("PATH", bin.c_str(), 1);

  // Contains a space, a semicolon, a command substitution and a quote. If the URL went through a
  // shell, it would be split or run in part. Passed directly, it arrives unchanged.
  const std::string url = "file:///tmp/a b;$(touch x)'.html";
  base::Status st = OpenWithDesktop(url);
  EXPECT_TRUE(st) << st.error().Message();
  EXPECT_EQ(ReadFile(log), "[" + url + "]\n");
  // The call returned while the opener's child still runs.
  const pid_t child = std::stoi(ReadFile(dir_ / "child"));
  // Signal 0 delivers nothing and just tests that the process exists. The script wrote the id
  // before exiting, so the file is complete once the call has returned.
  EXPECT_EQ(kill(child, 0), 0);
  // Ends the background process now, so it does not outlive the test by up to 30 seconds.
  kill(child, SIGKILL);

  // Takes the script's failing branch, to show that a non-zero exit comes back as an error with
  // its status.
  st = OpenWithDesktop("file:///fail");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "exit status 3");

  // The folder does not exist, so the search finds no program, which is a different error from a
  // program that ran and failed.
  setenv("PATH", (dir_ / "nothing").c_str(), 1);
  st = OpenWithDesktop("file:///x");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "exec: \"xdg-open\": executable file not found in $PATH");
  // The fixture restores TMPDIR but not PATH, so the test puts it back itself.
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace veldra::tools
