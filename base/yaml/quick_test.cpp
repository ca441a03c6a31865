// The reader's own path for plain block documents must give what libyaml
// gives: the same trees, the same errors, at the same document of the stream.
#include "base/yaml/quick.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/format/format.hpp"
#include "base/yaml/reader.hpp"

namespace base::yaml {
namespace {

std::string Dump(const Node& n) {
  std::string out;
  // For an alias only the presence of a target is written. Following it would repeat the anchored
  // subtree, and would not end if an anchor held an alias to itself.
  for (int v : {static_cast<int>(n.kind), static_cast<int>(n.style), static_cast<int>(n.flow),
                static_cast<int>(n.target != nullptr), n.mark.line, n.mark.column}) {
    out += std::to_string(v) + ".";
  }
  out += "!" + std::string(n.tag) + "&" + std::string(n.anchor) + "=" + std::string(n.value);
  if (!n.children.empty()) {
    out += "(";
    for (const Node* c : n.children) out += Dump(*c) + " ";
    out += ")";
  }
  return out;
}

// A source over `text` that gives at most `piece` bytes a read and fails at
// offset `fail_at` (when set).
Reader::Source Over(const std::string& text, size_t piece, size_t fail_at = std::string::npos) {
  // `text` is captured by reference and must outlive the reader; `at` is the closure's own read
  // position.
  return [&text, piece, fail_at, at = size_t{0}](char* buf, size_t size) mutable -> std::optional<size_t> {
    if (at >= fail_at) return std::nullopt;
    // At the end of the text n is 0, which means end of stream. With fail_at equal to text.size()
    // the whole text is delivered first, and the next read fails instead of ending.
    size_t n = std::min({size, piece, text.size() - at, fail_at - at});
    if (n > 0) std::memcpy(buf, text.data() + at, n);
    at += n;
    return n;
  };
}

// Each document's tree, then the error if one ends the stream (with the
// parser's own fields), then what a later call gives.
std::vector<std::string> Outcome(Reader& reader) {
  std::vector<std::string> out;
  // The bound stops a reader that keeps giving documents without ever reaching an end or an error.
  for (int i = 0; i < 100000; ++i) {
    Result<std::optional<Document>> doc = reader.Next();
    if (!doc) {
      std::string e = "error: " + doc.error().Message();
      if (const SyntaxError* s = As<SyntaxError>(doc.error())) {
        e += Sprintf(" [%s|%s|%d:%d|%d:%d]", s->problem, s->context, s->problem_mark.line,
                     s->problem_mark.column, s->context_mark.line, s->context_mark.column);
      }
      out.push_back(e);
      // One more call after the error puts the reader's lasting state into the comparison too, not
      // just its first report.
      Result<std::optional<Document>> again = reader.Next();
      out.push_back(again ? "then a document" : "then: " + again.error().Message());
      return out;
    }
    // An empty optional is the end of the stream, and it has to stay the end when asked again.
    if (!*doc) {
      Result<std::optional<Document>> again = reader.Next();
      out.push_back(again && !*again ? "end" : "not the end after the end");
      return out;
    }
    out.push_back(Dump((*doc)->Root()));
  }
  return out;
}

// Short streams are read in every way; long ones in large reads only.
void ExpectSameAsLibyaml(const std::string& text, const std::string& what) {
  bool all_ways = text.size() < 4096;
  // The first size fills whatever read is asked for. Reads of 1 and 5 bytes, added for short
  // texts, cut through markers, keys and multi-byte characters.
  std::vector<size_t> pieces = {size_t{1} << 30, size_t{4099}};
  if (all_ways) pieces.insert(pieces.end(), {size_t{1}, size_t{5}});
  for (size_t piece : pieces) {
    // No failure, a failure halfway, and one just where the end would be reported.
    for (size_t fail_at : {std::string::npos, text.size() / 2, text.size()}) {
      if (!all_ways && fail_at == text.size()) continue;
      // With depth 2 a third nested mapping is refused: Parse gives up on it, and the error has to
      // come from libyaml after the hand-over.
      for (int depth : {kDefaultMaxDepth, 2}) {
        if (!all_ways && depth == 2) continue;
        Options o;
        o.max_depth = depth;
        Reader quick(Over(text, piece, fail_at), o);
        Reader libyaml(Over(text, piece, fail_at), o, internal::LibyamlOnly{});
        // A failed ASSERT returns from this helper only, so the calling test still goes on to its
        // next input.
        ASSERT_EQ(Outcome(quick), Outcome(libyaml)) << what << ", reads of " << piece << ", failing at "
                                                    << fail_at << ", depth " << depth << ", input:\n"
                                                    << text.substr(0, 2000);
      }
    }
  }
  // The reader over text in memory.
  Reader whole(text);
  Reader libyaml(Over(text, size_t{1} << 30), {}, internal::LibyamlOnly{});
  ASSERT_EQ(Outcome(whole), Outcome(libyaml)) << what << ", input:\n" << text.substr(0, 2000);
}

TEST(YamlQuick, TreesAndErrorsAreLibyamls) {
  const char* cases[] = {
      "",
      "\n\n# only a comment\n",
      "a: 1\n",
      "a: 1",
      "---\na: 1\nb:\n  c: x y\n  d: 'q'\ne: \"w\"\n",
      "# lead\n\n---\nkind: A\nmetadata:\n  id: app-1\n\n  # inner\nentity:\n    name: N  # trailing\n",
      "  a: 1\n  b: 2\n",
      "a: 1\n---\nb: 2\n---\n",
      "a: 1\n---\n---\nb: 2\n",
      "a: 1\n--- \nb: 2\n",
      "a: 1\n--- b\n",
      "a: 1\n...\n---\nb: 2\n",
      "%YAML 1.1\n---\na: 1\n",
      "a: 1\n---\n%YAML 1.1\n---\nb: 2\n",
      "a: b\n  c: d\n",
      "a: b\n\n  c\n",
      "a: b\n  # c\nd: e\n",
      "a:\nb: 1\n",
      "a:\n",
      "a:\n  b: 1\n c: 2\n",
      "a:\n    b: 1\n  c: 2\n",
      "a: 1\n b: 2\n",
      "a: b: c\n",
      "a: b:\n",
      "a: http://x.example/y?z=1#f\n",
      "a: b #c\nd: e#f\n",
      "a #b: c\n",
      "a : b\n",
      "a:b: c\n",
      "a: -1\nb: -x\nc: - y\n",
      "- a\n- b\n",
      "a:\n- b\n",
      "a: [1, 2]\nb: {c: d}\n",
      "a: &x 1\nb: *x\n",
      "a: !!str 1\n",
      "a: |\n  text\n",
      "a: >\n  text\n",
      "a: 'it''s'\n",
      "a: \"x\\ty\"\n",
      "a: \"x\" y\n",
      "a: \"x\"#y\n",
      "a: 'x' # y\n",
      "a: \"unterminated\n",
      "a: 1\na: 2\n",
      "a:\tb\n",
      "a: b\r\nc: d\r\n",
      "a: caf\xc3\xa9\n",
      "a: 1\n---\nb: \xff\n",
      "a: 1\n---\nb: \x01\n",
      "a: x\x7f\n",
      "? a\n: b\n",
      "<<: x\n",
      "a: ~\nb: null\nc: 0x1F\nd: .5\ne: yes\n",
      "...\n",
      "---",
      "a: 1\n---",
      "a: 1\n---\n",
      "a:\n  b:\n    c:\n      d: 1\n",
      "a: ,b\nc: @d\n",
      "a: b,c]d\n",
      "a: `x`\n",
      "a:   b   \nc:    \n  d:  'e'  \n",
      "a: # c\n  b: 1\n",
      "a: 'x\\y \"z\"'\nb: \"it's\"\nc: ''\nd: \"\"\n",
      "  ...: x\n---a: 1\n",
  };
  for (const char* c : cases) ExpectSameAsLibyaml(c, "case");
  // Beyond the 512 bytes Parse allows a key, yet within the 1024 characters libyaml allows a
  // simple key, so the document is handed over and still read.
  std::string long_key(600, 'k');
  ExpectSameAsLibyaml(long_key + ": v\n", "a long key");
}

// A long stream crosses libyaml's pieces: a byte that libyaml refuses, or one
// that only this reader leaves to libyaml, must surface at the same document.
TEST(YamlQuick, StreamsAcrossPiecesMeetBadBytesWhereLibyamlDoes) {
  std::string base;
  // Documents of 85 to 87 bytes add up to 34690, so with pieces of 16384 bytes the offset 2 *
  // piece + 17 = 32785 still lies inside the text; an offset past the end would make insert throw.
  for (int i = 0; i < 400; ++i) {
    base += Sprintf(
        "---\napiVersion: v1\nkind: Application\nmetadata:\n  id: app-%05d\nentity:\n  name: App %d\n", i, i);
  }
  ExpectSameAsLibyaml(base, "clean");
  size_t piece = internal::QuickReader::PieceSize();
  // Offsets on both sides of a piece's end: piece - 3 is still in the first piece, piece is the
  // first byte of the second.
  for (size_t at : {piece - 60, piece - 3, piece, piece + 1, 2 * piece + 17, base.size() - 2}) {
    // 0xff can't occur in UTF-8, so libyaml's reader refuses it. The tab and the two-byte
    // character pass that reader but fail Printable, which turns the whole piece dirty.
    for (const char* bad : {"\xff", "\t", "\xc3\xa9"}) {
      std::string text = base;
      text.insert(at, bad);
      ExpectSameAsLibyaml(text, Sprintf("%q at %d", bad, at));
    }
    std::string text = base;
    // Puts the bad line first in the document around `at`. The search can't come back empty,
    // because the text itself begins with a marker.
    text.insert(text.rfind("---\n", at) + 4, "a: b: c\n");
    ExpectSameAsLibyaml(text, Sprintf("a syntax error before %d", at));
  }
}

TEST(YamlQuick, RandomStreamsReadAsLibyamlReadsThem) {
  // The indentations fit together, so the same line can nest or break: "  c: x" opens a mapping
  // after "b:" but continues the scalar after "a: 1".
  const char* lines[] = {
      "---",
      "a: 1",
      "b:",
      "  c: x",
      "  d:",
      "    e: 'y'",
      "f: \"z\"",
      "# note",
      "",
      "  ",
      "g: h # i",
      "  - j",
      "k: &l m",
      "n: *l",
      "o: p: q",
      "...",
      "   r: s",
      "t: u\tv",
      "w: \xe2\x82\xac",
      "x: [y]",
      "z: |",
      "  lit",
      "--- w",
      "a: 2",
      "  c: x:y",
      "  ab: c d",
      "b: -",
      "?x: y",
      "a: 'un",
      "%TAG ! x",
      " a: 1",
      "ab: \"\"",
  };
  // A fixed seed gives the same streams on every run, so a failure can be repeated.
  std::mt19937 rng(19);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      text += lines[rng() % std::size(lines)];
      // Only the last line can lack its newline, one time in eight, which covers streams that end
      // in the middle of a line.
      if (rng() % 8 != 0 || i + 1 < n) text += "\n";
    }
    Reader quick(Over(text, 1 + rng() % 9));
    Reader libyaml(Over(text, 1 << 30), {}, internal::LibyamlOnly{});
    ASSERT_EQ(Outcome(quick), Outcome(libyaml)) << "input:\n" << text;
  }
}

