/*
 * Checks the functions by running small templates and comparing their output, or their complete
 * error message, with literals. RunCases parses each row with the function set of TxtFuncMap and
 * executes it on a new Data() value, so a row that changes a map cannot disturb the next one. The
 * tests are grouped by family of functions. AllowListTest also looks at the set itself, and
 * JsonWriterTest calls WriteJson directly.
 */
#include "templatefuncs/templatefuncs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/tmpl/template.hpp"
#include "templatefuncs/json.hpp"

namespace templatefuncs {
namespace {

using base::tmpl::Value;

// One row of a table. `want` is the expected output or, with `error` set, the whole message,
// including the position in the template. `error` comes last and defaults to false, so ordinary
// rows need only three fields.
struct Case {
  const char* name;
  const char* text;
  const char* want;
  bool error = false;
};

// The value that the templates see as the dot. `dst` and `src` share the keys a and b with
// different values, and b is empty in `dst`, so a merge shows in one result what is kept, filled
// in and added.
Value Data() {
  std::map<std::string, Value, std::less<>> m;
  m["dst"] = Value::Map({{"a", Value::Int(1)}, {"b", Value::String("")}});
  m["src"] = Value::Map({{"a", Value::Int(2)}, {"b", Value::String("x")}, {"c", Value::Int(3)}});
  m["float"] = Value::Float(1.5);
  m["list"] = Value::List({Value::Int(1), Value::Int(2), Value::Int(3)});
  // Present but null, to tell this case from a missing key and from an empty list.
  m["nullEntry"] = Value::Null();
  return Value::Map(std::move(m));
}

// Runs the rows in order. A failed ASSERT leaves the function and skips the remaining rows, while
// a failed EXPECT lets them run; the trace names the row in both cases.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = base::tmpl::Template::Parse("t", c.text, TxtFuncMap());
    // A parse error is moved into the same Result type, so a row can expect a failure from either
    // stage and the checks below need not tell them apart.
    base::Result<std::string> out =
        t ? t->Execute(Data()) : base::Result<std::string>(std::unexpected(t.error()));
    if (c.error) {
      ASSERT_FALSE(out.has_value()) << *out;
      EXPECT_EQ(out.error().Message(), c.want);
    } else {
      ASSERT_TRUE(out.has_value()) << out.error().Message();
      EXPECT_EQ(*out, c.want);
    }
  }
}

// A name outside the allow-list must already fail when the template is parsed, before anything
// runs. Names such as trimall and env are registered by this library's Add functions, so their
// absence here comes from the list and not from a lack of code.
TEST(AllowListTest, ExcludedNamesFailToParse) {
  for (const char* name : {"hello", "trimall", "env", "expandenv", "getHostByName", "push", "mustPush"}) {
    auto t = base::tmpl::Template::Parse("t", std::string("{{ ") + name + " }}", TxtFuncMap());
    ASSERT_FALSE(t.has_value()) << name;
    EXPECT_EQ(t.error().Message(), std::string("template: t:1: function \"") + name + "\" not defined");
  }
  // The other spellings stay usable: trimAll for trimall, append for push and mustAppend for
  // mustPush.
  RunCases({{"allowed twins", "{{ trimAll \"x\" \"xax\" }} {{ append (list 1) 2 }} {{ mustAppend (list) 3 }}",
             "a [1 2] [3]"}});
  // Pins the size of the list, so adding or removing a name means changing both figures. Equal
  // sizes also show that no name was lost or listed twice on the way into the map.
  EXPECT_EQ(TxtAllowList().size(), 203u);
  const base::tmpl::FuncMap funcs = TxtFuncMap();
  EXPECT_EQ(funcs.size(), 203u);
  // The call sits in a branch that is not taken, so a bare name without arguments is enough to
  // show that the parser knows it.
  for (auto name : TxtAllowList()) {
    auto t =
        base::tmpl::Template::Parse("t", "{{ if false }}{{ " + std::string(name) + " }}{{ end }}", funcs);
    EXPECT_TRUE(t.has_value()) << t.error().Message();
  }
}

