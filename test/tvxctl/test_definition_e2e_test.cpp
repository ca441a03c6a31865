// resources test-definition through the built tvxctl: no service is called.
#include <gtest/gtest.h>

#include <regex>

#include "test/tvxctl/tvxctl_e2e.hpp"

namespace tvxctl_e2e {
namespace {

// Runs `resources test-definition` of the built program and compares its exit code, standard
// output and standard error with expected text. A test writes a definition, and often an inputs
// file, into a temporary directory, hands their paths to Run, and checks the result. Files must be
// written before the run that names them; Google Test builds a new fixture for each test, so
// nothing carries over. The tests go from resolved placeholders and secret references through
// skeleton generation and the template driver to refused input. Nearly all comparisons are byte
// for byte, so key order, quoting and line ends are part of what they fix.
class TestDefinition : public ::testing::Test {
 protected:
  // Callers pass only what follows the command words: Run({def, "-g"}) runs `resources
  // test-definition <def> -g`. The arguments are taken by value, so the insert changes a private
  // copy and a caller's vector can be used again.
  harness::RunResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                         std::string stdin_data = "") {
    args.insert(args.begin(), {"resources", "test-definition"});
    return Tvxctl(args, home_.path(), std::move(env), std::move(stdin_data));
  }
  // A definition of `driver` whose driver_inputs are the YAML flow map `inputs`.
  std::string Definition(const std::string& name, const std::string& driver, const std::string& inputs) {
    // The texts are pasted in unquoted, so `inputs` has to be a valid flow map by itself. The type
    // is fixed to dns, which is why the outputs of definitions made here end in "type: dns". The
    // result is the path of the written file, ready to be passed to Run.
    return home_.Write(name,
                       "apiVersion: entity.tarvex.example/v1b1\nkind: Definition\nmetadata: {id: def}\n"
                       "entity:\n  name: n\n  type: dns\n  driver_type: " +
                           driver + "\n  driver_inputs: " + inputs + "\n");
  }
  std::string Usage() { return UsageOf("resources test-definition", home_.path()); }

