/*
 * Checks typed decoding from YAML text to filled fields or exact error texts, and the reuse of
 * JSON storage by AnyInto. The Decode helper parses a text, walks its first document into a Record
 * and returns "ok" or the message, so most tests compare just one string. The last test converts
 * pairs of documents into the same JSON value and compares each outcome with a conversion into an
 * empty one.
 */
#include "base/yaml/decode.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/yaml/reader.hpp"

namespace base::yaml {
namespace {

// The defaults matter: a field that is null, absent or mismatched keeps the value it had before
// decoding.
struct Record {
  std::string token;
  int64_t n = 0;
  bool b = false;
  double f = 0;
  std::vector<std::string> l;
};

// Decodes the first document into a Record; "ok" or the error text.
std::string Decode(const std::string& text, Record* r, bool known_fields = false) {
  // Syntax errors come back as text too. The index 0 used below needs at least one document, which
  // even "---" provides.
  Result<std::vector<Document>> docs = ReadAll(text);
  if (!docs) return docs.error().Message();
  TypedDecoder d;
  d.Record((*docs)[0].Root(), "config",
           [&](const std::string& key, const Node& v) {
             if (key == "token") {
               // The getter's empty result covers both null and mismatch, so the field is assigned
               // only when there is a value.
               if (auto s = d.String(v)) r->token = *s;
             } else if (key == "n") {
               if (auto i = d.Int(v)) r->n = *i;
             } else if (key == "b") {
               if (auto x = d.Bool(v)) r->b = *x;
             } else if (key == "f") {
               if (auto x = d.Float(v)) r->f = *x;
             } else if (key == "l") {
               d.Items(v, "[]string", [&](const Node& item) {
                 if (auto s = d.String(item)) r->l.push_back(*s);
               });
             } else {
               // Refusing the key leaves the choice to `known_fields`: it is ignored, or reported
               // as not found.
               return false;
             }
             return true;
           },
           known_fields);
  // Errors surface only here, after the whole walk, which is why one message can list several
  // lines.
  Status st = d.Finish();
  return st ? "ok" : st.error().Message();
}

TEST(YamlDecode, MismatchesAreCollected) {
  struct Case {
    std::string in;
    std::string want;
  };
  // The first cases are collected under "unmarshal errors" with their lines. The last two hold
  // values that their own tags reject, which aborts decoding and gives a bare message.
  const Case cases[] = {
      {"token: [1]\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string"},
      {"n: abcdefghijkl\nb: 1\n",
       "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `abcdefg...` into int\n"
       "  line 2: cannot unmarshal !!int `1` into bool"},
      // A fraction would be lost.
      {"n: 1.5\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!float `1.5` into int"},
      {"n: 9223372036854775808\n",
       "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!int `9223372...` into int"},
      {"abc\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `abc` into config"},
      {"- a\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into config"},
      {"l: a\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `a` into []string"},
      // The mismatch is reported where the anchored value stands.
      {"a: &a {token: x}\nb: *a\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!map into bool"},
      {"token: 1\ntoken: 2\n",
       "yaml: unmarshal errors:\n  line 2: mapping key \"token\" already defined at line 1"},
      {"n: !!int x\n", "yaml: cannot decode !!str `x` as a !!int"},
      {"token: !!binary '%'\n", "yaml: !!binary value contains invalid base64 data"},
  };
  // A new Record for each case keeps fields set by one input out of the next.
  for (const Case& c : cases) {
    Record r;
    EXPECT_EQ(Decode(c.in, &r), c.want) << c.in;
  }
}

TEST(YamlDecode, FillsFields) {
  Record r;
  ASSERT_EQ(Decode("token: 123\nn: 0x10\nb: yes\nf: 3\nl: [a, 1, true]\nother: ignored\n", &r), "ok");
  EXPECT_EQ(r.token, "123");  // the text as written
  // Written in hexadecimal, so the integer comes from the resolved value and not from the text.
  EXPECT_EQ(r.n, 16);
  // `yes` is a string under the core rules and becomes true through the 1.1 words.
  EXPECT_TRUE(r.b);
  EXPECT_EQ(r.f, 3.0);
  EXPECT_EQ(r.l, (std::vector<std::string>{"a", "1", "true"}));
  // Null sets nothing; an empty document is an empty record.
  Record z;
  // A value set beforehand shows that `~` leaves the field alone rather than clearing it.
  z.token = "kept";
  ASSERT_EQ(Decode("token: ~\nn:\n", &z), "ok");
  EXPECT_EQ(z.token, "kept");
  ASSERT_EQ(Decode("---\n", &z), "ok");
  // Merged keys fill what the mapping leaves open.
  Record m;
  ASSERT_EQ(Decode("<<: {token: m, n: 2}\ntoken: t\n", &m), "ok");
  // The written token wins although the merge key stands before it.
  EXPECT_EQ(m.token, "t");
  EXPECT_EQ(m.n, 2);
}

TEST(YamlDecode, UnknownFieldsWhenAsked) {
  Record r;
  EXPECT_EQ(Decode("token: a\nx: 1\ny: 2\n", &r, true),
            "yaml: unmarshal errors:\n  line 2: field x not found in type config\n"
            "  line 3: field y not found in type config");
}

// The value with the kind of every number, which equality alone does not tell apart.
std::string Typed(const nlohmann::json& v) {
  // The type number goes first because nlohmann::json treats 1 as equal to 1.0 and to an unsigned
  // 1; the prefix makes such a difference fail the comparison.
  std::string out = std::to_string(static_cast<int>(v.type())) + ":";
  if (v.is_object()) {
    for (const auto& [k, m] : v.items()) out += k + "=" + Typed(m) + ",";
  } else if (v.is_array()) {
    for (const auto& m : v) out += Typed(m) + ",";
  } else {
    out += v.dump();
  }
  return out;
}

TEST(YamlDecode, AnyIntoAnEarlierValueGivesTheFreshValue) {
  // Shapes change between documents, so storage of one kind must give way to another. The two long
  // mappings have 20 keys each, above the limit of 16 for the pairwise search, so dropping k00
  // when the second follows the first takes the sorted search.
  const char* docs[] = {
      "a: 1\nb: [x, {c: d}]\ne: text\n",
      "b: [y]\na: -1\nz: {c: [1, 2.5, 18446744073709551615]}\n",
      "x\n",
      "[a, [b], {}]\n",
      "---\n",
      "base: &b {a: 1, e: [q]}\n<<: *b\na: 2\nb: *b\n",
      "e: {}\nb: ~\na: !!str 1\n",
      "{b: [], a: [{c: {d: e}}]}\n",
      "!!str k: v\na: {x: 1, y: 2, z: 3}\n",
      "a: 1\nb: 2\na: {x: 2}\n",
      "a: {z: 3, 'y': 2}\n\"b\": true\n",
      // Many keys, two of them differing.
      "{k00: 0, k01: 1, k02: 2, k03: 3, k04: 4, k05: 5, k06: 6, k07: 7, k08: 8, k09: 9, k10: 10, k11: 11, "
      "k12: 12, k13: 13, k14: 14, k15: 15, k16: 16, k17: 17, k18: 18, k19: 19}\n",
      "{k01: [1], k02: [2], k03: [3], k04: [4], k05: [5], k06: [6], k07: [7], k08: [8], k09: [9], k10: [10], "
      "k11: [11], k12: [12], k13: [13], k14: [14], k15: [15], k16: [16], k17: [17], k18: [18], k19: [19], "
      "k20: [20]}\n",
  };
  for (Rules rules : {Rules::kCore, Rules::kYaml11}) {
    const Options options{.rules = rules};
    for (const char* earlier : docs) {
      // Each document also follows itself, which covers the case where all storage fits.
      for (const char* later : docs) {
        SCOPED_TRACE(std::string(earlier) + "then " + later);
        Result<std::vector<Document>> a = ReadAll(earlier, options), b = ReadAll(later, options);
        ASSERT_TRUE(a && b);
        nlohmann::json value, fresh;
        // Separate decoders keep visit counts and recorded errors of one conversion from affecting
        // another. A repeated key does not make AnyInto return false, so those documents take part
        // as well.
        TypedDecoder first(options), second(options), alone(options);
        ASSERT_TRUE(first.AnyInto((*a)[0].Root(), value));
        ASSERT_TRUE(second.AnyInto((*b)[0].Root(), value));
        ASSERT_TRUE(alone.AnyInto((*b)[0].Root(), fresh));
        EXPECT_EQ(Typed(value), Typed(fresh));
      }
    }
  }
}

}  // namespace
}  // namespace base::yaml
