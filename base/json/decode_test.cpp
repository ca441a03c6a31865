/*
 * Exercises strict JSON reading into records, checking the values read, the exact error texts and
 * which fields survive null or missing keys. Record types defined here feed one ReadFields
 * template to both decoders, so a Value and a raw text pass through the same field code.
 * Hand-picked cases pin the rules first. Then ExpectAsThroughValue reads a large set of texts
 * along both routes and compares the error and the marshalled record, which covers malformed input
 * without spelling out what the outcome should be. The last test pins which texts the scanner
 * accepts at all.
 */
#include "base/json/decode.hpp"

#include <gtest/gtest.h>

#include "base/json/parse.hpp"
#include "base/json/test_records.hpp"

namespace base::json {
namespace {

using testing::Inner;
using testing::Outer;

// Read only through a Value, as hand-written readers are: the text reader
// hands it over with its path.
struct Legacy {
  static constexpr std::string_view kJsonTypeName = "test.Legacy";
  std::string b;
};
// Writes a bare string, not an object, so the output cannot be read back by the reader below. It
// serves to compare two records after Marshal.
void WriteJson(Writer& w, const Legacy& v) { w.String("legacy:" + v.b); }
// With no overload for TextDecoder, the requires check in TextDecoder::Read fails for this type
// and the read falls back to ReadTree. Adding one would take that fallback out of these tests.
void ReadJson(Decoder& d, const Value& v, Legacy& out) {
  static constexpr std::string_view kKeys[] = {"b"};
  // The index is ignored because the single key can only give 0.
  d.ReadObject(v, Legacy::kJsonTypeName, kKeys, [&](size_t, const Value& x) { d.Read(x, out.b); });
}

// Every kind of field the text reader reads itself or hands over.
struct Wide {
  static constexpr std::string_view kJsonTypeName = "test.Wide";
  Value any;
  double d = 0;
  uint64_t u = 0;
  int32_t i = 0;
  bool b = false;
  // Starts non-empty so that a field left alone by a null or missing key can be told from one that
  // was cleared.
  std::string s = "start";
  std::map<std::string, int64_t> counts;
  // Nested arrays of a narrow integer let an error arise two containers below the field, as in
  // [[1],["x"]].
  std::vector<std::vector<int32_t>> grid;
  std::optional<Inner> inner;
  Legacy legacy;
  std::vector<Legacy> legacies;
  std::optional<Outer> outer;
};
// ExpectAsThroughValue compares records by this output, so a field added to Wide but not written
// here would differ between the routes unnoticed.
void WriteJson(Writer& w, const Wide& v) {
  w.BeginObject();
  w.Field("any", v.any);
  w.Field("d", v.d);
  w.Field("u", v.u);
  w.Field("i", v.i);
  w.Field("b", v.b);
  w.Field("s", v.s);
  w.Field("counts", v.counts);
  w.Field("grid", v.grid);
  w.Field("inner", v.inner);
  w.Field("legacy", v.legacy);
  w.Field("legacies", v.legacies);
  w.Field("outer", v.outer);
  w.EndObject();
}
// The field of Wide at `field` in the order of its members.
template <class D, class V>
void ReadWideField(D& d, const V& x, Wide& out, size_t field) {
  // The numbers follow the declaration order of Wide, not the alphabet. Both key lists below
  // depend on them: Wide's uses them directly and SortedWide's through a table, so a new field
  // needs a case here and an entry in each list.
  switch (field) {
    case 0:
      d.Read(x, out.any);
      break;
    case 1:
      d.Read(x, out.d);
      break;
    case 2:
      d.Read(x, out.u);
      break;
    case 3:
      d.Read(x, out.i);
      break;
    case 4:
      d.Read(x, out.b);
      break;
    case 5:
      d.Read(x, out.s);
      break;
    case 6:
      d.Read(x, out.counts);
      break;
    case 7:
      d.Read(x, out.grid);
      break;
    case 8:
      d.Read(x, out.inner);
      break;
    case 9:
      // Reached from the text reader, this builds a Value for the one member and must still report
      // errors under the path "legacy".
      d.Read(x, out.legacy);
      break;
    case 10:
      d.Read(x, out.legacies);
      break;
    case 11:
      d.Read(x, out.outer);
      break;
  }
}
template <class D, class V>
void ReadFields(D& d, const V& v, Wide& out) {
  // Declaration order, which is not ascending ("u" stands before "i"), so here reading by key and
  // reading by field are different orders. The entries must line up with the cases of
  // ReadWideField.
  static constexpr std::string_view kKeys[] = {"any",    "d",    "u",     "i",      "b",        "s",
                                               "counts", "grid", "inner", "legacy", "legacies", "outer"};
  // The lambda takes its value as auto because a Decoder passes a Value and a TextDecoder passes a
  // Node.
  d.ReadObject(v, Wide::kJsonTypeName, kKeys,
               [&](size_t field, const auto& x) { ReadWideField(d, x, out, field); });
}
void ReadJson(Decoder& d, const Value& v, Wide& out) { ReadFields(d, v, out); }
// This overload makes ReadsText true for Wide, which sends Unmarshal through UnmarshalText.
// Without it both sides of the comparisons would take the Value route and prove nothing.
void ReadJson(TextDecoder& d, Node v, Wide& out) { ReadFields(d, v, out); }

// Wide with its keys listed in ascending order, as generated records list them.
struct SortedWide : Wide {};
// The cast picks the overload for Wide; without it the function would call itself without end.
void WriteJson(Writer& w, const SortedWide& v) { WriteJson(w, static_cast<const Wide&>(v)); }
template <class D, class V>
void ReadFields(D& d, const V& v, SortedWide& out) {
  static constexpr std::string_view kKeys[] = {"any",   "b",        "counts", "d",     "grid", "i",
                                               "inner", "legacies", "legacy", "outer", "s",    "u"};
  // Where each key's field stands in Wide's order.
  static constexpr size_t kWideField[] = {0, 4, 6, 1, 7, 3, 8, 10, 9, 11, 5, 2};
  // Translates a sorted index into a case of ReadWideField: "counts" is key 2, kWideField[2] is 6,
  // and case 6 reads out.counts. Passing Wide's type name keeps the error texts equal to those of
  // Wide.
  d.ReadObject(v, Wide::kJsonTypeName, kKeys,
               [&](size_t field, const auto& x) { ReadWideField(d, x, out, kWideField[field]); });
}
// The derived type needs its own pair of readers, since a SortedWide would otherwise bind to the
// overloads for Wide& and be read with the unsorted keys.
void ReadJson(Decoder& d, const Value& v, SortedWide& out) { ReadFields(d, v, out); }
void ReadJson(TextDecoder& d, Node v, SortedWide& out) { ReadFields(d, v, out); }

// One text touches plain, optional, nested, array and map fields, with "n" at the largest int32
// and an unknown "other" that the default options ignore.
TEST(Decode, ReadsRecords) {
  Outer o;
  ASSERT_TRUE(Unmarshal(R"({"z":-7,"a":"x","tags":["p","q"],"inner":{"b":"i"},"items":[{"b":"1"},{}],)"
                        R"("m":{"k":{"b":"v"}},"n":2147483647,"f":true,"other":{"deep":[1]}})",
                        o)
                  .has_value());
  EXPECT_EQ(o.z, -7);
  EXPECT_EQ(o.a, "x");
  EXPECT_FALSE(o.opt.has_value());
  EXPECT_EQ(o.tags, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(o.inner.b, "i");
  // Asserted, not merely expected, because the lines after it dereference the optional and index
  // the array.
  ASSERT_TRUE(o.items.has_value());
  ASSERT_EQ(o.items->size(), 2u);
  EXPECT_EQ((*o.items)[0].b, "1");
  // The second element was {}, so its field stays as the resize made it.
  EXPECT_EQ((*o.items)[1].b, "");
  EXPECT_EQ(o.m.at("k").b, "v");
  EXPECT_EQ(o.n, 2147483647);
  EXPECT_TRUE(o.f);
}

TEST(Decode, NullAndMissingKeys) {
  Outer o;
  // Fields are filled beforehand so that null has something to keep or to clear.
  o.z = 5;
  o.a = "keep?";
  o.tags = std::vector<std::string>{"t"};
  o.inner.b = "kept";
  ASSERT_TRUE(Unmarshal(R"({"z":null,"a":null,"tags":null,"inner":null})", o).has_value());
  EXPECT_EQ(o.z, 5);  // a plain field keeps its value
  EXPECT_FALSE(o.a.has_value());
  EXPECT_FALSE(o.tags.has_value());
  EXPECT_EQ(o.inner.b, "kept");

  Outer empty;
  // Null is accepted for a whole record as well, and changes nothing in it.
  ASSERT_TRUE(Unmarshal("null", empty).has_value());
  ASSERT_TRUE(Unmarshal("{}", empty).has_value());
  EXPECT_EQ(empty.z, 0);
}

TEST(Decode, KeysMatchWithoutRegardToCase) {
  Outer o;
  ASSERT_TRUE(Unmarshal(R"({"Z":1,"INNER":{"B":"x"}})", o).has_value());
  EXPECT_EQ(o.z, 1);
  EXPECT_EQ(o.inner.b, "x");
  // An exact match wins over a folded one.
  ASSERT_TRUE(Unmarshal(R"({"z":2,"Z":3})", o).has_value());
  // The result is 2 although "Z":3 comes later in the text.
  EXPECT_EQ(o.z, 2);
}

TEST(Decode, WrongKinds) {
  // How the expected path is built: the record named is the innermost one, while the keys run from
  // the outermost. A number at "b" within "inner" gives Inner.inner.b. Array positions and map
  // keys add nothing, so {"m":{"k":{"b":[]}}} gives Inner.m.b without the k. The key is spelled as
  // the field has it, so "Z" is reported as z. Integer fields quote the offending number, string
  // fields do not.
  struct Case {
    std::string_view text;
    std::string_view want;
  } cases[] = {
      {R"({"z":1.5})", "json: cannot unmarshal number 1.5 into Go struct field Outer.z of type int64"},
      {R"({"z":"1"})", "json: cannot unmarshal string into Go struct field Outer.z of type int64"},
      {R"({"z":9223372036854775808})",
       "json: cannot unmarshal number 9223372036854775808 into Go struct field Outer.z of type int64"},
      {R"({"n":2147483648})",
       "json: cannot unmarshal number 2147483648 into Go struct field Outer.n of type int32"},
      {R"({"a":1})", "json: cannot unmarshal number into Go struct field Outer.a of type string"},
      {R"({"f":"true"})", "json: cannot unmarshal string into Go struct field Outer.f of type bool"},
      {R"({"tags":[1]})", "json: cannot unmarshal number into Go struct field Outer.tags of type string"},
      {R"({"tags":{}})", "json: cannot unmarshal object into Go struct field Outer.tags of type []string"},
      {R"({"inner":"x"})",
       "json: cannot unmarshal string into Go struct field Outer.inner of type test.Inner"},
      {R"({"inner":{"b":2}})",
       "json: cannot unmarshal number into Go struct field Inner.inner.b of type string"},
      {R"({"items":[{"b":true}]})",
       "json: cannot unmarshal bool into Go struct field Inner.items.b of type string"},
      {R"({"m":{"k":{"b":[]}}})",
       "json: cannot unmarshal array into Go struct field Inner.m.b of type string"},
      {R"({"m":[]})",
       "json: cannot unmarshal array into Go struct field Outer.m of type map[string]test.Inner"},
      {"[1]", "json: cannot unmarshal array into Go value of type test.Outer"},
      {R"({"Z":"x"})", "json: cannot unmarshal string into Go struct field Outer.z of type int64"},
      // The first error is reported.
      {R"({"a":1,"z":"x"})", "json: cannot unmarshal number into Go struct field Outer.a of type string"},
  };
  for (const auto& c : cases) {
    // A new record per case, so no value carries over from the one before.
    Outer o;
    auto st = Unmarshal(c.text, o);
    ASSERT_FALSE(st.has_value()) << c.text;
    EXPECT_EQ(st.error().Message(), c.want);
  }
}

TEST(Decode, TopLevelValues) {
  int64_t i = 0;
  EXPECT_EQ(Unmarshal(R"("x")", i).error().Message(),
            "json: cannot unmarshal string into Go value of type int64");
  std::map<std::string, Inner> m;
  // A map outside a record adds no path, so the message names just the type of the element.
  EXPECT_EQ(Unmarshal(R"({"a":1})", m).error().Message(),
            "json: cannot unmarshal number into Go value of type test.Inner");
  std::vector<std::string> tags;
  EXPECT_EQ(Unmarshal("[1]", tags).error().Message(),
            "json: cannot unmarshal number into Go value of type string");
  double d = 0;
  // Above the int64 maximum of 9223372036854775807, yet a double field takes it.
  ASSERT_TRUE(Unmarshal("12345678901234567890", d).has_value());
  EXPECT_EQ(d, 12345678901234567890.0);
  uint64_t u = 0;
  EXPECT_EQ(Unmarshal("-1", u).error().Message(),
            "json: cannot unmarshal number -1 into Go value of type uint64");
  // Text that does not parse comes back as a failed status too, just like a value of the wrong
  // kind.
  EXPECT_FALSE(Unmarshal("{", u).has_value());
}

TEST(Decode, AnyValueKeepsIntegersExact) {
  std::map<std::string, Value> m;
  ASSERT_TRUE(Unmarshal(R"({"big":9007199254740993,"f":0.5,"o":{"x":[true]}})", m).has_value());
  // This is 2^53 + 1, which a double cannot hold; a detour through one would give
  // 9007199254740992.
  EXPECT_EQ(m.at("big").get<uint64_t>(), 9007199254740993u);
  EXPECT_EQ(Marshal(m).value(), R"({"big":9007199254740993,"f":0.5,"o":{"x":[true]}})");
}

TEST(Decode, GoesOnAfterAnError) {
  Outer o;
  EXPECT_FALSE(Unmarshal(R"({"a":1,"z":4})", o).has_value());
  // "a" fails first, yet "z" after it is still read.
  EXPECT_EQ(o.z, 4);
}

// A record inside itself, as deep as a text goes.
struct Chain {
  static constexpr std::string_view kJsonTypeName = "test.Chain";
  int64_t n = 0;
  // A vector may be declared with the still incomplete Chain since C++17, which is what lets the
  // record hold itself.
  std::vector<Chain> next;
};
template <class D, class V>
void ReadFields(D& d, const V& v, Chain& out) {
  static constexpr std::string_view kKeys[] = {"n", "next"};
  d.ReadObject(v, Chain::kJsonTypeName, kKeys, [&](size_t field, const auto& x) {
    if (field == 0) {
      d.Read(x, out.n);
    } else {
      // Recurses through the vector reader back into ReadFields, with one more "next" on the path
      // for each level.
      d.Read(x, out.next);
    }
  });
}
void ReadJson(Decoder& d, const Value& v, Chain& out) { ReadFields(d, v, out); }
void ReadJson(TextDecoder& d, Node v, Chain& out) { ReadFields(d, v, out); }

TEST(Decode, ErrorsNameTheWholePath) {
  // The path holds depth + 1 keys and FieldPath keeps 8 in place. Depth 7 just fills them, depth 8
  // puts the first key in the vector, and depth 20 puts 13 there.
  for (size_t depth : {0, 1, 7, 8, 9, 20}) {
    std::string text = R"({"n":"x"})", path = "n";
    // Wraps from the inside out: after two rounds the text is {"next":[{"next":[{"n":"x"}]}]} and
    // the path is next.next.n.
    for (size_t i = 0; i < depth; ++i) {
      text = R"({"next":[)" + text + "]}";
      path = "next." + path;
    }
    const std::string want =
        "json: cannot unmarshal string into Go struct field Chain." + path + " of type int64";
    Chain through_text, through_value;
    const Status read = Unmarshal(text, through_text);
    ASSERT_FALSE(read.has_value()) << depth;
    EXPECT_EQ(read.error().Message(), want);
    // The same text through a Value must give the identical message, since both decoders keep
    // their path in the same kind of state.
    const Status decoded = Decode(Parse(text).value(), through_value);
    ASSERT_FALSE(decoded.has_value()) << depth;
    EXPECT_EQ(decoded.error().Message(), want);
  }
}

TEST(Decode, UnknownFields) {
  Outer o;
  // The unknown keys, one at the top and one in a nested record, pass under the default options.
  EXPECT_TRUE(Unmarshal(R"({"z":1,"x":2,"inner":{"y":3}})", o).has_value());
  const DecodeOptions strict{.disallow_unknown_fields = true};
  // The quote within the key comes out escaped in the message.
  EXPECT_EQ(Unmarshal(R"({"z":1,"x\"":2})", o, strict).error().Message(), R"(json: unknown field "x\"")");
  // An unknown key is named alone, without the path to it.
  EXPECT_EQ(Unmarshal(R"({"inner":{"y":3}})", o, strict).error().Message(), R"(json: unknown field "y")");
  // Map keys are data, not fields.
  EXPECT_TRUE(Unmarshal(R"({"m":{"any":{"b":"x"}}})", o, strict).has_value());
}

// Turns a status into one string, so that a mismatch between success and failure prints the
// message concerned.
std::string Outcome(const Status& st) { return st ? "ok" : st.error().Message(); }

// Reads `text` into a copy of `start` through a Value and through the text
// reader, and expects the same record and the same error.
template <class T>
void ExpectAsThroughValue(std::string_view text, const T& start, const DecodeOptions& opts) {
  T want = start;
  // Calling UnmarshalWith directly forces the Value route, whatever readers T has.
  const Status want_status =
      internal::UnmarshalWith(text, opts, [&](Decoder& d, const Value& v) { d.Read(v, want); });
  T got = start;
  const Status got_status = Unmarshal(text, got, opts);
  EXPECT_EQ(Outcome(got_status), Outcome(want_status)) << text;
  // Compared after failures as well: since decoding goes on past an error, the partly read records
  // must match too. Marshal spares the types an equality operator.
  EXPECT_EQ(Marshal(got).value(), Marshal(want).value()) << text;
}

// Nested(2, "1") gives [[1]].
std::string Nested(size_t depth, std::string_view inside) {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

TEST(Decode, TextReadsAsThroughValue) {
  // Some cases are subtle. In {"i":"wrong","i":4} the repeated key counts once, by its last value,
  // so the first raises no error. The raw bytes include an overlong form (c0 af), an encoded
  // surrogate (ed a0 80), a code point above U+10FFFF (f4 90 80 80) and a cut-off sequence (e2
  // 82). 18446744073709551616 is one past the uint64 maximum. The nestings of 200 and more exceed
  // what Scan takes.
  const std::string texts[] = {
      // Answers as the service writes them, members in any order.
      R"({"s":"app-1","u":7,"b":true,"i":-3,"d":2,"inner":{"b":"x"},"outer":{"z":1,"a":"y","tags":["p"]}})",
      R"( { "s" : "" , "counts" : { "b" : 2 , "a" : 1 } , "grid" : [ [ 1 , 2 ] , [ ] ] } )",
      "{}",
      "null",
      // Null, repeated and folded keys.
      R"({"s":null,"inner":null,"outer":null,"counts":null,"grid":null,"any":null,"legacy":null})",
      R"({"s":"first","s":"last"})",
      R"({"i":"wrong","i":4})",
      R"({"counts":{"k":"wrong","k":5}})",
      R"({"S":"folded","s":"exact"})",
      R"({"s":"exact","S":"folded"})",
      R"({"OUTER":{"Z":1,"INNER":{"B":"x"}}})",
      // Numbers at and beyond the limits of each field.
      R"({"i":2147483647,"u":18446744073709551615,"d":-9223372036854775808})",
      R"({"i":2147483648})",
      R"({"i":-2147483649})",
      R"({"u":-1})",
      R"({"u":18446744073709551616})",
      R"({"u":-0,"i":-0,"d":-0})",
      R"({"i":1.5})",
      R"({"i":1e2})",
      R"({"i":1.50})",
      R"({"d":1e2,"u":0})",
      R"({"d":0.1})",
      R"({"d":1E400})",
      R"({"d":1e-400})",
      R"({"d":123456789012345678901234567890})",
      R"({"outer":{"z":-9223372036854775809}})",
      R"({"any":[9007199254740993,-1,0.5,1e2,"x",null,true,{"b":{}}]})",
      R"({"any":123456789012345678901})",
      // Strings: escapes, UTF-8, what reads as U+FFFD, what is refused.
      R"({"s":"a\"b\\c\/d\b\f\n\r\t\u00e9\u0000\ud83d\ude00"})",
      "{\"s\":\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \x7f\"}",
      R"({"s":"\ud800"})",
      R"({"s":"\udc00x"})",
      R"({"s":"\ud800\u0041"})",
      "{\"s\":\"\xff\"}",
      "{\"s\":\"\xc0\xaf\"}",
      "{\"s\":\"\xed\xa0\x80\"}",
      "{\"s\":\"\xf4\x90\x80\x80\"}",
      "{\"s\":\"\xe2\x82\"}",
      "{\"s\":\"a\tb\"}",
      R"({"s":"\x"})",
      R"({"s":"\u12"})",
      "{\"s\xff\":1}",
      // Values of the wrong kind, at every depth and through the hand-written reader.
      R"({"s":1})",
      R"({"b":"true"})",
      R"({"b":0})",
      R"({"inner":"x"})",
      R"({"inner":{"b":2}})",
      R"({"grid":[[1],["x"]]})",
      R"({"grid":{}})",
      R"({"counts":[]})",
      R"({"counts":{"a":true}})",
      R"({"legacy":{"b":1}})",
      R"({"legacies":[{"b":"x"},{"b":[]}]})",
      R"({"legacy":"x"})",
      R"({"outer":{"items":[{"b":true}],"m":{"k":{"b":[]}}}})",
      R"({"s":1,"i":"x","inner":{"b":2}})",
      // The first error is that of the first key, whatever the order of the fields.
      R"({"s":1,"inner":{"b":2}})",
      R"({"u":"x","b":"y","s":1,"d":"z"})",
      "[1]",
      R"("x")",
      "1",
      // Keys that name no field.
      R"({"x":1,"s":"y"})",
      R"({"x\"":1})",
      R"({"outer":{"inner":{"y":3}}})",
      R"({"outer":{"m":{"any":{"b":"x"}}}})",
      R"({"\u0073":"escaped key"})",
      // Text that is not JSON, or not only one value.
      "",
      "  ",
      "{",
      R"({"s":})",
      R"({"s" "x"})",
      R"({"s":"x",})",
      R"({"grid":[[1,]]})",
      R"({"i":01})",
      R"({"i":1.})",
      R"({"i":-})",
      R"({"i":.5})",
      R"({"b":tru})",
      R"({"b":truex})",
      R"({"b":nul})",
      "{} x",
      "{}{}",
      "{}]",
      "{} \n\t\r",
      "\xEF\xBB\xBF{}",
      "{\"s\":\"x\"}\x00",
      "{'s':1}",
      // Nesting: deep enough for the route through a Value, and too deep.
      R"({"any":)" + Nested(200, "1") + "}",
      R"({"any":)" + Nested(1000, "1") + "}",
      R"({"grid":)" + Nested(300, "") + "}",
  };
  // Filled containers expose merging. A map is not cleared before its members are stored, so
  // reading {"counts":{"b":2,"a":1}} leaves a, b and kept, whereas an array replaces its old
  // content, dropping the 9. Null empties both.
  SortedWide start;
  start.counts = {{"kept", 1}};
  start.inner = Inner{"kept"};
  start.grid = {{9}};
  for (const DecodeOptions opts : {DecodeOptions{}, DecodeOptions{.disallow_unknown_fields = true}}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(opts.disallow_unknown_fields ? "strict" : "lenient");
      // The cast makes T deduce as Wide, so the copy is read with the unsorted keys from the same
      // starting values.
      ExpectAsThroughValue(text, static_cast<const Wide&>(start), opts);
      ExpectAsThroughValue(text, Wide{}, opts);
      // An empty optional at the top must stay absent for "null" and be created for other values.
      ExpectAsThroughValue(text, std::optional<Wide>{}, opts);
      ExpectAsThroughValue(text, start, opts);
      ExpectAsThroughValue(text, std::optional<SortedWide>{}, opts);
    }
  }
  // Other top-level types.
  const std::string_view others[] = {"[]",
                                     "[{\"b\":\"x\"},null,{}]",
                                     R"({"k":{"b":"v"},"k":{"b":1}})",
                                     "1",
                                     "-1",
                                     "1.5",
                                     "true",
                                     R"("x")",
                                     R"("\u00e9")",
                                     "null",
                                     "[1,\"x\"]",
                                     "{\"a\":[]}"};
  for (std::string_view text : others) {
    ExpectAsThroughValue(text, std::vector<Inner>{}, {});
    // The entry set beforehand shows whether both routes agree on keeping old keys, clearing them
    // for null and leaving them after an error.
    ExpectAsThroughValue(text, std::map<std::string, Inner>{{"kept", {}}}, {});
    ExpectAsThroughValue(text, std::map<std::string, std::vector<int64_t>>{}, {});
    // The scalars below start at values other than their defaults, so a null or failed read that
    // overwrote one would show.
    ExpectAsThroughValue(text, std::string("start"), {});
    ExpectAsThroughValue(text, int64_t{5}, {});
    ExpectAsThroughValue(text, uint64_t{5}, {});
    ExpectAsThroughValue(text, true, {});
    ExpectAsThroughValue(text, 0.25, {});
  }
}

