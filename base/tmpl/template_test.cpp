/*
 * Checks the template language from the outside: texts are parsed, executed against data, and
 * compared with the exact output or error message. Most tests are tables of Case rows that
 * RunCases takes through Template::Parse and Execute, usually with the values from Data. The tests
 * for depth, output size, step count and nesting build their templates by hand, because they need
 * special limits or generated text. Version supplies a record with a field and a method for the
 * last table. The function map is empty throughout, so templates can call only builtins.
 */
#include "base/tmpl/template.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace base::tmpl {
namespace {

Value S(std::string s) { return Value::String(std::move(s)); }
Value I(int64_t i) { return Value::Int(i); }
Value F(double f) { return Value::Float(f); }
Value L(std::vector<Value> v) { return Value::List(std::move(v)); }
Value M(std::map<std::string, Value, std::less<>> m) { return Value::Map(std::move(m)); }

// The data most rows run against.
Value Data() {
  // Many rows depend on small differences here. nullEntry exists but holds null, so a field below
  // it is an error, while a field below a key that is absent prints <no value>. The inner map
  // names b before a to show that output follows key order. Changing an entry can alter expected
  // texts in several tables, including error messages that print a whole list.
  return M({{"text", S("hello")},
            {"empty", S("")},
            {"other", S("other")},
            {"nullEntry", Value::Null()},
            {"zero", I(0)},
            {"three", I(3)},
            {"float", F(3)},
            {"million", F(1e6)},
            {"list", L({S("a"), I(1), Value::Null()})},
            {"emptyList", L({})},
            {"emptyMap", M({})},
            {"map", M({{"b", I(2)}, {"a", I(1)}})},
            {"nested", M({{"inner", M({{"x", S("deep")}})}})},
            {"t", Value::Bool(true)},
            {"f", Value::Bool(false)}});
}

// One table row. The pointers refer to string literals, and text ends at the first NUL, so a row
// cannot hold one. Rows that expect success leave out the last member.
struct Case {
  const char* name;
  const char* text;
  const char* want;  // output, or the error text when `error` is set
  bool error = false;
};

// Runs the rows against the same data under the template name t, which is why expected errors
// begin with "template: t:". An error row may fail in Parse or in Execute; the exact message shows
// which stage was meant, since execution errors also carry a column and the executing template.
void RunCases(const std::vector<Case>& cases, const Value& data) {
  for (const Case& c : cases) {
    // Adds the row name to failure output, as the assertions below are shared by all rows.
    SCOPED_TRACE(c.name);
    auto t = Template::Parse("t", c.text, FuncMap{});
    if (!t) {
      // A parse failure is a test failure unless the row expects an error, and the message is
      // compared only in that case. There is no template to execute afterwards, so the loop moves
      // on.
      EXPECT_TRUE(c.error) << "parse failed: " << t.error().Message();
      if (c.error) {
        EXPECT_EQ(t.error().Message(), c.want);
      }
      continue;
    }
    auto out = t->Execute(data);
    if (c.error) {
      // ASSERT leaves RunCases at once, which keeps the next line from reading an error that does
      // not exist. It also skips the remaining rows of the table, unlike the EXPECT checks.
      ASSERT_FALSE(out.has_value()) << "output: " << *out;
      EXPECT_EQ(out.error().Message(), c.want);
    } else {
      ASSERT_TRUE(out.has_value()) << out.error().Message();
      EXPECT_EQ(*out, c.want);
    }
  }
}

// Covers the language constructs and the builtins. Null prints as <no value> on its own but as
// <nil> inside a list or through print. A dash trims only when a space separates it from the
// content, so {{-3}} is a negative number. A second definition with a blank body leaves the first
// in place, while one with content is a parse error in a later table.
TEST(TemplateTest, Constructs) {
  // Some rows need tracing. A piped value becomes the last argument, so in the printf row %d
  // receives the string a and %s receives 3, and both report a bad verb. In the break and continue
  // row, index 0 is skipped and index 2 stops the loop before printing, leaving only the 1. print
  // puts a space between two operands when neither is a string, hence a1 2b<nil>. Indexing a
  // string yields a byte, 101 for e.
  RunCases(
      {
          {"text", "plain text", "plain text"},
          {"trim both", "a {{- 1 -}} b", "a1b"},
          {"dash is a sign without space", "{{-3}}", "-3"},
          {"trim newlines", "a \n\t{{- 1}}\n", "a1\n"},
          {"comment", "a{{/* c */}}b", "ab"},
          {"trimmed comment", "a {{- /* c */ -}} b", "ab"},
          {"missing key", "{{ .missing }}", "<no value>"},
          {"missing chain", "{{ .missing.deeper }}", "<no value>"},
          {"null entry", "{{ .nullEntry }}", "<no value>"},
          {"nested field", "{{ .nested.inner.x }}", "deep"},
          {"if empty string", "{{ if .empty }}x{{ else }}y{{ end }}", "y"},
          {"if false kinds",
           "{{if .emptyList}}1{{end}}{{if .emptyMap}}2{{end}}{{if 0}}3{{end}}{{if 0.0}}4{{end}}"
           "{{if .f}}5{{end}}{{if .nullEntry}}6{{end}}{{if .missing}}7{{end}}",
           ""},
          {"else if", "{{if .f}}a{{else if .t}}b{{else}}c{{end}}", "b"},
          {"else with", "{{with .missing}}a{{else with .text}}{{.}}{{end}}", "hello"},
          {"with dot", "{{with .nested.inner}}{{.x}}{{end}}", "deep"},
          {"range empty", "{{ range .emptyList }}[{{ . }}]{{ else }}none{{ end }}", "none"},
          {"range list", "{{range $i, $e := .list}}{{$i}}={{$e}};{{end}}", "0=a;1=1;2=<no value>;"},
          {"range map order", "{{range $k, $v := .map}}{{$k}}{{$v}}{{end}}", "a1b2"},
          {"range break continue",
           "{{range $i, $e := .list}}{{if eq $i 0}}{{continue}}{{end}}{{if eq $i "
           "2}}{{break}}{{end}}{{$e}}{{end}}",
           "1"},
          {"variable scope", "{{ $x := 1 }}{{ if true }}{{ $x = 2 }}{{ end }}{{ $x }}", "2"},
          {"root variable", "{{with .nested}}{{$.text}}{{end}}", "hello"},
          {"define and template", "{{define \"x\"}}[{{.}}]{{end}}{{template \"x\" .text}}", "[hello]"},
          {"block", "{{block \"b\" .three}}<{{.}}>{{end}}", "<3>"},
          {"empty redefinition keeps first",
           "{{define \"x\"}}one{{end}}{{define \"x\"}} {{end}}{{template \"x\"}}", "one"},
          {"pipeline final argument", "{{ .three | printf \"%d-%s\" \"a\" }}", "%!d(string=a)-%!s(int=3)"},
          {"parenthesized", "{{ printf \"%s\" (print 1 2) }}", "1 2"},
          {"and short circuit", "{{ and 0 .x.y }}", "0"},
          {"or picks", "{{ or .empty .other }}", "other"},
          {"not", "{{ not .empty }}", "true"},
          {"len", "{{ len .text }} {{ len .list }} {{ len .map }}", "5 3 2"},
          {"index", "{{ index .list 0 }} {{ index .map \"b\" }} {{ index .text 1 }} {{ index .map \"zz\" }}",
           "a 2 101 <no value>"},
          {"slice builtin", "{{ slice .text 1 3 }} {{ slice .list 1 }}", "el [1 <nil>]"},
          {"print spacing", "{{ print \"a\" 1 2 \"b\" nil }}", "a1 2b<nil>"},
          {"println", "{{ println 1 \"a\" }}", "1 a\n"},
          {"html", "{{ html \"<a href='x'>&\\\"\" }}", "&lt;a href=&#39;x&#39;&gt;&amp;&#34;"},
          {"js", "{{ js \"a'b\\\"<>&=\\n\" }}", "a\\'b\\\"\\u003C\\u003E\\u0026\\u003D\\u000A"},
          {"urlquery", "{{ urlquery \"a b&c/é\" }}", "a+b%26c%2F%C3%A9"},
          {"eq any", "{{ eq 3 1 2 3 }} {{ eq .missing 3 }} {{ ne 1 2 }}", "true false true"},
          {"ordering", "{{ lt 1 2 }} {{ le 2 2 }} {{ gt \"b\" \"a\" }} {{ ge 1.5 2.5 }}",
           "true true true false"},
          {"char constant", "{{ 'a' }} {{ printf \"%c\" 'x' }}", "97 x"},
          {"number forms", "{{ 0x1F }} {{ 0o17 }} {{ 017 }} {{ 0b101 }} {{ 1_000 }} {{ 1.5e3 }} {{ 0x1p-2 }}",
           "31 15 15 5 1000 1500 0.25"},
          {"complex", "{{ 1i }} {{ 2+3i }}", "(0+1i) (2+3i)"},
          {"raw string", "{{ `a\\n` }}", "a\\n"},
      },
      Data());
}

// Pins down how values turn into text, both directly and through printf. Floats switch to exponent
// form at 1e6 and below 1e-4, while the integer 1000000 stays plain. Formatting mistakes do not
// stop execution: they appear in the output as %! markers for a bad verb, a missing argument or an
// extra one.
TEST(TemplateTest, Printing) {
  // In the index and star row, %[1]d sets the position so that the next argument is the second.
  // %*d then takes width 2 and value 3, and %.*f takes precision 4 and value 2, an integer that f
  // cannot print, giving 0002 in the marker. The unused 3.14159 is not reported as extra once
  // indexes were used. In the verbs row, %04d of -7 counts the sign in its width and gives -007.
  RunCases(
      {
          {"floats",
           "{{.million}} {{.float}} {{ 123456.0 }} {{ 0.00001 }} {{ 0.0001 }} {{ 1234567.0 }} {{ 2.5 }}",
           "1e+06 3 123456 1e-05 0.0001 1.234567e+06 2.5"},
          {"integer million", "{{ 1000000 }}", "1000000"},
          {"list", "{{ .list }}", "[a 1 <nil>]"},
          {"map", "{{ .map }}", "map[a:1 b:2]"},
          {"printf missing", "{{ printf \"%s %s\" \"a\" }}", "a %!s(MISSING)"},
          {"printf extra", "{{ printf \"%d\" 1 2 \"x\" }}", "1%!(EXTRA int=2, string=x)"},
          {"printf verbs",
           "{{ printf \"%5.2f|%-4d|%04d|%x|%X|%o|%O|%b|%q|%q|%U|%#U|%t|%T|%T|%e|%g|%%\" 3.14159 7 -7 255 255 "
           "8 8 5 "
           "\"a\\\"b\" 65 65 65 true .list .map 1234.5678 0.000012 }}",
           " 3.14|7   |-007|ff|FF|10|0o10|101|\"a\\\"b\"|'A'|U+0041|U+0041 'A'|true|[]interface "
           "{}|map[string]"
           "interface {}|1.234568e+03|1.2e-05|%"},
          {"printf bad verb", "{{ printf \"%d\" \"hi\" }}", "%!d(string=hi)"},
          {"printf list verb", "{{ printf \"%d\" .list }}", "[%!d(string=a) 1 <nil>]"},
          {"printf nil", "{{ printf \"%v %s %d\" nil nil nil }}", "<nil> %!s(<nil>) %!d(<nil>)"},
          {"printf index and star", "{{ printf \"%[2]d %[1]d %*d|%.*f\" 1 2 3 4 2 3.14159 }}",
           "2 1  3|%!f(int=0002)"},
          {"printf string hex", "{{ printf \"%x % X %#x\" \"hi\" \"hi\" \"hi\" }}", "6869 68 69 0x6869"},
          {"printf precision string", "{{ printf \"%.2s|%5s|%-5s|\" \"hello\" \"ab\" \"ab\" }}",
           "he|   ab|ab   |"},
      },
      Data());
}

TEST(TemplateTest, ParseErrors) {
  // The unsigned overflow row is the exception, as its message comes from execution.
  // 18446744073709551615 still fits 64 unsigned bits and parses, but it cannot become an int when
  // evaluated. 99999999999999999999 fits neither range and fails in the parser. The bad escape row
  // holds \' inside double quotes, where only the double quote may be escaped.
  RunCases(
      {
          {"unclosed action", "a\n{{ if", "template: t:2: unclosed action", true},
          {"unclosed action spanning lines", "{{ 1\n\n", "template: t:3: unclosed action started at t:1",
           true},
          {"unclosed comment", "{{/* x", "template: t:1: unclosed comment", true},
          {"comment before delimiter", "{{/* x */ }}", "template: t:1: comment ends before closing delimiter",
           true},
          {"missing value", "{{if}}{{end}}", "template: t:1: missing value for if", true},
          {"missing value command", "{{}}", "template: t:1: missing value for command", true},
          {"non executable stage", "{{ 1 | 2 }}", "template: t:1: non executable command in pipeline stage 2",
           true},
          {"variable stage", "{{ $x := 1 }}{{ 1 | $x }}",
           "template: t:1: non executable command in pipeline stage 2", true},
          {"nil command", "{{ nil }}", "template: t:1: nil is not a command", true},
          {"undefined variable", "{{ $x }}", "template: t:1: undefined variable \"$x\"", true},
          {"variable out of scope", "{{ if true }}{{ $y := 1 }}{{ end }}{{ $y }}",
           "template: t:1: undefined variable \"$y\"", true},
          {"undefined function", "{{ env \"HOME\" }}", "template: t:1: function \"env\" not defined", true},
          {"dot after literal", "{{ \"x\".y }}", "template: t:1: unexpected . after term \"\\\"x\\\"\"",
           true},
          {"unexpected end", "{{ end }}", "template: t:1: unexpected {{end}}", true},
          {"unexpected else in range", "{{range .}}{{else}}{{else}}{{end}}",
           "template: t:1: expected end; found {{else}}", true},
          {"unexpected token", "{{ if 1 }}{{ else 3 }}{{ end }}", "template: t:1: unexpected \"3\" in else",
           true},
          {"break outside", "{{ break }}", "template: t:1: {{break}} outside {{range}}", true},
          {"continue outside", "{{ continue }}", "template: t:1: {{continue}} outside {{range}}", true},
          {"too many declarations", "{{ range $a, $b, $c := . }}{{ end }}",
           "template: t:1: too many declarations in range", true},
          {"multiple definition", "{{define \"x\"}}a{{end}}\n{{define \"x\"}}b{{end}}",
           "template: t:2: template: multiple definition of template \"x\"", true},
          {"bad escape", "{{ \"\\'\" }}", "template: t:1: invalid syntax", true},
          {"unterminated string", "{{ \"abc }}", "template: t:1: unterminated quoted string", true},
          {"unterminated raw", "{{ `abc }}", "template: t:1: unterminated raw quoted string", true},
          {"unterminated char", "{{ 'a }}", "template: t:1: unterminated character constant", true},
          {"bad number", "{{ 3k }}", "template: t:1: bad number syntax: \"3k\"", true},
          {"right paren", "{{ ) }}", "template: t:1: unexpected right paren", true},
          {"left paren", "{{ ( 1 }}", "template: t:1: unclosed left paren", true},
          {"expected declare", "{{ $x := 1 }}{{ $x : 1 }}", "template: t:1: expected :=", true},
          {"bad character", "{{ .x-1 }}", "template: t:1: bad character U+002D '-'", true},
          {"unrecognized character", "{{ \x01 }}", "template: t:1: unrecognized character in action: U+0001",
           true},
          {"unexpected eof", "{{ if 1 }}x", "template: t:1: unexpected EOF", true},
          {"define not at top", "{{ if 1 }}{{ define \"x\" }}{{ end }}{{ end }}",
           "template: t:1: unexpected <define> in command", true},
          {"unsigned overflow", "{{ 18446744073709551615 }}",
           "template: t:1:3: executing \"t\" at <18446744073709551615>: 18446744073709551615 overflows int",
           true},
          {"integer overflow", "{{ 99999999999999999999 }}",
           "template: t:1: integer overflow: \"99999999999999999999\"", true},
      },
      Data());
}

TEST(TemplateTest, ExecErrors) {
  // The row about partial output has the text abc before the failing action, and RunCases requires
  // that the result hold no value, so that text must be dropped. The row with an error inside a
  // define checks that the message names the inner template d, not the one being executed from
  // outside.
  RunCases(
      {
          {"nil pointer", "{{ .nullEntry.deeper }}",
           "template: t:1:13: executing \"t\" at <.nullEntry.deeper>: nil pointer evaluating interface "
           "{}.deeper",
           true},
          {"field on string", "{{ .text.deeper }}",
           "template: t:1:8: executing \"t\" at <.text.deeper>: can't evaluate field deeper in type string",
           true},
          {"field with args", "{{ .map.a 1 }}",
           "template: t:1:7: executing \"t\" at <.map.a>: a is not a method but has arguments", true},
          {"range number", "{{ range 3 }}{{ end }}",
           "template: t:1:9: executing \"t\" at <3>: range can't iterate over 3", true},
          {"incompatible", "{{ eq .float 3 }}",
           "template: t:1:3: executing \"t\" at <eq .float 3>: error calling eq: incompatible types for "
           "comparison",
           true},
          {"invalid ordering", "{{ lt true false }}",
           "template: t:1:3: executing \"t\" at <lt true false>: error calling lt: invalid type for "
           "comparison",
           true},
          {"non comparable", "{{ eq .list .list }}",
           "template: t:1:3: executing \"t\" at <eq .list .list>: error calling eq: non-comparable type [a "
           "%!s(int=1) <nil>]: "
           "[]interface {}",
           true},
          {"missing comparison", "{{ eq 1 }}",
           "template: t:1:3: executing \"t\" at <eq 1>: error calling eq: missing argument for comparison",
           true},
          {"template not defined", "{{ template \"y\" }}",
           "template: t:1:12: executing \"t\" at <{{template \"y\"}}>: template \"y\" not defined", true},
          {"wrong args", "{{ len 1 2 }}",
           "template: t:1:3: executing \"t\" at <len>: wrong number of args for len: want 1 got 2", true},
          {"wrong args variadic", "{{ printf }}",
           "template: t:1:3: executing \"t\" at <printf>: wrong number of args for printf: want at least 1 "
           "got 0",
           true},
          {"expected string", "{{ printf 1 }}",
           "template: t:1:10: executing \"t\" at <1>: expected string; found 1", true},
          {"wrong type", "{{ printf .three }}",
           "template: t:1:10: executing \"t\" at <.three>: wrong type for value; expected string; got int",
           true},
          {"invalid value", "{{ printf .missing }}",
           "template: t:1:10: executing \"t\" at <.missing>: invalid value; expected string", true},
          {"index out of range", "{{ index .list 5 }}",
           "template: t:1:3: executing \"t\" at <index .list 5>: error calling index: index out of range: 5",
           true},
          {"index of nil", "{{ index nil 1 }}",
           "template: t:1:3: executing \"t\" at <index nil 1>: error calling index: index of untyped nil",
           true},
          {"len of number", "{{ len 3 }}",
           "template: t:1:3: executing \"t\" at <len 3>: error calling len: len of type int", true},
          {"len of null", "{{ len .nullEntry }}",
           "template: t:1:3: executing \"t\" at <len .nullEntry>: error calling len: len of nil pointer",
           true},
          {"error in define names it", "{{define \"d\"}}\n  {{ .x.y }}{{end}}{{template \"d\" .text}}",
           "template: t:2:7: executing \"d\" at <.x.y>: can't evaluate field x in type string", true},
          {"no partial output", "abc{{ .nullEntry.x }}",
           "template: t:1:16: executing \"t\" at <.nullEntry.x>: nil pointer evaluating interface {}.x",
           true},
          {"not a function", "{{ .text 1 }}",
           "template: t:1:3: executing \"t\" at <.text>: text is not a method but has arguments", true},
          {"argument to non-function", "{{ $x := 1 }}{{ $x 2 }}",
           "template: t:1:16: executing \"t\" at <$x>: can't give argument to non-function $x", true},
      },
      Data());
}

// Template r calls itself without a condition, so only the depth limit can end it. Execute uses
// the default limits, whose depth appears in the message. The position must be the inner call: the
// define action takes 14 characters and the name follows 11 later, giving column 25 and executing
// "r".
TEST(TemplateTest, DepthLimitIsAnError) {
  auto t = Template::Parse("t", "{{define \"r\"}}{{template \"r\" .}}{{end}}{{template \"r\" .}}", FuncMap{});
  ASSERT_TRUE(t.has_value());
  auto out = t->Execute(Value());
  ASSERT_FALSE(out.has_value());
  EXPECT_THAT(out.error().Message(), testing::HasSubstr("exceeded maximum template depth (100000)"));
  EXPECT_THAT(out.error().Message(), testing::StartsWith("template: t:1:25: executing \"r\""));
}

// The inner range walks $, the root list, because dot is a single number by then. With 2000 items
// that makes 4,000,000 writes of 1000 bytes, far beyond both limits tested here.
TEST(TemplateTest, OutputAndStepLimitsAreErrors) {
  auto t = Template::Parse("t", "{{range .}}{{range $}}{{printf \"%1000d\" 1}}{{end}}{{end}}", FuncMap{});
  ASSERT_TRUE(t.has_value());
  std::vector<Value> items(2000, I(1));
  Limits small;
  // 1048 writes make 1,048,000 bytes and still fit; the next one passes 1,048,576, well within the
  // first outer item.
  small.max_bytes = 1 << 20;
  auto out = t->Execute(L(items), small);
  ASSERT_FALSE(out.has_value());
  EXPECT_THAT(out.error().Message(), testing::HasSubstr("output exceeds the limit of 1048576 bytes"));
  // The whole output would be about 4e9 bytes, below 2^40, so the byte limit cannot fire before
  // the step limit. The shift needs size_t because 1 << 40 overflows an int.
  small.max_bytes = size_t{1} << 40;
  small.max_steps = 10000;
  out = t->Execute(L(items), small);
  ASSERT_FALSE(out.has_value());
  EXPECT_THAT(out.error().Message(), testing::HasSubstr("execution exceeds the limit of 10000 steps"));
}

// Very deep nesting must end in an ordinary parse error. Both parentheses inside one expression
// and nested control blocks are tried, and they share the same message.
TEST(TemplateTest, DeepNestingDoesNotCrash) {
  std::string parens(20000, '(');
  auto t = Template::Parse("t", "{{" + parens + "1" + std::string(20000, ')') + "}}", FuncMap{});
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error().Message(), "template: t:1: max expression depth exceeded");
  std::string ifs;
  // The blocks are left without an end on purpose. The depth error has to come while they are
  // being opened, before the parser reaches the end of the text and can report an unexpected EOF.
  for (int i = 0; i < 20000; ++i) ifs += "{{if 1}}";
  t = Template::Parse("t", ifs, FuncMap{});
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error().Message(), "template: t:1: max expression depth exceeded");
}

