// Mapping a document onto the workload model and embedding container files.
#include "internal/score/workload.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/yaml/convert.hpp"
#include "test/harness/temp_dir.hpp"

namespace tvx::score {
namespace {

// Feeds YAML text through NormalizeScoreSpec and compares the outcome with whole JSON trees or
// exact error texts. Yaml builds the input tree of the tests; it dereferences the parse result
// without testing it, so a text given to it has to be well-formed YAML. The second argument of
// NormalizeScoreSpec is the directory against which relative file sources are resolved, which
// matters only in the last test, where a temporary directory holds the files to embed.
nlohmann::json Yaml(std::string_view text) { return *base::yaml::FirstDocumentToJson(text); }

TEST(NormalizeScoreSpec, DropsUnknownKeysAndKeepsTheRest) {
  nlohmann::json doc = Yaml(
      "apiVersion: score.dev/v1b1\n"
      "metadata: {name: web, team: blue, annotations: {a: b}}\n"
      "unknown: 1\n"
      "service: {ports: {www: {port: 8080, targetPort: 3000, extra: x}}}\n"
      "containers:\n"
      "  main:\n"
      "    image: .\n"
      "    privileged: true\n"
      "    variables: {PORT: '3000'}\n"
      "    files: [{target: /a, content: x}]\n"
      "    volumes: {/mnt: {source: v, readOnly: false}}\n"
      "resources: {db: {type: postgres, params: {size: 2}, metadata: {x: 1}}}\n");
  // The only file of this document has inline content and no source, so nothing is read from the
  // directory given here.
  base::Result<nlohmann::json> spec = NormalizeScoreSpec(doc, ".");
  ASSERT_TRUE(spec.has_value()) << spec.error().Message();
  // Comparing the whole tree proves both halves at once. `unknown`, the port's `extra` and the
  // container's `privileged` are gone, while the free-form members `team`, `params` and the
  // resource's `metadata` stay as they were.
  EXPECT_EQ(*spec, nlohmann::json::parse(R"({
    "apiVersion": "score.dev/v1b1",
    "metadata": {"name": "web", "team": "blue", "annotations": {"a": "b"}},
    "service": {"ports": {"www": {"port": 8080, "targetPort": 3000}}},
    "containers": {"main": {"image": ".", "variables": {"PORT": "3000"},
      "files": [{"target": "/a", "content": "x"}], "volumes": {"/mnt": {"source": "v", "readOnly": false}}}},
    "resources": {"db": {"type": "postgres", "params": {"size": 2}, "metadata": {"x": 1}}}
  })"));
}

TEST(NormalizeScoreSpec, RefusesValuesOfTheWrongKind) {
  struct Bad {
    std::string yaml, error;
  };
  // The cases reach a nested field, a whole section, a number of the right kind but not integral,
  // and the document root. Only the 1.5 case quotes its value; the others name just the kind that
  // was found.
  for (const Bad& b : std::vector<Bad>{
           {"containers: {main: {image: 3}}",
            "failed to map score file: json: cannot unmarshal number into Go struct field Container.image of "
            "type "
            "string"},
           {"metadata: [a]",
            "failed to map score file: json: cannot unmarshal array into Go struct field Workload.metadata "
            "of type "
            "map[string]interface {}"},
           {"service: {ports: {www: {port: 1.5}}}",
            "failed to map score file: json: cannot unmarshal number 1.5 into Go struct field "
            "ServicePort.port of "
            "type int64"},
           {"just text",
            "failed to map score file: json: cannot unmarshal string into Go value of type "
            "map[string]interface {}"},
       }) {
    base::Result<nlohmann::json> spec = NormalizeScoreSpec(Yaml(b.yaml), ".");
    ASSERT_FALSE(spec.has_value()) << b.yaml;
    EXPECT_EQ(spec.error().Message(), b.error);
  }
}

TEST(NormalizeScoreSpec, EmbedsContainerFiles) {
  harness::TempDir dir;
  dir.Write("conf/app.conf", "listen 80;\n");
  // The explicit length of 6 is needed because the literal holds a zero byte, at which the plain C
  // string constructor would stop after four bytes.
  dir.Write("conf/logo.bin", std::string("\x89PNG\0\xff", 6));
  std::string absolute = dir.Write("abs.txt", "absolute");
  // `main` lists its files as a map keyed by target and `side` as an array with `target` members,
  // so both shapes are covered, and conf/app.conf is embedded twice.
  nlohmann::json doc = Yaml(
      "containers:\n"
      "  main:\n"
      "    files:\n"
      "      /etc/app.conf: {source: conf/app.conf, mode: '0644'}\n"
      "      /logo: {source: ./conf/logo.bin}\n"
      "      /abs: {source: " +
      absolute +
      "}\n"
      "      /inline: {content: kept}\n"
      "  side:\n"
      "    files: [{target: /t, source: conf/app.conf}]\n");
  base::Result<nlohmann::json> spec = NormalizeScoreSpec(doc, dir.path());
  ASSERT_TRUE(spec.has_value()) << spec.error().Message();
  // A source gives way to the content it names, and `mode` is carried along. The six bytes of
  // logo.bin are not valid UTF-8, so they come out under `binaryContent` as the eight base64
  // characters iVBORwD/.
  EXPECT_EQ((*spec)["containers"], nlohmann::json::parse(R"({
    "main": {"files": {
      "/etc/app.conf": {"content": "listen 80;\n", "mode": "0644"},
      "/logo": {"binaryContent": "iVBORwD/"},
      "/abs": {"content": "absolute"},
      "/inline": {"content": "kept"}}},
    "side": {"files": [{"target": "/t", "content": "listen 80;\n"}]}
  })"));

  // The message quotes the source as written and then the joined path that could not be opened.
  base::Result<nlohmann::json> missing =
      NormalizeScoreSpec(Yaml("containers: {main: {files: {/a: {source: nope.txt}}}}"), dir.path());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(),
            "failed to normalize score file: embedding file 'nope.txt' for container "
            "'main': open " +
                dir.path() + "/nope.txt: no such file or directory");
  base::Result<nlohmann::json> directory =
      NormalizeScoreSpec(Yaml("containers: {main: {files: {/a: {source: conf}}}}"), dir.path());
  ASSERT_FALSE(directory.has_value());
  // Only the part up to the cause is checked for a directory; the system's own wording after it is
  // left open.
  EXPECT_NE(directory.error().Message().find("embedding file 'conf' for container 'main': "),
            std::string::npos)
      << directory.error().Message();
}

}  // namespace
}  // namespace tvx::score
