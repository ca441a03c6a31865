// The embedded workload schema against the published one: the same verdict
// on the published samples and on a corpus of valid files and files broken
// one way each.
#include "internal/score/schema.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "base/yaml/convert.hpp"

namespace tvx::score {
namespace {

namespace fs = std::filesystem;

// Finds the folder of the published schema and its samples from the TVX_SOURCE_DIR environment
// variable. No result is not an error: the caller skips its test, so a checkout without the shared
// folder still passes.
std::optional<fs::path> PublishedDir() {
  const char* source = std::getenv("TVX_SOURCE_DIR");
  // getenv gives null for an unset variable, and building a path from null would be undefined.
  if (source == nullptr) return std::nullopt;
  // The shared folder sits beside the project root; in a worktree checkout, one level higher.
  for (const char* up : {"..", "../.."}) {
    // With a source root of /w/tvx the first round looks in /w/tvx/../shared/reference/score, the
    // second one level above that; the nearer folder wins when both exist.
    fs::path p = fs::path(source) / up / "shared/reference/score";
    // Only the schema file decides whether a folder counts. The sample files are not looked for
    // here, so a folder without them makes the test fail rather than skip.
    if (fs::is_regular_file(p / "score-v1b1.json")) return p;
  }
  return std::nullopt;
}

// Reads a file into memory. One that cannot be opened gives an empty string and no error, so it
// comes to light only when the caller parses the text and finds no document.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parses text that the test expects to be well-formed YAML. It uses EXPECT because the ASSERT
// macros need a function that returns void.
nlohmann::json Yaml(std::string_view text) {
  base::Result<nlohmann::json> doc = base::yaml::FirstDocumentToJson(text);
  // A null document is not an object and would be refused by the embedded schema. Without this
  // check, a typing slip in a case marked invalid would go unnoticed, since the case would be
  // refused for the wrong reason.
  EXPECT_TRUE(doc.has_value()) << text;
  return doc ? *doc : nlohmann::json();
}

// The lines of a small valid workload, to which each case adds its own lines.
constexpr std::string_view kHead =
    "apiVersion: score.dev/v1b1\nmetadata:\n  name: web\ncontainers:\n  main:\n    image: nginx\n";

// One document and the verdict both schemas must give on it. The name serves only to identify the
// case in a failure message.
struct Case {
  std::string_view name;
  // An owned string rather than a view, because the cases on name length build their text at run
  // time with std::string(64, 'a').
  std::string yaml;  // added to kHead unless it starts with "apiVersion" or "!"
  // The expected verdict is written out rather than taken from one of the schemas, so two schemas
  // that are wrong in the same way still fail.
  bool valid;
};

// Indentation decides where added lines land. kHead ends inside the container main, so a line
// indented by four spaces becomes a further key of main, while a line starting in the first
// column, such as "service:", opens a new top-level key. A case that has to change or leave out
// something kHead already sets needs a whole document of its own.
std::vector<Case> Corpus() {
  // Limits are tested from both sides where it matters: a name of 63 characters passes and one of
  // 64 fails, and ports 0 and 65536 lie just outside the range 1 to 65535. Quotes in the YAML are
  // part of a case: '80' is text and fails as a port, 3000 without quotes is a number and fails as
  // a variable value. The float 80.0 passes because JSON Schema counts a number with a zero
  // fraction as an integer.
  return {
      {"minimal", "", true},
      {"starter layout",
       "service:\n  ports:\n    www: {port: 8080, targetPort: 3000, protocol: UDP}\n"
       "resources:\n  db: {type: postgres}\n  dns: {type: dns, class: default, id: shared.dns-1}\n",
       true},
      {"every container key",
       "    command: [a]\n    args: [b]\n    variables: {A: x, B_C: '1'}\n"
       "    files: {/etc/a: {content: x, mode: '0644', noExpand: true}, /etc/b: {binaryContent: eA==}}\n"
       "    volumes: {/mnt: {source: v, path: /p, readOnly: true}}\n"
       "    before: {other: {ready: healthy}}\n"
       "    resources: {limits: {cpu: 250m, memory: 1.5Gi}, requests: {cpu: '2', memory: 128M}}\n"
       "    livenessProbe: {exec: {command: [run]}}\n"
       "    readinessProbe: {httpGet: {port: 80, path: /, scheme: HTTPS, host: h,"
       " httpHeaders: [{name: X-A, value: v}]}}\n",
       true},
      {"list forms of files and volumes",
       "    files: [{target: /a, content: x}]\n    volumes: [{target: /v, source: s}]\n", true},
      {"extra metadata keys",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: web, team: a}\ncontainers: {main: {image: x}}\n", true},
      {"wrong apiVersion",
       "!apiVersion: score.dev/v1b2\nmetadata: {name: web}\ncontainers: {main: {image: x}}\n", false},
      {"apiVersion as a number", "!apiVersion: 1\nmetadata: {name: web}\ncontainers: {main: {image: x}}\n",
       false},
      {"missing apiVersion", "!metadata: {name: web}\ncontainers: {main: {image: x}}\n", false},
      {"missing metadata", "!apiVersion: score.dev/v1b1\ncontainers: {main: {image: x}}\n", false},
      {"missing name", "!apiVersion: score.dev/v1b1\nmetadata: {}\ncontainers: {main: {image: x}}\n", false},
      {"missing containers", "!apiVersion: score.dev/v1b1\nmetadata: {name: web}\n", false},
      {"no containers", "!apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: {}\n", false},
      {"containers as a list", "!apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: [x]\n",
       false},
      {"unknown top-level key", "extra: 1\n", false},
      {"upper-case name",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: Web}\ncontainers: {main: {image: x}}\n", false},
      {"one-letter name",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: w}\ncontainers: {main: {image: x}}\n", false},
      {"name ending in a hyphen",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: web-}\ncontainers: {main: {image: x}}\n", false},
      {"name of 64 characters",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: " + std::string(64, 'a') +
           "}\ncontainers: {main: {image: x}}\n",
       false},
      {"name of 63 characters",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: " + std::string(63, 'a') +
           "}\ncontainers: {main: {image: x}}\n",
       true},
      {"annotation value not text",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: web, annotations: {a.b/c: 1}}\ncontainers: {main: "
       "{image: x}}\n",
       false},
      {"bad annotation key",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: web, annotations: {-x: y}}\ncontainers: {main: {image: "
       "x}}\n",
       false},
      {"bad container name",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: {Main: {image: x}}\n", false},
      {"container without image",
       "!apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: {main: {}}\n", false},
      {"empty image", "!apiVersion: score.dev/v1b1\nmetadata: {name: web}\ncontainers: {main: {image: ''}}\n",
       false},
      {"unknown container key", "    privileged: true\n", false},
      {"command not a list", "    command: run\n", false},
      {"variable value a number", "    variables: {PORT: 3000}\n", false},
      {"variable name with =", "    variables: {'A=B': x}\n", false},
      {"file without content", "    files: {/a: {mode: '0644'}}\n", false},
      {"file with two contents", "    files: {/a: {content: x, source: y}}\n", false},
      {"file map entry with target", "    files: {/a: {target: /a, content: x}}\n", false},
      {"bad file mode", "    files: {/a: {content: x, mode: '0999'}}\n", false},
      {"files as text", "    files: x\n", false},
      {"volume without source", "    volumes: {/mnt: {path: /p}}\n", false},
      {"volume map entry with target", "    volumes: {/mnt: {source: s, target: /mnt}}\n", false},
      {"bad readiness state", "    before: {other: {ready: done}}\n", false},
      {"bad cpu", "    resources: {limits: {cpu: 1.5m}}\n", false},
      {"bad memory", "    resources: {limits: {memory: 01Gi}}\n", false},
      {"unknown limit", "    resources: {limits: {gpu: '1'}}\n", false},
      {"empty probe", "    livenessProbe: {}\n", false},
      {"http probe without path", "    livenessProbe: {httpGet: {port: 80}}\n", false},
      {"bad probe scheme", "    livenessProbe: {httpGet: {port: 80, path: /, scheme: ftp}}\n", false},
      {"bad header name",
       "    livenessProbe: {httpGet: {port: 80, path: /, httpHeaders: [{name: 'a b', value: v}]}}\n", false},
      {"port out of range", "service:\n  ports:\n    www: {port: 65536}\n", false},
      {"port zero", "service:\n  ports:\n    www: {port: 0}\n", false},
      {"port as text", "service:\n  ports:\n    www: {port: '80'}\n", false},
      {"port as a whole float", "service:\n  ports:\n    www: {port: 80.0}\n", true},
      {"port without port", "service:\n  ports:\n    www: {targetPort: 80}\n", false},
      {"bad protocol", "service:\n  ports:\n    www: {port: 80, protocol: SCTP}\n", false},
      {"unknown service key", "service:\n  hosts: []\n", false},
      {"resource without type", "resources:\n  db: {class: large}\n", false},
      {"resource type with an underscore", "resources:\n  db: {type: my_db}\n", false},
      {"bad resource name", "resources:\n  DB: {type: postgres}\n", false},
      {"bad resource id", "resources:\n  db: {type: postgres, id: a..b}\n", false},
      {"unknown resource key", "resources:\n  db: {type: postgres, size: 1}\n", false},
      {"resource params not an object", "resources:\n  db: {type: postgres, params: [1]}\n", false},
      {"document not an object", "!- a\n- b\n", false},
  };
}

// Turns a case into the document to be checked. A leading '!' marks a complete document and is cut
// off before parsing, as YAML would read it as the start of a tag; other text is appended to
// kHead, so the empty text of "minimal" checks kHead itself.
nlohmann::json CaseDocument(const Case& c) {
  if (c.yaml.starts_with('!')) return Yaml(std::string_view(c.yaml).substr(1));
  return Yaml(std::string(kHead) + c.yaml);
}

// Both schemas are held to the expected verdict separately, which makes them agree with each other
// and lets a failure say which of the two departs.
TEST(WorkloadSchema, SameVerdictAsThePublishedSchema) {
  std::optional<fs::path> dir = PublishedDir();
  // GTEST_SKIP returns from the test body, so nothing below runs without the folder, including the
  // checks of the embedded schema.
  if (!dir) GTEST_SKIP() << "the published Score schema is not beside the source tree";
  // The published schema is JSON, and the YAML parser can read it because JSON text of this kind
  // is also YAML in flow style.
  base::Result<nlohmann::json> published_doc =
      base::yaml::FirstDocumentToJson(ReadText(*dir / "score-v1b1.json"));
  ASSERT_TRUE(published_doc.has_value());
  base::Result<base::jsonschema::Schema> published =
      base::jsonschema::Compiler().Compile("score-v1b1.json", *published_doc);
  // A fatal check, since the loops below dereference the compiled schema.
  ASSERT_TRUE(published.has_value()) << published.error().Message();

  // The samples are complete files and have to pass both schemas; the corpus below then tests
  // single rules.
  for (const char* sample : {"score-full.yaml", "score-deprecated-files-and-volumes.yaml"}) {
    nlohmann::json doc = Yaml(ReadText(*dir / sample));
    EXPECT_TRUE(published->IsValid(doc)) << sample;
    EXPECT_TRUE(WorkloadSchema().IsValid(doc)) << sample;
  }
  for (const Case& c : Corpus()) {
    nlohmann::json doc = CaseDocument(c);
    // A non-fatal check, so one run lists every case whose verdict is off instead of stopping at
    // the first.
    EXPECT_EQ(published->IsValid(doc), c.valid) << "published schema, " << c.name;
    EXPECT_EQ(WorkloadSchema().IsValid(doc), c.valid) << "embedded schema, " << c.name;
  }
}

// Checks where a violation is reported, for a fault at the root and for one deep in the document.
// It needs no published files and so runs in any checkout.
TEST(WorkloadSchema, FindingsNameTheirLocation) {
  base::Status st = ValidateYamlSpec("apiVersion: score.dev/v1b1\nmetadata: {name: web}\n");
  ASSERT_FALSE(st.has_value());
  // The lookup gives null when the error is of another kind, for instance a decoding error, hence
  // the fatal check before it is used.
  const auto* v = base::As<base::jsonschema::ValidationError>(st.error());
  ASSERT_NE(v, nullptr);
  // Locations are JSON Pointers, in which the empty string means the whole document. A missing key
  // has no place of its own, so the object that lacks it is reported and only the message can name
  // "containers".
  EXPECT_EQ(v->FirstLeaf().instance_location, "");
  EXPECT_NE(v->FirstLeaf().message.find("containers"), std::string::npos) << v->FirstLeaf().message;

  // Here the offending value does exist, so the pointer leads to it key by key: containers, main,
  // variables, PORT.
  st = ValidateYamlSpec(std::string(kHead) + "    variables: {PORT: 3000}\n");
  ASSERT_FALSE(st.has_value());
  // Looked up again because the earlier pointer was taken from the error that st has just been
  // assigned over.
  v = base::As<base::jsonschema::ValidationError>(st.error());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->FirstLeaf().instance_location, "/containers/main/variables/PORT");
}

// Covers the line between decoding and validation: what follows the first document is ignored,
// while a first document that is absent or malformed fails before the schema is consulted.
TEST(WorkloadSchema, OnlyTheFirstDocumentCounts) {
  // The list after the "---" is never closed, so this passes only as long as the parser stops at
  // the end of the first document.
  EXPECT_TRUE(ValidateYamlSpec(std::string(kHead) + "---\nkey: [unclosed\n").has_value());
  struct Bad {
    std::string text, error;
  };
  for (const Bad& b : std::vector<Bad>{
           {"", "decoding source YAML structure: no YAML document"},
           {"a: [1\n", "decoding source YAML structure: yaml: line 1: did not find expected ',' or ']'"},
       }) {
    base::Status st = ValidateYamlSpec(b.text);
    ASSERT_FALSE(st.has_value()) << b.text;
    // Callers tell a file that breaks the schema from one that cannot be read by the kind of the
    // error, so a decoding failure must not appear as a ValidationError.
    EXPECT_EQ(base::As<base::jsonschema::ValidationError>(st.error()), nullptr);
    // Compares the whole message: the prefix added by DecodeFirstDocument and the parser's own
    // text after it. A change to the wording of either breaks this test.
    EXPECT_EQ(st.error().Message(), b.error);
  }
}

}  // namespace
}  // namespace tvx::score