// The snakecase row covers the number rules: "api2xx" breaks before the 2 because lower-case
// letters follow, while "Bld4Floor3rd" keeps the 4 with "bld" because a capital follows. Random
// functions and shuffle are compared by length alone, as their text differs from run to run.
TEST(StringFuncsTest, ExamplesOfThePart) {
  // The huge repeat must stop at the overflow check, as INT64_MAX times 2 bytes does not fit. In
  // the abbrevboth row the text is cut on both sides and the result is exactly the 10 bytes
  // allowed.
  RunCases({
      {"trunc negative", "{{ trunc -3 \"abcdef\" }}", "def"},
      {"trunc", "{{ trunc 3 \"abcdef\" }} {{ trunc 9 \"ab\" }}", "abc ab"},
      {"substr", "{{ substr 1 3 \"abcdef\" }} {{ substr -1 2 \"abcdef\" }} {{ substr 2 -1 \"abcdef\" }}",
       "bc ab cdef"},
      {"substr out of range", "{{ substr 4 2 \"abcdef\" }}",
       "template: t:1:3: executing \"t\" at <substr 4 2 \"abcdef\">: error calling substr: runtime error: "
       "slice "
       "bounds out of range [4:2]",
       true},
      {"abbrev", "{{ abbrev 5 \"hello world\" }} {{ abbrev 3 \"hello\" }}", "he... hello"},
      {"abbrevboth", "{{ abbrevboth 5 10 \"abcdefghijklmno\" }}", "...fghi..."},
      {"case",
       "{{ upper \"héllo\" }} {{ lower \"ÀB\" }} {{ title \"hello wor-ld o'k\" }} {{ untitle \"Hello World\" "
       "}}",
       "HÉLLO àb Hello Wor-Ld O'K hello world"},
      {"swapcase", "{{ swapcase \"Hello wORLD\" }}", "hELLO World"},
      {"snakecase",
       "{{ snakecase \"XMLParser\" }} {{ snakecase \"api2xx\" }} {{ snakecase \"XML20xOK\" }} "
       "{{ snakecase \"Duration2m3s\" }} {{ snakecase \"Bld4Floor3rd\" }} {{ snakecase \"FirstName\" }} "
       "{{ snakecase \"NoXMLS\" }} {{ snakecase \"MY PATH\" }} {{ snakecase \"MY-PATH\" }} {{ snakecase "
       "\"MY_PATH\" }}",
       "xml_parser api_2xx xml_20x_ok duration_2m3s bld4_floor_3rd first_name no_xmls my_path my_path "
       "my_path"},
      {"kebabcase", "{{ kebabcase \"FirstName\" }}", "first-name"},
      {"camelcase",
       "{{ camelcase \"some_words\" }} {{ camelcase \"some words\" }} {{ camelcase \"XML_PARSER\" }} "
       "{{ camelcase \"_complex__case_\" }}",
       "SomeWords SomeWords XmlParser _Complex_Case_"},
      {"repeat", "{{ repeat 3 \"ab\" }}", "ababab"},
      {"repeat negative", "{{ repeat -1 \"ab\" }}",
       "template: t:1:3: executing \"t\" at <repeat -1 \"ab\">: error calling repeat: strings: negative "
       "Repeat count",
       true},
      {"repeat huge", "{{ repeat 9223372036854775807 \"ab\" }}",
       "template: t:1:3: executing \"t\" at <repeat 9223372036854775807 \"ab\">: error calling repeat: "
       "strings: "
       "Repeat output length overflow",
       true},
      {"wrap", "{{ wrap 5 \"aaa bbb ccccccc d\" }}", "aaa\nbbb\nccccccc\nd"},
      {"wrapWith", "{{ wrapWith 3 \"|\" \"abcdefg hi\" }}", "abc|def|g|hi"},
      {"indent", "{{ indent 2 \"a\\nb\" }}|{{ nindent 1 \"x\" }}", "  a\n  b|\n x"},
      {"quote", "{{ quote \"a\\\"b\" 1 nil }} {{ squote \"a\" 2 }} {{ cat \"a\" 1 nil 2 }}",
       "\"a\\\"b\" \"1\" 'a' '2' a 1 2"},
      {"replace", "{{ replace \"a\" \"x\" \"banana\" }} {{ replace \"\" \"-\" \"ab\" }}", "bxnxnx -a-b-"},
      {"plural", "{{ plural \"one\" \"many\" 1 }} {{ plural \"one\" \"many\" 2 }}", "one many"},
      {"split", "{{ split \",\" \"a,b\" }} {{ splitList \",\" \"a,b\" }} {{ splitn \",\" 2 \"a,b,c\" }}",
       "map[_0:a _1:b] [a b] map[_0:a _1:b,c]"},
      {"split empty separator", "{{ splitList \"\" \"abc\" }} {{ splitn \",\" 0 \"a,b\" }}", "[a b c] map[]"},
      {"trims",
       "{{ trim \"  a \" }}|{{ trimAll \"$\" \"$$a$\" }}|{{ trimPrefix \"a\" \"aab\" }}|{{ trimSuffix \"b\" "
       "\"abb\" }}",
       "a|a|ab|ab"},
      {"tests", "{{ contains \"b\" \"abc\" }} {{ hasPrefix \"a\" \"abc\" }} {{ hasSuffix \"a\" \"abc\" }}",
       "true true false"},
      {"nospace initials", "{{ nospace \" a b\\tc \" }} {{ initials \"first second  third\" }}", "abc fst"},
      {"toString toStrings",
       "{{ toString 1.5 }} {{ toStrings (list 1 nil \"a\") }} {{ typeOf (toStrings .list) }}",
       "1.5 [1 a] []string"},
      {"random lengths",
       "{{ len (randAlphaNum 7) }} {{ len (randAlpha 3) }} {{ len (randNumeric 0) }} {{ len (randAscii 2) }}",
       "7 3 0 2"},
      {"shuffle keeps letters", "{{ len (shuffle \"abcd\") }}", "4"},
  });
}