// A record with a field, a method and a text form, as later function families return.
class Version : public Record {
 public:
  // This name is what %T prints and what the error for an unknown member quotes.
  std::string TypeName() const override { return "*semver.Version"; }
  std::string KindName() const override { return "ptr"; }
  // The text form is used both when the record is printed directly and for %s.
  std::optional<std::string> Text() const override { return "1.2.3"; }
  // nullopt means there is no such field. For Nope both this and Method come back empty, which
  // leads to the expected "can't evaluate field" error.
  std::optional<Value> Field(std::string_view name) const override {
    if (name == "Major") return I(1);
    return std::nullopt;
  }
  // A null pointer means there is no such method. A match builds a new Func on each call, and the
  // returned shared_ptr keeps it alive for the caller.
  std::shared_ptr<const Func> Method(std::string_view name) const override {
    if (name != "Add") return nullptr;
    auto f = std::make_shared<Func>();
    f->params = {IntParam()};
    // The function reads its first argument without checking the count or kind, so it depends on
    // the single integer parameter declared above.
    f->impl = [](std::span<const Value> a) -> base::Result<Value> { return I(a[0].integer() + 1); };
    return f;
  }
};

// Checks that a record behaves like other values in a template. Add works with a written argument,
// 41 giving 42, and with a piped one, 1 giving 2. Major is a plain field, so an argument after it
// is an error whose wording differs from that for a map entry.
TEST(TemplateTest, Records) {
  // The record sits under a key, so its members are reached through .v, and the columns in the
  // errors point at the second dot, offset 5.
  Value data = M({{"v", Value::Of(std::make_shared<Version>())}});
  RunCases(
      {
          {"prints its text", "{{ .v }} {{ printf \"%s|%T\" .v .v }}", "1.2.3 1.2.3|*semver.Version"},
          {"field", "{{ .v.Major }}", "1"},
          {"method", "{{ .v.Add 41 }} {{ 1 | .v.Add }}", "42 2"},
          {"field with args", "{{ .v.Major 1 }}",
           "template: t:1:5: executing \"t\" at <.v.Major>: Major has arguments but cannot be invoked as "
           "function",
           true},
          {"unknown member", "{{ .v.Nope }}",
           "template: t:1:5: executing \"t\" at <.v.Nope>: can't evaluate field Nope in type *semver.Version",
           true},
      },
      data);
}

}  // namespace
}  // namespace base::tmpl