TEST(Decode, TextReadsLongStringsAsThroughValue) {
  // Each byte that ends a run of plain text, at every place of a string
  // longer than the text is read at once, and near the end of the text.
  const std::string_view specials[] = {
      "\"",   "\\n",  "\\u00e9",      "\x01", "\x1f", "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\xff", "\xc3", "\xed\xa0\x80", "\t",   " "};
  for (std::string_view special : specials) {
    // The string has 40 letters, so at runs from before the first to after the last.
    for (size_t at = 0; at <= 40; ++at) {
      std::string s(40, 'a');
      s.insert(at, special);
      // With the bare quote the string ends early and the text is mostly broken; both routes must
      // then fail alike.
      ExpectAsThroughValue(R"({"s":")" + s + R"(","i":1})", Wide{}, {});
      // Here the string comes last, leaving just two characters after its content.
      ExpectAsThroughValue(R"({"i":1,"s":")" + s + R"("})", Wide{}, {});
    }
  }
}

TEST(Decode, TextScanLeavesToParseWhatItDoesNotReadPlainly) {
  // One tape serves all the calls, so a scan also has to cope with tokens left from the one
  // before.
  std::vector<internal::Token> tape;
  for (std::string_view text : {R"({"a":[1,-2,0.5,"x\n",true,false,null,{}]})", R"( "é" )", "-0"}) {
    EXPECT_TRUE(internal::Scan(text, tape)) << text;
  }
  // Each of these reads differently from its plain text, or not at all.
  for (std::string_view text : {R"({"\u0061":1})", "\"\xff\"", R"("\ud800")", "1e400", "12345678901234567890",
                                "\xEF\xBB\xBF{}", "{", "1 2", ""}) {
    // False does not mean invalid: 12345678901234567890 still reads into a double, as
    // TopLevelValues shows. It means the text is left to Parse.
    EXPECT_FALSE(internal::Scan(text, tape)) << text;
  }
  // The limit itself: 128 nested arrays are still scanned, one more is handed to Parse.
  EXPECT_TRUE(internal::Scan(Nested(128, ""), tape));
  EXPECT_FALSE(internal::Scan(Nested(129, ""), tape));
}

}  // namespace
}  // namespace base::json