// Integer functions read "3.00" as 3 but count "3.5" as 0, so the first sums are 5 and 2. The
// float functions must give exact decimal results: in binary doubles 0.1 + 0.2 would print as
// 0.30000000000000004.
TEST(NumberFuncsTest, ExamplesOfThePart) {
  // Dividing the lowest int64 by -1 has no int64 result and is undefined in plain C++; the row
  // fixes it as wrapping to the same number with remainder 0. randInt leaves out its upper bound,
  // so 3 and 4 can only give 3. "0777" is read as octal: 7 * 64 + 7 * 8 + 7 = 511.
  RunCases({
      {"add strings", "{{ add \"3.00\" 2 }} {{ add \"3.5\" 2 }} {{ add }}", "5 2 0"},
      {"addf", "{{ addf 0.1 0.2 }} {{ subf 1 0.9 }} {{ mulf 0.1 3 }} {{ divf 1 3 }} {{ add1f 0.1 }}",
       "0.3 0.1 0.3 0.3333333333333333 1.1"},
      {"divf by zero", "{{ divf 1 0 }}",
       "template: t:1:3: executing \"t\" at <divf 1 0>: error calling divf: decimal division by 0", true},
      {"div mod", "{{ div 7 2 }} {{ mod -7 2 }} {{ mul 2 3 4 }} {{ sub 1 3 }} {{ add1 1 }}", "3 -1 24 -2 2"},
      {"div by zero", "{{ div 1 0 }}",
       "template: t:1:3: executing \"t\" at <div 1 0>: error calling div: integer divide by zero", true},
      {"lowest by -1", "{{ div -9223372036854775808 -1 }} {{ mod -9223372036854775808 -1 }}",
       "-9223372036854775808 0"},
      {"round", "{{ round 2.345 2 }} {{ round 2.345 2 0.6 }} {{ round -2.5 0 }} {{ round -2.4 0 }}",
       "2.35 2.34 -3 -3"},
      {"seq",
       "[{{ seq 5 }}] [{{ seq 0 }}] [{{ seq 3 1 }}] [{{ seq 0 2 6 }}] [{{ seq 6 2 0 }}] [{{ seq }}] [{{ seq "
       "6 -2 0 }}]",
       "[1 2 3 4 5] [1 0] [3 2 1] [0 2 4 6] [] [] [6 4 2 0]"},
      {"until", "{{ until 3 }} {{ until -2 }} {{ until 0 }} {{ untilStep 0 10 4 }} {{ untilStep 0 10 0 }}",
       "[0 1 2] [0 -1] [] [0 4 8] []"},
      {"until huge", "{{ until 9223372036854775807 }}",
       "template: t:1:3: executing \"t\" at <until 9223372036854775807>: error calling until: output exceeds "
       "the "
       "limit of 67108864 bytes",
       true},
      {"conversions",
       "{{ int \"0x10\" }} {{ int64 \"1_000\" }} {{ int 3.9 }} {{ int true }} {{ int \"x\" }} {{ float64 "
       "\"2.5\" }}",
       "16 1000 3 1 0 2.5"},
      {"atoi", "{{ atoi \"-42\" }} {{ atoi \"4.2\" }} {{ toDecimal \"0777\" }}", "-42 0 511"},
      {"types of results",
       "{{ typeOf (add 1 2) }} {{ typeOf (int 1) }} {{ typeOf (len \"a\") }} {{ typeOf 1.5 }}",
       "int64 int int float64"},
      {"max min", "{{ max 1 5 3 }} {{ min 4 2 }} {{ biggest 1 2 }} {{ maxf 1.5 2 }} {{ minf 1.5 2 }}",
       "5 2 2 2 1.5"},
      {"floor ceil", "{{ floor 1.5 }} {{ ceil 1.2 }} {{ ceil \"1.2\" }}", "1 2 2"},
      {"randInt", "{{ $r := randInt 3 4 }}{{ $r }}", "3"},
      {"randInt empty", "{{ randInt 4 4 }}",
       "template: t:1:3: executing \"t\" at <randInt 4 4>: error calling randInt: invalid argument to Intn",
       true},
  });
}

