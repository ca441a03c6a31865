// Compares Sprintf and Errorf with the outputs of the reference library,
// recorded by tools/oracles/fmt in golden.txt (its header explains the
// line forms).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/format/format.hpp"

namespace base {
namespace {

// Turns \t, \n, \r and \xHH into the bytes they stand for. A backslash before another character
// yields that character, so `\\` gives one backslash, and a backslash at the very end is kept.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 't') {
      out += '\t';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 'r') {
      out += '\r';
    } else if (c == 'x') {
      // `i` is on the 'x' here, so the two hex digits follow it. Adding 2 moves to the last digit
      // and the loop steps past it: `\x41` becomes 'A'.
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  // Empty input gives no parts rather than one empty part, so `ls:` makes an empty list. A
  // trailing separator still adds one: "a," gives "a" and "".
  if (s.empty()) return out;
  for (size_t start = 0;;) {
    size_t end = s.find(sep, start);
    // With no separator left, `end` is npos and the length is larger than what remains, so substr
    // stops at the end of the text.
    out.emplace_back(s.substr(start, end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// The named values are handled first because from_chars does not accept a leading plus sign. Text
// it cannot parse leaves `v` at 0.
double ParseFloat(const std::string& s) {
  if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (s == "+Inf") return std::numeric_limits<double>::infinity();
  if (s == "-Inf") return -std::numeric_limits<double>::infinity();
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

Arg ArgOf(const std::string& spec);

Arg RecordOf(const std::string& v, std::string type) {
  // Splitting comes before unescaping, so a name can hold a comma written as \x2c. A missing part
  // makes at() throw.
  auto parts = Split(v, ',');
  return Arg::Record(std::move(type),
                     {{"Name", Arg(Unescape(parts.at(0)))}, {"Age", Arg(std::stol(parts.at(1)))}});
}

// Builds an argument from "kind:value", cutting at the first colon so that the value may contain
// more. The C++ type of each converted number matters, since it selects the Arg constructor.
Arg ArgOf(const std::string& spec) {
  size_t colon = spec.find(':');
  std::string kind = spec.substr(0, colon);
  std::string v = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (kind == "nil") return Arg();
  if (kind == "s") return Arg(Unescape(v));
  if (kind == "b") return Arg(v == "true");
  if (kind == "i") return Arg(std::stol(v));
  if (kind == "i64") return Arg(std::stoll(v));
  if (kind == "i32") return Arg(std::stol(v)).WithTypeName("int32");
  if (kind == "i8") return Arg(static_cast<signed char>(std::stoi(v)));
  if (kind == "u") return Arg(std::stoul(v));
  if (kind == "u8") return Arg(static_cast<unsigned char>(std::stoul(v)));
  if (kind == "u64") return Arg(std::stoull(v));
  if (kind == "f") return Arg(ParseFloat(v));
  if (kind == "f32") return Arg(static_cast<float>(ParseFloat(v)));
  if (kind == "bytes") return Arg::Bytes(Unescape(v));
  if (kind == "err") return Arg(NewError(Unescape(v)));
  if (kind == "rec") return RecordOf(v, "main.rec");
  if (kind == "prec") return RecordOf(v, "*main.rec");
  if (kind == "ls") {
    std::vector<std::string> items;
    for (const auto& e : Split(v, ',')) items.push_back(Unescape(e));
    return Arg(items);
  }
  if (kind == "list") {
    std::vector<Arg> items;
    // Each item is a spec of its own and is unescaped once more than a top-level one.
    // `list:ls:a\x2cb` splits into one item, which becomes `ls:a,b` and then a list of two
    // strings.
    for (const auto& e : Split(v, ',')) items.push_back(ArgOf(Unescape(e)));
    return Arg::List(std::move(items));
  }
  if (kind == "mss") {
    std::map<std::string, std::string> m;
    for (const auto& e : Split(v, ',')) {
      size_t eq = e.find('=');
      m[Unescape(e.substr(0, eq))] = Unescape(e.substr(eq + 1));
    }
    return Arg(m);
  }
  if (kind == "msi" || kind == "mis") {
    // Entries in the order written, so that Arg::Map must sort them.
    std::vector<std::pair<Arg, Arg>> entries;
    for (const auto& e : Split(v, ',')) {
      size_t eq = e.find('=');
      std::string key = Unescape(e.substr(0, eq));
      std::string value = Unescape(e.substr(eq + 1));
      if (kind == "msi") {
        // Here the value is itself a spec: `a=i:1` maps the text "a" to the integer 1.
        entries.emplace_back(Arg(key), ArgOf(value));
      } else {
        entries.emplace_back(Arg(std::stol(key)), Arg(value));
      }
    }
    return kind == "msi" ? Arg::Map(std::move(entries)) : Arg::Map(std::move(entries), "map[int]string");
  }
  // Marks the test as failed without leaving the function, as a fatal assertion cannot be used
  // where a value is returned.
  ADD_FAILURE() << "unknown argument kind in " << spec;
  return Arg();
}

TEST(FmtGolden, MatchesReferenceLibrary) {
  const char* root = std::getenv("TVX_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  std::ifstream in(std::string(root) + "/tools/oracles/fmt/golden.txt");
  ASSERT_TRUE(in) << "golden file missing";
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    SCOPED_TRACE(line);
    auto fields = Split(line, '\t');
    // The shortest case has four fields: mode, format, the "=>" mark and one output.
    ASSERT_GE(fields.size(), 4u);
    std::string format = Unescape(fields[1]);
    std::vector<Arg> args;
    size_t i = 2;
    for (; i < fields.size() && fields[i] != "=>"; ++i) args.push_back(ArgOf(fields[i]));
    // Without the mark, `i` would equal the field count and the iterator below would start beyond
    // the end.
    ASSERT_LT(i, fields.size());
    // For the fields S, %d, i:5, =>, 5 the mark is at index 3, so the outputs start at index 4.
    std::vector<std::string> want(fields.begin() + static_cast<long>(i) + 1, fields.end());
    if (fields[0] == "S") {
      ASSERT_EQ(want.size(), 1u);
      EXPECT_EQ(Sprintfv(format, args), Unescape(want[0]));
    } else {
      // An Errorf case lists the message, the type name and the number of causes, in that order.
      ASSERT_EQ(want.size(), 3u);
      Error err = Errorfv(format, args);
      EXPECT_EQ(err.Message(), Unescape(want[0]));
      EXPECT_EQ(err.TypeName(), want[1]);
      EXPECT_EQ(err.Causes().size(), std::stoul(want[2]));
    }
    ++cases;
  }
  // Fails the test if the file holds too few cases, which the loop alone would let pass.
  EXPECT_GT(cases, 50);
}

}  // namespace
}  // namespace base
