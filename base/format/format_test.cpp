// The reference library's own outputs are checked by fmt_golden_test (in
// base/errors); these cases cover what it cannot produce: our hooks, C++
// argument types and the standalone helpers.
#include "base/format/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app {

struct Version {
  int major, minor;
};
// The overload sits in the namespace of its type so that argument-dependent lookup finds it from
// code in base. The text is made first and only then wrapped, so text verbs see "1.2" as a whole:
// %q quotes it, and %6v puts three spaces before its three characters.
base::Arg FormatArg(const Version& v) {
  return base::Arg(base::Sprintf("%d.%d", v.major, v.minor)).WithTypeName("app.Version");
}

struct Point {
  int x;
  std::string label;
};
// The leading '*' in the type name goes with printing as a reference: %v starts with "&", %#v
// writes "&app.Point" without the star, and %T keeps the name as given.
base::Arg FormatArg(const Point& p) {
  return base::Arg::Record("*app.Point", {{"X", p.x}, {"Label", p.label}});
}

}  // namespace app

namespace base {
namespace {

struct Case {
  std::string got, want;
};

// Every Sprintf in the list runs before the first comparison. EXPECT_EQ lets the remaining cases
// run after a mismatch, and the reported index counts from 0.
void ExpectAll(const std::vector<Case>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

// The hooks capture `text` by copy because they outlive this call. Each one returns a different
// spelling, so an expected string shows which hook a verb reached: plain for %v, "(detail)" for
// %+v, app.S(...) for %#v.
Arg Stringer(std::string text) {
  CustomFormat c;
  c.text = [text] { return text; };
  c.plus_text = [text] { return text + " (detail)"; };
  c.go_syntax = [text] { return "app.S(" + Quote(text) + ")"; };
  c.type_name = "app.S";
  return Arg::Custom(std::move(c));
}

TEST(Format, HooksAndCustomValues) {
  ExpectAll({
      // FormatArg found by lookup, as a scalar with its own type name.
      {Sprintf("%v|%s|%q|%T|%6v", app::Version{1, 2}, app::Version{1, 2}, app::Version{1, 2},
               app::Version{1, 2}, app::Version{1, 2}),
       "1.2|1.2|\"1.2\"|app.Version|   1.2"},
      // ... and as a record reference, also inside a list.
      {Sprintf("%v|%+v|%#v|%T", app::Point{1, "a"}, app::Point{1, "a"}, app::Point{1, "a"},
               app::Point{1, "a"}),
       "&{1 a}|&{X:1 Label:a}|&app.Point{X:1, Label:\"a\"}|*app.Point"},
      {Sprintf("%v", std::vector<app::Point>{{1, "a"}, {2, "b"}}), "[&{1 a} &{2 b}]"},
      // A value printed as one text takes the text verbs, its own %+v and %#v.
      {Sprintf("%v|%s|%q|%x|%+v|%#v|%T|%-5s|", Stringer("ab"), Stringer("ab"), Stringer("ab"), Stringer("ab"),
               Stringer("ab"), Stringer("ab"), Stringer("ab"), Stringer("ab")),
       "ab|ab|\"ab\"|6162|ab (detail)|app.S(\"ab\")|app.S|ab   |"},
      {Sprintf("%d|%w", Stringer("ab"), Stringer("ab")), "%!d(app.S=ab)|%!w(app.S=ab)"},
      {Sprintf("%v", Arg::List({Stringer("a"), Arg(), 3})), "[a <nil> 3]"},
  });
}

// Type names follow the C++ type and not just its size: 1L is "int" but 1LL is "int64". A null
// const char* formats as an empty string. Map output is sorted whatever the insertion order; with
// mixed keys, false and true come before the numbers, here -1, 1.5 and 2.
TEST(Format, CppArgumentTypes) {
  std::optional<int> none;
  ExpectAll({
      {Sprintf("%T|%T|%T|%T|%T", 1, 1L, 1LL, 1U, size_t{1}), "int|int|int64|uint|uint"},
      {Sprintf("%T|%T|%T|%T|%c|%v", static_cast<uint8_t>(1), static_cast<int8_t>(1), short{1},
               static_cast<unsigned short>(1), 'x', 'x'),
       "uint8|int8|int16|uint16|x|120"},
      {Sprintf("%v|%T|%v|%T", std::optional<int>(3), std::optional<int>(3), none, none), "3|int|<nil>|<nil>"},
      {Sprintf("%v|%T|%v|%T", std::vector<int>{1, 2}, std::vector<int>{}, std::vector<double>{0.5},
               std::vector<Arg>{}),
       "[1 2]|[]int|[0.5]|[]interface {}"},
      {Sprintf("%v|%T|%#v", std::map<std::string, int>{{"b", 2}, {"a", 1}}, std::map<std::string, bool>{},
               std::map<std::string, std::vector<std::string>>{{"k", {"x"}}}),
       "map[a:1 b:2]|map[string]bool|map[string][]string{\"k\":[]string{\"x\"}}"},
      {Sprintf("%v|%s|%q", std::string_view("sv"), std::string("s"), static_cast<const char*>(nullptr)),
       "sv|s|\"\""},
      {Sprintf("%v", Arg::Map({{Arg(true), 1}, {Arg(false), 2}, {Arg(-1), 3}, {Arg(2U), 4}, {Arg(1.5), 5}},
                              "map[interface {}]int")),
       "map[false:2 true:1 -1:3 1.5:5 2:4]"},
  });
}

TEST(Format, WrapVerbAndArgumentIndexes) {
  // Sprintf prints an error's text for %w; anything else is a wrong verb.
  ExpectAll({
      {Sprintf("%w|%w|%w", Arg(), 1, "x"), "%!w(<nil>)|%!w(int=1)|%!w(string=x)"},
  });
  // Results are zero-based. %s takes 0, the star 1, d 2 and the first %w 3; the one-based [1] goes
  // back to argument 0, %% takes nothing, and the last %w carries on with 1.
  EXPECT_EQ(VerbArgIndexes("%s %*d %w %[1]w %% %w", 'w'), (std::vector<size_t>{3, 0, 1}));
  // The width is argument 1 and the precision argument 0, so d continues with 1 and %w gets 2.
  EXPECT_EQ(VerbArgIndexes("%[2]*.[1]*d %w", 'w'), (std::vector<size_t>{2}));
  EXPECT_EQ(VerbArgIndexes("no verbs", 'w'), std::vector<size_t>{});
  std::vector<size_t> wrapped;
  // Both arguments are used up after %d. The two later %w verbs print MISSING and leave no index
  // in `wrapped`, which holds just the 0 of the first, even though that argument is nil.
  EXPECT_EQ(Sprintfv("%w %d %w %w", {Arg(), 1}, &wrapped), "%!w(<nil>) 1 %!w(MISSING) %!w(MISSING)");
  EXPECT_EQ(wrapped, std::vector<size_t>{0});
}

TEST(Format, LargeWidthsStayBounded) {
  // Widths and precisions past a million are mistakes, not allocations.
  EXPECT_EQ(Sprintf("%*d", 2000000, 1), "%!(BADWIDTH)1");
  // A refused precision is dropped, so the number falls back to the six decimals of a plain %f.
  EXPECT_EQ(Sprintf("%.*f", 2000000, 1.0), "%!(BADPREC)1.000000");
  // Read as a signed 64-bit number this value would be -1, so it must be refused before such a
  // conversion could make it look small.
  EXPECT_EQ(Sprintf("%*d", std::numeric_limits<unsigned long long>::max(), 1), "%!(BADWIDTH)1");
  // One million itself is still accepted: 999999 spaces and one digit.
  EXPECT_EQ(Sprintf("%1000000d", 1).size(), 1000000u);
}

TEST(Format, QuoteAndIsPrint) {
  ExpectAll({
      {Quote(""), "\"\""},
      {Quote("a\"b\\c\n\t\x01\x7f"), "\"a\\\"b\\\\c\\n\\t\\x01\\x7f\""},
      {Quote("\xc3\xa9\xf0\x9f\x9b\x9c"), "\"\xc3\xa9\xf0\x9f\x9b\x9c\""},  // U+1F6DC is new in Unicode 15
      {Quote("\xc2\xa0\xe2\x80\xa8\xf3\xa0\x80\x81\xf0\x9f\xbf\xbe"),
       "\"\\u00a0\\u2028\\U000e0001\\U0001fffe\""},
      {Quote("\xe0\x80\xaf\xed\xbf\xbf\xf4\x90\x80\x80"),
       "\"\\xe0\\x80\\xaf\\xed\\xbf\\xbf\\xf4\\x90\\x80\\x80\""},
  });
  // The ASCII space is the one space that counts as printable; U+00A0 and U+3000 do not. Combining
  // marks such as U+0301 do, while surrogates and values past U+10FFFF are refused without
  // failing.
  struct {
    char32_t r;
    bool want;
  } runes[] = {{' ', true},       {'~', true},     {0x7F, false},   {0xA0, false},   {0xA1, true},
               {0x0301, true},    {0x0378, false}, {0x200B, false}, {0x3000, false}, {0x4E00, true},
               {0xE000, false},   {0xFFFD, true},  {0x1F600, true}, {0x1FBF0, true}, {0x10FFFF, false},
               {0x110000, false}, {0xD800, false}};
  for (const auto& c : runes) EXPECT_EQ(IsPrint(c.r), c.want) << std::hex << static_cast<uint32_t>(c.r);
}

// Without a precision the default form keeps 123456 plain but writes 1e6 with an exponent.
// Negative zero keeps its sign, infinities ignore the precision, and size 32 asks for the digits
// that identify a float, not a double.
TEST(Format, FormatFloatShortest) {
  ExpectAll({
      {FormatFloatShortest(1.0), "1"},
      {FormatFloatShortest(1e20), "1e+20"},
      {FormatFloatShortest(1e20, 'f'), "100000000000000000000"},
      {FormatFloatShortest(1e21, 'e'), "1e+21"},
      {FormatFloatShortest(1e-7, 'e'), "1e-07"},
      {FormatFloatShortest(0.000001, 'f'), "0.000001"},
      {FormatFloatShortest(123456), "123456"},
      {FormatFloatShortest(1e6), "1e+06"},
      {FormatFloatShortest(0.1, 'g', -1, 32), "0.1"},
      {FormatFloatShortest(0.1, 'f', 3), "0.100"},
      {FormatFloatShortest(-0.0), "-0"},
      {FormatFloatShortest(std::nan("")), "NaN"},
      {FormatFloatShortest(-INFINITY, 'f', 2), "-Inf"},
  });
}

}  // namespace
}  // namespace base