// The number 0 and "" count as empty, but the text "0" does not. Without arguments, all is true
// and any is false. ternary takes its condition last, so that it can be piped in.
TEST(DefaultFuncsTest, ExamplesOfThePart) {
  RunCases({
      {"default",
       "{{ default \"x\" \"\" }} {{ default \"x\" 0 }} {{ default \"x\" \"0\" }} {{ .missing | default \"d\" "
       "}}",
       "x x 0 d"},
      {"empty", "{{ empty 0 }} {{ empty (list) }} {{ empty .float }} {{ empty nil }}",
       "true true false true"},
      {"coalesce", "{{ coalesce 0 \"\" \"a\" }} {{ coalesce 0 }}", "a <no value>"},
      {"all any", "{{ all 1 \"a\" }} {{ all 1 0 }} {{ all }} {{ any 0 \"\" 1 }} {{ any }}",
       "true false true true false"},
      {"ternary", "{{ ternary \"y\" \"n\" true }} {{ false | ternary \"y\" \"n\" }}", "y n"},
      {"fail", "{{ fail \"boom\" }}",
       "template: t:1:3: executing \"t\" at <fail \"boom\">: error calling fail: boom", true},
  });
}

// Floats change to exponent form between 0.000001 and 1e-7 at the small end and are in that form
// at 1e21. Where toJson and fromJson give an empty or missing value on failure, the must forms
// report the error. Numbers read from JSON are float64, even a plain 1.
TEST(JsonFuncsTest, EscapesAndFloatForms) {
  RunCases({
      {"toJson escapes", "{{ toJson \"<a>&\\u2028\" }}", "\"\\u003ca\\u003e\\u0026\\u2028\""},
      {"toRawJson keeps html", "{{ toRawJson \"<a>&\" }}", "\"<a>&\""},
      {"float forms",
       "{{ toJson 1e-7 }} {{ toJson 0.000001 }} {{ toJson 1e21 }} {{ toJson 123456789.0 }} {{ toJson 1.5 }} "
       "{{ toJson 3 }}",
       "1e-7 0.000001 1e+21 123456789 1.5 3"},
      {"maps sorted", "{{ toJson (dict \"b\" 1 \"a\" (list 1 \"x\" nil)) }}",
       "{\"a\":[1,\"x\",null],\"b\":1}"},
      {"pretty", "{{ toPrettyJson (dict \"a\" (list 1) \"b\" (dict)) }}",
       "{\n  \"a\": [\n    1\n  ],\n  \"b\": {}\n}"},
      {"control characters", "{{ toJson \"\\b\\f\\n\\r\\t\\x01\" }}", "\"\\b\\f\\n\\r\\t\\u0001\""},
      {"unsupported", "[{{ toJson (float64 \"NaN\") }}]", "[]"},
      {"must unsupported", "{{ mustToJson (float64 \"-Inf\") }}",
       "template: t:1:3: executing \"t\" at <mustToJson (float64 \"-Inf\")>: error calling mustToJson: json: "
       "unsupported value: -Inf",
       true},
      {"fromJson", "{{ (fromJson \"{\\\"a\\\": [1, 2.5]}\").a }} {{ typeOf (index (fromJson \"[1]\") 0) }}",
       "[1 2.5] float64"},
      {"fromJson bad", "{{ fromJson \"{\" }}", "<no value>"},
      {"mustFromJson bad", "{{ mustFromJson \"[1,]\" }}",
       "template: t:1:3: executing \"t\" at <mustFromJson \"[1,]\">: error calling mustFromJson: invalid "
       "character "
       "']' looking for beginning of value",
       true},
  });
}