// The common shapes are read here, not handed to libyaml.
// A document that is dropped leaves its room to the next; one that is kept
// keeps its tree whatever is read after it, larger or smaller.
TEST(YamlQuick, KeptDocumentsKeepTheirTrees) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    // Documents 0, 3 and 6 have a 300-byte value, the others 3 bytes. Their 327 and 30 bytes of
    // text make Next ask NewStorage for 4180 and 1024 bytes, so large and small requests
    // alternate.
    text += "---\nkey" + std::to_string(i) + ": " + std::string(i % 3 ? 3 : 300, static_cast<char>('a' + i)) +
            "\nnested:\n  inner: v" + std::to_string(i) + "\n";
  }
  Reader libyaml(Over(text, size_t{1} << 30), {}, internal::LibyamlOnly{});
  const std::vector<std::string> want = Outcome(libyaml);
  // 1 keeps every document, 3 just the large ones, and 100 only the first, so the storage of the
  // rest is free for reuse.
  for (size_t keep_every : {1, 2, 3, 100}) {
    Reader quick(text);
    std::vector<std::pair<size_t, Document>> kept;
    std::vector<std::string> got;
    for (size_t i = 0;; ++i) {
      Result<std::optional<Document>> doc = quick.Next();
      ASSERT_TRUE(doc) << doc.error().Message();
      if (!*doc) break;
      got.push_back(Dump((*doc)->Root()));
      // Dumped before the move, which takes the document away. One that isn't kept dies at the end
      // of this iteration, before the next read.
      if (i % keep_every == 0) kept.emplace_back(i, std::move(**doc));
    }
    // Outcome closes its list with the same word.
    got.push_back("end");
    EXPECT_EQ(got, want) << "keeping every " << keep_every;
    // Dumped again once all reading is over: storage reused while a kept document still held it
    // would show up here.
    for (const auto& [i, doc] : kept) EXPECT_EQ(Dump(doc.Root()), want[i]) << "document " << i;
  }
}

TEST(YamlQuick, ReadsTheCommonShapeItself) {
  const std::string text =
      "# applications\n---\napiVersion: v1\nkind: Application\nmetadata:\n  id: app-1\n  name: 'A'\n"
      "entity:\n  name: \"Application one\"  # shown\n  nested:\n    deeper: 3\n---\nkind: Environment\n";
  // Used directly, with no libyaml behind it, so a hand-over would show as kHandOver. Reads of 7
  // bytes make FindEnd call More several times for one line.
  internal::QuickReader quick(Over(text, 7));
  std::optional<Document> doc;
  EXPECT_EQ(quick.Next(kDefaultMaxDepth, doc), internal::QuickReader::Step::kDocument);
  EXPECT_EQ(quick.Next(kDefaultMaxDepth, doc), internal::QuickReader::Step::kDocument);
  // The second document ran to the end of the stream, which set ended_.
  EXPECT_EQ(quick.Next(kDefaultMaxDepth, doc), internal::QuickReader::Step::kEnd);
}

}  // namespace
}  // namespace base::yaml