  // Serves both as the program's home and as the place for the test's files, so the expected
  // messages can be built from home_.path().
  harness::TempDir home_;
};

TEST_F(TestDefinition, EchoDriverPrintsTheResolvedInputs) {
  // Covers the ways a value can be filled: a plain number, a placeholder that is the whole value,
  // one that yields a whole map (cfg), and one inside other text (pw). The pw placeholder spells
  // out class and ID, `db.default#shared.test-id`, while the inputs below say just `resources.db`;
  // both must name the same resource.
  std::string def = Definition("d.yaml", "tarvex/echo",
                               "{values: {port: 8080, id: '${context.res.id}', app: '${context.app.id}', "
                               "host: '${resources.dns.outputs.host}', cfg: '${resources.dns.outputs}'}, "
                               "secrets: {pw: 'x-${resources[\"db.default#shared.test-id\"].outputs.pw}'}}");
  // One map for `resources.dns.outputs` has to serve both the whole map and its `host` member. The
  // cookie and resource entries are there to show that the echo driver does not pass them on: the
  // output has a null cookie and only the resolved driver inputs under resource.
  std::string inputs = home_.Write(
      "in.yaml",
      "placeholders:\n  resources.dns.outputs: {host: h.example, n: 1}\n  resources.db.outputs.pw: s3<cr>t\n"
      "  context.app.id: other\ncookie: {kept: no}\nresource: {a: 1}\n");
  // The flag and the inputs file disagree about the app ID on purpose. The output shows `other`,
  // so the file wins over --app.
  harness::RunResult r = Run({def, "-i", inputs, "--app", "my-app"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Keys come out sorted, not in the order of the definition. The key n is quoted because YAML 1.1
  // readers can take a bare n for a boolean. The two IDs are defaults, as neither the inputs nor
  // the arguments give them.
  EXPECT_EQ(r.out,
            "cookie: null\n"
            "id: 012testguresidabc\n"
            "manifests: []\n"
            "resource:\n"
            "  secrets:\n"
            "    pw: x-s3<cr>t\n"
            "  values:\n"
            "    app: other\n"
            "    cfg:\n"
            "      host: h.example\n"
            "      \"n\": 1\n"
            "    host: h.example\n"
            "    id: shared.test-id\n"
            "    port: 8080\n"
            "type: dns\n");

  // Leaving out --app changes nothing here, since the inputs file already supplies context.app.id.
  r = Run({def, "-i", inputs, "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n"
            "  \"cookie\": null,\n"
            "  \"id\": \"012testguresidabc\",\n"
            "  \"manifests\": [],\n"
            "  \"resource\": {\n"
            "    \"secrets\": {\n"
            "      \"pw\": \"x-s3\\u003ccr\\u003et\"\n"
            "    },\n"
            "    \"values\": {\n"
            "      \"app\": \"other\",\n"
            "      \"cfg\": {\n"
            "        \"host\": \"h.example\",\n"
            "        \"n\": 1\n"
            "      },\n"
            "      \"host\": \"h.example\",\n"
            "      \"id\": \"shared.test-id\",\n"
            "      \"port\": 8080\n"
            "    }\n"
            "  },\n"
            "  \"type\": \"dns\"\n"
            "}\n");

  // Without inputs the context comes from the configuration; static is echo too.
  std::string plain = Definition("p.yaml", "tarvex/static", "{values: {app: '${context.app.id}', port: 1}}");
  // The format name is matched by case: "JSON" is not taken for json and the result is printed as
  // YAML.
  r = Run({plain, "-o", "JSON"}, {{"TARVEX_APP", "my-app"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "cookie: null\nid: 012testguresidabc\nmanifests: []\nresource:\n  values:\n    app: my-app\n    "
            "port: 1\n"
            "type: dns\n");
  // "-" reads the definition from standard input.
  r = Run({"-"}, {}, home_.Read("p.yaml"));
  // It is the same definition as before, but now without TARVEX_APP, so context.app.id has no
  // source left and the run fails. The message names the field `app`, which proves that the
  // definition did arrive through standard input.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "unable to replace Placeholder: placeholder `${context.app.id}` for field `app`: can not replace "
            "`${context.app.id}`, not found\n");
}

TEST_F(TestDefinition, SecretReferences) {
  // The url contains `${x}` so that the test can show that a substituted value is not searched for
  // placeholders again. The null under n is for the failing definition further down.
  std::string inputs = home_.Write("in.yaml",
                                   "placeholders:\n  resources.db.outputs: {url: 'postgres://db/${x}'}\n"
                                   "secretRefs:\n  s: {r: top-secret, n: null}\n");
  // These are the accepted shapes: store and ref, the same with a version as a string, references
  // inside a list, and a lone value that is a placeholder.
  std::string def =
      Definition("ok.yaml", "tarvex/echo",
                 "{secret_refs: {plain: {store: s, ref: r}, versioned: {store: s, ref: r, version: '2'}, "
                 "list: [{store: s, ref: r}], conn: {value: '${resources.db.outputs.url}'}}}");
  harness::RunResult r = Run({def, "-i", inputs});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Resolved references appear under `secrets`, in the same nesting as under secret_refs. The
  // version does not affect the lookup: plain and versioned both give top-secret.
  EXPECT_EQ(r.out,
            "cookie: null\nid: 012testguresidabc\nmanifests: []\nresource:\n  secrets:\n"
            "    conn: postgres://db/${x}\n    list:\n    - top-secret\n    plain: top-secret\n"
            "    versioned: top-secret\ntype: dns\n");

  // Each key breaks one rule. In a the version is the number 2, where the accepted form above has
  // the string '2', and it gets the same message as the unknown property in b. A missing ref (e)
  // and a ref that is present but null (f) are told apart.
  def = Definition("bad.yaml", "tarvex/echo",
                   "{secret_refs: {a: {store: s, ref: r, version: 2}, b: {store: s, ref: r, x: 1}, c: text, "
                   "d: {store: nope, ref: r}, e: {store: s, ref: missing}, f: {store: s, ref: n}, "
                   "g: {value: plain}, h: {value: '${x}', other: 1}}}");
  r = Run({def, "-i", inputs});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // All eight errors are gathered in one run, each with the path of its reference, instead of
  // stopping at the first. Standard output stays empty, so the references that could be resolved
  // do not leak out.
  EXPECT_EQ(
      r.err,
      "unable to substitute secret references:\n"
      "  driver_inputs.secret_refs.a: Found a secret ref, but has properties other than \"store\", \"ref\" "
      "and "
      "\"version\". If \"value\" property is specified, it must be a placeholder and must be the only "
      "property.\n"
      "  driver_inputs.secret_refs.b: Found a secret ref, but has properties other than \"store\", \"ref\" "
      "and "
      "\"version\". If \"value\" property is specified, it must be a placeholder and must be the only "
      "property.\n"
      "  driver_inputs.secret_refs.c: Unexpected leaf. In secret_refs leaves must be secret references.\n"
      "  driver_inputs.secret_refs.d: Secret ref input does not have a store with ID \"nope\".\n"
      "  driver_inputs.secret_refs.e: Secret ref input does not have value for ref \"missing\" in store "
      "\"s\".\n"
      "  driver_inputs.secret_refs.f: Secret ref input for ref \"n\" in store \"s\" is null. Not allowed.\n"
      "  driver_inputs.secret_refs.g: Found a secret ref, \"value\" property is not a placeholder. If "
      "\"value\" "
      "property is specified, it must be a placeholder and must be the only property.\n"
      "  driver_inputs.secret_refs.h: Found a secret ref, but has properties other than \"value\". If "
      "\"value\" "
      "property is specified, it must be a placeholder and must be the only property.\n");

  // A reference at the top stands for the whole secrets map, which must be one.
  std::string whole = home_.Write("whole.yaml", "secretRefs:\n  s: {m: {user: u}, r: text}\n");
  // The ref m holds {user: u}, and that map becomes the secrets map itself, without a key around
  // it.
  r = Run({Definition("top.yaml", "tarvex/echo", "{secret_refs: {store: s, ref: m}}"), "-i", whole});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "cookie: null\nid: 012testguresidabc\nmanifests: []\nresource:\n  secrets:\n    user: u\ntype: dns\n");
  // The ref r holds plain text. Deeper down that would be a fine secret, but at the top there is
  // no key to put it under.
  r = Run({Definition("top2.yaml", "tarvex/echo", "{secret_refs: {store: s, ref: r}}"), "-i", whole});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "secret_refs must resolve to a map of secrets, got string\n");

  // The conflict is found before references are resolved: the run below has no inputs file, yet it
  // does not complain about the store s.
  def = Definition("both.yaml", "tarvex/echo", "{secrets: {a: b}, secret_refs: {c: {store: s, ref: r}}}");
  r = Run({def});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "both secrets and secret_refs defined in driver_inputs. Only one can be defined\n");
  // Generation makes the same check but reports it under its own heading and as a list, so both
  // wordings are fixed here.
  r = Run({def, "-g"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "unable to generate inputs due to errors in resource definition:\n"
            "  Both secrets and secret_refs defined in driver_inputs. Only one can be defined.\n");
}

TEST_F(TestDefinition, GenerateWritesTheSkeleton) {
  // Placeholders and references are put at different depths, in maps, in a list and within text,
  // because the skeleton must collect them from everywhere.
  std::string def = Definition("d.yaml", "tarvex/template",
                               "{values: {a: '${context.app.id}', l: ['x ${resources.dns.outputs.host}']}, "
                               "secret_refs: {p: {store: s, ref: r}, q: [{store: s, ref: r2}], v: {value: "
                               "'${resources.db.outputs.pw}'}}}");
  harness::RunResult r = Run({def, "--generate"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Each placeholder and each ref becomes an empty string to fill in. The refs r and r2 come from
  // different places but share the one store s. The reference v, which has a value, adds its
  // placeholder and no store entry.
  EXPECT_EQ(r.out,
            "cookie: null\n"
            "placeholders:\n"
            "  context.app.id: \"\"\n"
            "  resources.db.outputs.pw: \"\"\n"
            "  resources.dns.outputs.host: \"\"\n"
            "resource: {}\n"
            "secretRefs:\n"
            "  s:\n"
            "    r: \"\"\n"
            "    r2: \"\"\n");
  r = Run({def, "-g", "-o", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The JSON form has its own key order at the top, with resource before cookie, unlike the sorted
  // YAML. Comparing text instead of parsed data is what holds that order in place.
  EXPECT_EQ(r.out,
            "{\n"
            "  \"placeholders\": {\n"
            "    \"context.app.id\": \"\",\n"
            "    \"resources.db.outputs.pw\": \"\",\n"
            "    \"resources.dns.outputs.host\": \"\"\n"
            "  },\n"
            "  \"resource\": {},\n"
            "  \"cookie\": null,\n"
            "  \"secretRefs\": {\n"
            "    \"s\": {\n"
            "      \"r\": \"\",\n"
            "      \"r2\": \"\"\n"
            "    }\n"
            "  }\n"
            "}\n");

  // Two placeholders are well formed but of no known kind; `a..b` cannot be parsed at all, and its
  // error carries no field path. The three are still reported together.
  def = Definition("bad.yaml", "tarvex/echo",
                   "{values: {a: '${foo.bar}', b: ['${a..b}']}, secrets: {c: '${x}'}}");
  r = Run({def, "-g"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "unable to generate inputs due to errors in resource definition:\n"
            "  driver_inputs.values.a: Unrecognized placeholder format foo.bar\n"
            "  unacceptable placeholder format: ..\n"
            "  driver_inputs.secrets.c: Unrecognized placeholder format x\n");
  // No in.yaml was written in this test and def is still the faulty definition, yet only the clash
  // of flags is reported. The flags are therefore checked before either file matters.
  r = Run({def, "-g", "-i", "in.yaml"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "cannot use both --inputs and --generate\n");
}

TEST_F(TestDefinition, TemplateDriverRunsTheShippedExample) {
  // Without the variable the examples are looked up relative to the working directory, so the test
  // then has to be started from the source root.
  const char* src = std::getenv("TVX_SOURCE_DIR");
  std::string dir = std::string(src ? src : ".") + "/examples/";
  harness::RunResult r = Run({dir + "postgres-definition.yaml", "-i", dir + "postgres-inputs.yaml"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The rendered name, orders plus the default resource ID, has to agree in both manifests, in
  // serviceName and in the host value.
  EXPECT_EQ(r.out,
            "cookie: null\n"
            "id: 012testguresidabc\n"
            "manifests:\n"
            "- data:\n"
            "    apiVersion: v1\n"
            "    kind: Service\n"
            "    metadata:\n"
            "      name: orders-012testguresidabc\n"
            "    spec:\n"
            "      ports:\n"
            "      - port: 5432\n"
            "  location: namespace\n"
            "- data:\n"
            "    apiVersion: apps/v1\n"
            "    kind: StatefulSet\n"
            "    metadata:\n"
            "      name: orders-012testguresidabc\n"
            "    spec:\n"
            "      serviceName: orders-012testguresidabc\n"
            "      template:\n"
            "        spec:\n"
            "          containers:\n"
            "          - image: postgres:16\n"
            "            name: postgres\n"
            "            ports:\n"
            "            - containerPort: 5432\n"
            "  location: namespace\n"
            "resource:\n"
            "  secrets:\n"
            "    password: not-a-real-password\n"
            "  values:\n"
            "    host: orders-012testguresidabc.shop.svc.cluster.local\n"
            "    name: orders\n"
            "    port: 5432\n"
            "type: postgres\n");
}

// The program loads the C math library with its first use: rounding and
// float formatting give the library's results.
TEST_F(TestDefinition, TemplateDriverComputesWithTheMathLibrary) {
  // The text passes through three readers. C++ turns \\n into \n, the double-quoted YAML string
  // turns that into a line break, and the template then renders one `key: value` line each. The
  // quotes around f keep its result a string when the rendered text is read as YAML again.
  std::string def = Definition(
      "m.yaml", "tarvex/template",
      "{values: {templates: {outputs: \"r: {{ round 3.14159 2 }}\\nh: {{ round 2.5 0 }}\\n"
      "d: {{ round -1.005 2 0.4 }}\\nf: '{{ printf \\\"%b %x %e\\\" 1.5 0.1 12345.678 }}'\\n"
      "s: {{ round 1234.5678 -2 }}\"}}}");
  harness::RunResult r = Run({def});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Half rounds up in `round 2.5 0`, giving 3, and negative places round left of the point, so
  // 1234.5678 at -2 gives 1200. For %b the number is mantissa and power of two: 6755399441055744
  // times 2 to the -52 is 1.5.
  EXPECT_EQ(r.out,
            "cookie: null\n"
            "id: 012testguresidabc\n"
            "manifests: []\n"
            "resource:\n"
            "  values:\n"
            "    d: -1.01\n"
            "    f: 6755399441055744p-52 0x1.999999999999ap-04 1.234568e+04\n"
            "    h: 3\n"
            "    r: 3.14\n"
            "    s: 1200\n"
            "type: dns\n");
}

TEST_F(TestDefinition, TemplateDriverFailures) {
  // The rows follow the stages of the driver: parsing a template, executing it, checking the shape
  // of what it rendered, and finally printing the result.
  struct Case {
    std::string templates;
    // This is the whole of standard error. Paths in it quote keys that are not plain names, as in
    // .manifests["my-app"] beside .manifests.a.
    std::string err;
  } cases[] = {
      {"{outputs: '{{ .id '}", "error parsing template: .outputs.values:1: unclosed action\n"},
      {"{manifests: {m: '{{ fail \"stop\" }}'}}",
       "error executing template: .manifests.m:1:3: executing \".manifests.m\" at <fail \"stop\">: error "
       "calling fail: "
       "stop\n"},
      {"{outputs: '- {{ .id }}'}", "output .resource.values should be object, got []interface {}\n"},
      {"{manifests: 'a: {location: 5, data: {}}'}",
       "\"location\" property on Manifest object must be a string, got number, error in .manifests.a\n"},
      {"{manifests: 'my-app: {location: x, data: 1}'}",
       "\"data\" property on Manifest object must be an object, got number, error in "
       ".manifests[\"my-app\"]\n"},
      // The printer's failure is the command's.
      {"{outputs: 'v: .nan'}", "failed to print an object: json: unsupported value: NaN\n"},
  };
  for (const Case& c : cases) {
    std::string def = Definition("t.yaml", "tarvex/template", "{values: {templates: " + c.templates + "}}");
    harness::RunResult r = Run({def});
    EXPECT_EQ(r.exit_code, 1) << c.templates;
    // Nothing may be printed before the failure, which matters most for the NaN row, where the
    // error arises only while the result is being printed.
    EXPECT_EQ(r.out, "") << c.templates;
    EXPECT_EQ(r.err, c.err);
  }

  // Output that is not YAML is logged by template and reader's error, never with the rendered text.
  std::string def = Definition(
      "t.yaml", "tarvex/template",
      "{values: {templates: {outputs: '{{ .driver.secrets.pw }}: b: c'}}, secrets: {pw: hunter2}}");
  // The template renders to `hunter2: b: c`, and the second colon makes that invalid YAML, so the
  // reader fails on text that contains the secret.
  harness::RunResult r = Run({def});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // A pattern is needed because the log line starts with the current time. regex_match has to
  // cover the entire text, so the secret showing up anywhere in standard error would fail the
  // test.
  EXPECT_TRUE(std::regex_match(
      r.err,
      std::regex(
          "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ERROR Generated template was not valid YAML "
          "template=\"\\.outputs\\.values\" err=\"yaml: mapping values are not allowed in this context\"\n"
          "generated template \\.outputs\\.values was not valid YAML: yaml: mapping values are not "
          "allowed in this context\n")))
      << r.err;
}

TEST_F(TestDefinition, RefusedInputs) {
  // This has to come before the table, whose rows read d.yaml back to build a file with two
  // documents.
  std::string def = Definition("d.yaml", "tarvex/echo", "{values: {a: '${context.res.id}'}}");
  struct Case {
    // The files are written while the table is being built, so they all exist before the first
    // run. An empty file gets the multi-part message too, as the rule is exactly one object.
    std::vector<std::string> args;
    // Some rows also fix the order of checks. With the terraform driver an unknown placeholder is
    // reported first, and the driver itself is refused only once the placeholders resolve. For the
    // key 'a b' the message ends in the offending character, a space, hence the two spaces there.
    std::string err;
    // The rows leave this out, so each expects 1. The file that exits with 20 is handled after the
    // loop.
    int code = 1;
  } cases[] = {
      {{}, "accepts 1 arg(s), received 0\n"},
      {{def, def}, "accepts 1 arg(s), received 2\n"},
      {{home_.Write("two.yaml", home_.Read("d.yaml") + "---\n" + home_.Read("d.yaml"))},
       home_.path() + "/two.yaml is a multi-part YAML. Must only contain 1 object\n"},
      {{home_.Write("empty.yaml", "")},
       home_.path() + "/empty.yaml is a multi-part YAML. Must only contain 1 object\n"},
      {{home_.Write("app.yaml", "apiVersion: v1\nkind: Application\nmetadata: {id: a}\nentity: {name: A}\n")},
       home_.path() + "/app.yaml is not a Resource Definition\n"},
      {{def, "-i", home_.Write("in2.yaml", "a: 1\n---\nb: 2\n")},
       "reading input file " + home_.path() + "/in2.yaml: " + home_.path() +
           "/in2.yaml is a multi-part YAML document. Must only contain a single document\n"},
      {{def, "-i", home_.Write("in3.yaml", "placeholders: [1]\n")},
       "reading input file " + home_.path() +
           "/in3.yaml: yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into map[string]interface "
           "{}\n"},
      {{def, "-i", home_.Write("in4.yaml", "placeholders: {'a b': 1}\n")},
       "unable to parse Placeholders: unacceptable placeholder format:  \n"},
      {{def, "-i", home_.Write("in5.yaml", "placeholders: {resources.dns: 1, context.res.id: 7}\n")},
       "unable to parse Placeholders: can not replace `resources.dns`, unknown resource id\n"},
      {{def, "-i", home_.Write("in6.yaml", "placeholders: {context.res.guresid: 7}\n")},
       "context.res.guresid must be a string, got number\n"},
      // The inputs name another class and ID than the context's, so they do not serve the placeholder.
      {{Definition("r.yaml", "tarvex/echo", "{values: {host: '${resources.dns.outputs.host}'}}"), "-i",
        home_.Write("in7.yaml", "placeholders:\n  resources['dns.other#x'].outputs: {host: h}\n")},
       "unable to replace Placeholder: placeholder `${resources.dns.outputs.host}` for field `host`: can not "
       "replace "
       "`${resources.dns.outputs.host}`, not found\n"},
      {{Definition("x.yaml", "tarvex/terraform", "{values: {a: '${nope}'}}")},
       "unable to replace Placeholder: placeholder `${nope}` for field `a`: can not replace `${nope}`, not "
       "found\n"},
      {{Definition("y.yaml", "tarvex/terraform", "{values: {a: '${context.res.id}'}}")},
       "the driver tarvex/terraform may have side effects. The test-definition command can only be used with "
       "tarvex/echo and tarvex/template\n"},
  };
  for (const Case& c : cases) {
    harness::RunResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }

  // A file that cannot be parsed is a validation error, with its own exit code and the usage text
  // after the message, so it does not fit the table.
  harness::RunResult r = Run({home_.Write("broken.yaml", "a: [")});
  EXPECT_EQ(r.exit_code, 20);
  // The path is expected twice, once from the outer message and once from the reader's error
  // beneath it.
  EXPECT_EQ(r.err, "Validation error: Unable to parse " + home_.path() + "/broken.yaml\n\t" + home_.path() +
                       "/broken.yaml: failed to read: yaml: line 1: did not find expected node content\n\n" +
                       Usage());
}

}  // namespace
}  // namespace tvxctl_e2e