// deepEqual compares types as well as values, so int 1 differs from 1.0 and from an int64 1. The
// double space in the paths row is correct: "a.b/c" has its dot in the directory, so its extension
// is empty.
TEST(TypeAndPathFuncsTest, ExamplesOfThePart) {
  RunCases({
      {"typeOf", "{{ typeOf 1.5 }} {{ typeOf .list }} {{ typeOf (dict) }} {{ typeOf nil }}",
       "float64 []interface {} map[string]interface {} <nil>"},
      {"kindOf", "{{ kindOf .list }} {{ kindOf nil }} {{ kindOf (dict) }} {{ kindOf 1 }}",
       "slice invalid map int"},
      {"typeIs", "{{ typeIs \"int\" 1 }} {{ typeIsLike \"int\" 1 }} {{ kindIs \"slice\" .list }}",
       "true true true"},
      {"deepEqual",
       "{{ deepEqual (list 1 (dict \"a\" 1)) (list 1 (dict \"a\" 1)) }} {{ deepEqual 1 1.0 }} "
       "{{ deepEqual 1 (int64 1) }}",
       "true false false"},
      {"paths",
       "{{ base \"/a/b/\" }} {{ base \"\" }} {{ base \"///\" }} {{ dir \"/a/b/c\" }} {{ dir \"x\" }} "
       "{{ clean \"a//b/./../c\" }} {{ clean \"/../a\" }} {{ clean \"\" }} {{ ext \"a/b.tar.gz\" }} {{ ext "
       "\"a.b/c\" }} "
       "{{ isAbs \"/x\" }} {{ osBase \"a/b\" }}",
       "b . / /a/b . a/c /a . .gz  true b"},
  });
}

// uniq compares by content, so two separate lists holding 1 become one. sortAlpha sorts as text,
// which puts 3 before a, and treats a single value as a list of one. A null list is reported as
// kind invalid.
TEST(ListFuncsTest, ExamplesOfThePart) {
  RunCases({
      {"slice", "{{ slice .list 1 3 }} {{ slice .list 1 }} {{ slice (list) }}", "[2 3] [2 3] <no value>"},
      {"slice of string", "{{ slice \"abc\" 1 }}",
       "template: t:1:3: executing \"t\" at <slice \"abc\" 1>: error calling slice: list should be type of "
       "slice or "
       "array but string",
       true},
      {"first last rest initial",
       "{{ first .list }} {{ last .list }} {{ rest .list }} {{ initial .list }} "
       "{{ first (list) }} {{ rest (list) }}",
       "1 3 [2 3] [1 2] <no value> []"},
      {"reverse uniq without",
       "{{ reverse .list }} {{ uniq (list 1 2 1 (list 1) (list 1)) }} {{ without .list 2 5 }}",
       "[3 2 1] [1 2 [1]] [1 3]"},
      {"has compact", "{{ has 2 .list }} {{ has 2 nil }} {{ compact (list 0 1 \"\" nil \"a\") }}",
       "true false [1 a]"},
      {"prepend concat chunk", "{{ prepend .list 0 }} {{ concat .list (list 4) }} {{ chunk 2 .list }}",
       "[0 1 2 3] [1 2 3 4] [[1 2] [3]]"},
      {"join sortAlpha", "{{ join \"-\" .list }} {{ sortAlpha (list \"b\" \"a\" 3) }} {{ sortAlpha 5 }}",
       "1-2-3 [3 a b] [5]"},
      {"wrong kind", "{{ first \"abc\" }}",
       "template: t:1:3: executing \"t\" at <first \"abc\">: error calling first: Cannot find first on type "
       "string",
       true},
      {"null list", "{{ mustLast .nullEntry }}",
       "template: t:1:3: executing \"t\" at <mustLast .nullEntry>: error calling mustLast: Cannot find last "
       "on type "
       "invalid",
       true},
      {"concat kind", "{{ concat .list 1 }}",
       "template: t:1:3: executing \"t\" at <concat .list 1>: error calling concat: Cannot concat type int "
       "as list",
       true},
  });
}

// merge writes into its first map and fills only what is missing or empty there: a stays 1, b
// becomes x and c is added. With mergeOverwrite the source wins, so a becomes 2. A deepCopy is
// separate: setting a to 7 in the copy leaves 2 in the source.
TEST(DictFuncsTest, ExamplesOfThePart) {
  // Positions in the messages count from 0 and point at the failing call or argument. In the cycle
  // row the first action takes 16 characters and "{{ " three more, hence 1:19.
  RunCases({
      {"dict", "{{ dict \"a\" 1 \"b\" }}", "map[a:1 b:]"},
      {"merge mutates", "{{ $_ := merge .dst .src }}{{ .dst }}", "map[a:1 b:x c:3]"},
      {"mergeOverwrite", "{{ mergeOverwrite .dst .src }}", "map[a:2 b:x c:3]"},
      {"set shared",
       "{{ $m := dict }}{{ $_ := set $m \"k\" 1 }}{{ $m }} {{ unset $m \"k\" }} {{ hasKey $m \"k\" }}",
       "map[k:1] map[] false"},
      {"set data", "{{ $_ := set .dst \"z\" 9 }}{{ .dst.z }}", "9"},
      {"get", "{{ get .src \"a\" }} [{{ get .src \"zz\" }}]", "2 []"},
      {"keys values pluck", "{{ keys .src }} {{ values .src }} {{ pluck \"a\" .src .dst }}",
       "[a b c] [2 x 3] [2 1]"},
      {"pick omit", "{{ pick .src \"a\" \"c\" }} {{ omit .src \"a\" }}", "map[a:2 c:3] map[b:x c:3]"},
      {"dig",
       "{{ dig \"x\" \"y\" \"def\" (dict \"x\" (dict \"y\" 5)) }} {{ dig \"x\" \"z\" \"def\" (dict \"x\" "
       "(dict)) }}",
       "5 def"},
      {"dig few", "{{ dig \"a\" (dict) }}",
       "template: t:1:3: executing \"t\" at <dig \"a\" (dict)>: error calling dig: dig needs at least three "
       "arguments",
       true},
      {"deepCopy", "{{ $c := deepCopy .src }}{{ $_ := set $c \"a\" 7 }}{{ .src.a }} {{ $c.a }}", "2 7"},
      {"no cycles", "{{ $m := dict }}{{ set $m \"self\" $m }}",
       "template: t:1:19: executing \"t\" at <set $m \"self\" $m>: error calling set: a map cannot be stored "
       "inside "
       "itself",
       true},
      {"set on nil", "{{ set nil \"a\" 1 }}",
       "template: t:1:3: executing \"t\" at <set nil \"a\" 1>: error calling set: assignment to entry in nil "
       "map",
       true},
      {"map param literal", "{{ set \"x\" \"a\" 1 }}",
       "template: t:1:7: executing \"t\" at <\"x\">: can't handle \"x\" for arg of type map[string]interface "
       "{}",
       true},
  });
}

// The byte 0xff is not valid UTF-8 and must come out as an escaped replacement character, keeping
// the JSON well formed. INT64_MIN is tested because its magnitude has no positive int64, so a
// writer that negates first would fail on it.
TEST(JsonWriterTest, WritesRecordsAndRejectsNotANumber) {
  EXPECT_EQ(*WriteJson(Value::String("\xff"), {}), "\"\\ufffd\"");
  EXPECT_FALSE(WriteJson(Value::Float(std::nan("")), {}).has_value());
  EXPECT_EQ(WriteJson(Value::Float(std::nan("")), {}).error().Message(), "json: unsupported value: NaN");
  EXPECT_EQ(*WriteJson(Value::Int(INT64_MIN), {}), "-9223372036854775808");
}

}  // namespace
}  // namespace templatefuncs
