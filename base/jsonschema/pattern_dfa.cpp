#include "base/jsonschema/pattern_dfa.hpp"

#include <atomic>
#include <bit>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/jsonschema/simple_pattern.hpp"

namespace base::jsonschema::internal {
namespace {

// Limits that keep the automaton small: repeated groups are unrolled, one
// position per character of the unrolled pattern.
constexpr size_t kMaxPositions = 512;
constexpr size_t kMaxStates = 256;
constexpr size_t kMaxCount = 256;

// A set of positions; position 0 stands for "nothing read yet".
struct Bits {
  std::array<uint64_t, kMaxPositions / 64> w{};
  void Set(size_t p) { w[p / 64] |= uint64_t{1} << (p % 64); }
  bool Has(size_t p) const { return (w[p / 64] >> (p % 64)) & 1; }
  Bits& operator|=(const Bits& o) {
    for (size_t i = 0; i < w.size(); ++i) w[i] |= o.w[i];
    return *this;
  }
  Bits operator&(const Bits& o) const {
    Bits r;
    for (size_t i = 0; i < w.size(); ++i) r.w[i] = w[i] & o.w[i];
    return r;
  }
  bool Any() const {
    for (uint64_t x : w) {
      if (x != 0) return true;
    }
    return false;
  }
  bool operator==(const Bits& o) const { return w == o.w; }
  // Calls `f` with each position in the set.
  template <class F>
  void ForEach(F f) const {
    for (size_t i = 0; i < w.size(); ++i) {
      for (uint64_t x = w[i]; x != 0; x &= x - 1) f(i * 64 + static_cast<size_t>(std::countr_zero(x)));
    }
  }
};

struct BitsHash {
  size_t operator()(const Bits& b) const {
    uint64_t h = 0;
    for (uint64_t x : b.w) h = (h ^ x) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// The parsed pattern, before repetitions are unrolled.
struct Ast {
  enum Kind { kSet, kConcat, kAlt, kRepeat };
  Kind kind = kSet;
  AsciiSet set{};
  std::vector<size_t> kids;
  size_t min = 1;
  size_t max = 1;
};

class Parser {
 public:
  explicit Parser(std::string_view p) : p_(p) {}

  // The index of the root node, or nullopt for what the automaton does not handle.
  std::optional<size_t> Parse() {
    auto root = Alternation();
    if (!root || i_ != p_.size()) return std::nullopt;
    return root;
  }
  std::vector<Ast>& nodes() { return nodes_; }

 private:
  size_t Add(Ast node) {
    nodes_.push_back(std::move(node));
    return nodes_.size() - 1;
  }

  std::optional<size_t> Alternation() {
    Ast alt;
    alt.kind = Ast::kAlt;
    while (true) {
      auto seq = Sequence();
      if (!seq) return std::nullopt;
      alt.kids.push_back(*seq);
      if (i_ >= p_.size() || p_[i_] != '|') break;
      ++i_;
    }
    if (alt.kids.size() == 1) return alt.kids[0];
    return Add(std::move(alt));
  }

  std::optional<size_t> Sequence() {
    Ast seq;
    seq.kind = Ast::kConcat;
    while (i_ < p_.size() && p_[i_] != '|' && p_[i_] != ')') {
      auto atom = Atom();
      if (!atom) return std::nullopt;
      Ast rep;
      rep.kind = Ast::kRepeat;
      rep.kids = {*atom};
      if (!ParseQuantifier(p_, i_, rep.min, rep.max)) return std::nullopt;
      if (i_ < p_.size() && (p_[i_] == '*' || p_[i_] == '+' || p_[i_] == '?' || p_[i_] == '{')) {
        return std::nullopt;
      }
      if (rep.max != kUnboundedRepeat && rep.max > kMaxCount) return std::nullopt;
      if (rep.max == kUnboundedRepeat && rep.min > kMaxCount) return std::nullopt;
      seq.kids.push_back(rep.min == 1 && rep.max == 1 ? *atom : Add(std::move(rep)));
    }
    return Add(std::move(seq));
  }

  std::optional<size_t> Atom() {
    char c = p_[i_];
    if (static_cast<unsigned char>(c) >= 128) return std::nullopt;
    Ast leaf;
    switch (c) {
      case '(': {
        ++i_;
        if (p_.substr(i_).starts_with("?:")) {
          i_ += 2;
        } else if (p_.substr(i_).starts_with("?<") && i_ + 2 < p_.size() && p_[i_ + 2] != '=' &&
                   p_[i_ + 2] != '!') {
          size_t close = p_.find('>', i_);
          if (close == std::string_view::npos) return std::nullopt;
          i_ = close + 1;
        } else if (i_ < p_.size() && p_[i_] == '?') {
          return std::nullopt;
        }
        auto inner = Alternation();
        if (!inner || i_ >= p_.size() || p_[i_] != ')') return std::nullopt;
        ++i_;
        return inner;
      }
      case '[':
        ++i_;
        if (!ParseAsciiClass(p_, i_, leaf.set)) return std::nullopt;
        return Add(std::move(leaf));
      case '\\':
        if (i_ + 1 >= p_.size() || !ParseAsciiEscape(p_[i_ + 1], leaf.set)) return std::nullopt;
        i_ += 2;
        return Add(std::move(leaf));
      case '.':
        leaf.set = AnyButLineEnds();
        ++i_;
        return Add(std::move(leaf));
      case '^':
      case '$':
      case '*':
      case '+':
      case '?':
      case '{':
      case '}':
      case ']':
      case ')':
      case '|':
        return std::nullopt;
      default:
        leaf.set[static_cast<unsigned char>(c)] = true;
        ++i_;
        return Add(std::move(leaf));
    }
  }

  std::string_view p_;
  size_t i_ = 0;
  std::vector<Ast> nodes_;
};

// The position automaton of the unrolled pattern: a position per character
// class, and which positions may follow each.
class Positions {
 public:
  struct Part {
    bool nullable = true;
    Bits first, last;
  };

  explicit Positions(const std::vector<Ast>& nodes) : nodes_(nodes) {
    sets_.emplace_back();
    follow_.emplace_back();
  }

  std::optional<Part> Build(size_t root) {
    Part part = Emit(root);
    if (overflow_) return std::nullopt;
    follow_[0] = part.first;
    return part;
  }
  size_t size() const { return sets_.size(); }
  const AsciiSet& set(size_t p) const { return sets_[p]; }
  const Bits& follow(size_t p) const { return follow_[p]; }

 private:
  // `a` then `b`.
  Part Then(const Part& a, const Part& b) {
    a.last.ForEach([&](size_t p) { follow_[p] |= b.first; });
    Part out;
    out.nullable = a.nullable && b.nullable;
    out.first = a.first;
    if (a.nullable) out.first |= b.first;
    out.last = b.last;
    if (b.nullable) out.last |= a.last;
    return out;
  }

  Part Emit(size_t index) {
    Part out;
    if (overflow_) return out;
    const Ast& node = nodes_[index];
    switch (node.kind) {
      case Ast::kSet: {
        if (sets_.size() >= kMaxPositions) {
          overflow_ = true;
          return out;
        }
        size_t p = sets_.size();
        sets_.push_back(node.set);
        follow_.emplace_back();
        out.nullable = false;
        out.first.Set(p);
        out.last.Set(p);
        return out;
      }
      case Ast::kConcat:
        for (size_t kid : node.kids) out = Then(out, Emit(kid));
        return out;
      case Ast::kAlt:
        out.nullable = false;
        for (size_t kid : node.kids) {
          Part k = Emit(kid);
          out.nullable = out.nullable || k.nullable;
          out.first |= k.first;
          out.last |= k.last;
        }
        return out;
      case Ast::kRepeat:
        break;
    }
    const size_t kid = node.kids[0];
    for (size_t i = 0; i < node.min && !overflow_; ++i) out = Then(out, Emit(kid));
    if (node.max == kUnboundedRepeat) {
      Part loop = Emit(kid);
      loop.last.ForEach([&](size_t p) { follow_[p] |= loop.first; });
      loop.nullable = true;
      return Then(out, loop);
    }
    // x{0,n} as (x(x(...)?)?)?, so that each count leads to one set of positions.
    Part tail;
    for (size_t i = node.min; i < node.max && !overflow_; ++i) {
      tail = Then(Emit(kid), tail);
      tail.nullable = true;
    }
    return Then(out, tail);
  }

  const std::vector<Ast>& nodes_;
  std::vector<AsciiSet> sets_;
  std::vector<Bits> follow_;
  bool overflow_ = false;
};

// What both automata are made from: the positions of the unrolled pattern,
// and the columns of characters that every position treats alike.
struct PositionAutomaton {
  std::array<uint8_t, 256> class_of{};  // bytes of 128 and above have the last column
  std::vector<Bits> class_positions;    // [column]: the positions that read its characters
  std::vector<Bits> follow;             // [position]
  Bits final_positions;
  bool anchored_start = false;
  bool anchored_end = false;

  size_t classes() const { return class_positions.size(); }

  static std::optional<PositionAutomaton> Of(std::string_view pattern);

  // The positions after reading a character of column `k` in `state`.
  Bits Next(const Bits& state, size_t k) const {
    Bits reachable;
    state.ForEach([&](size_t p) { reachable |= follow[p]; });
    Bits next = reachable & class_positions[k];
    // Unanchored, a match may start after any character.
    if (!anchored_start) next.Set(0);
    return next;
  }
};

std::optional<PositionAutomaton> PositionAutomaton::Of(std::string_view pattern) {
  PositionAutomaton a;
  // Only a leading '^' and a trailing '$' anchor; elsewhere they send the pattern to RE2.
  a.anchored_start = pattern.starts_with('^');
  if (a.anchored_start) pattern.remove_prefix(1);
  if (pattern.ends_with('$')) {
    size_t slashes = 0;
    while (slashes + 1 < pattern.size() && pattern[pattern.size() - 2 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) {
      a.anchored_end = true;
      pattern.remove_suffix(1);
    }
  }
  Parser parser(pattern);
  auto root = parser.Parse();
  if (!root) return std::nullopt;
  // "^a|b$" anchors each end of one alternative only.
  if ((a.anchored_start || a.anchored_end) && parser.nodes()[*root].kind == Ast::kAlt) return std::nullopt;
  Positions positions(parser.nodes());
  auto whole = positions.Build(*root);
  if (!whole) return std::nullopt;
  a.final_positions = whole->last;
  if (whole->nullable) a.final_positions.Set(0);
  for (size_t p = 0; p < positions.size(); ++p) a.follow.push_back(positions.follow(p));

  std::array<Bits, 128> columns;
  for (size_t p = 1; p < positions.size(); ++p) {
    for (size_t c = 0; c < 128; ++c) {
      if (positions.set(p)[c]) columns[c].Set(p);
    }
  }
  for (size_t c = 0; c < 128; ++c) {
    const Bits& column = columns[c];
    size_t k = 0;
    while (k < a.class_positions.size() && !(a.class_positions[k] == column)) ++k;
    if (k == a.class_positions.size()) a.class_positions.push_back(column);
    a.class_of[c] = static_cast<uint8_t>(k);
  }
  for (size_t c = 128; c < 256; ++c) a.class_of[c] = static_cast<uint8_t>(a.classes());
  return a;
}

}  // namespace

std::optional<PatternDfa> PatternDfa::Build(std::string_view pattern) {
  auto automaton = PositionAutomaton::Of(pattern);
  if (!automaton) return std::nullopt;
  const PositionAutomaton& a = *automaton;
  PatternDfa dfa;
  dfa.class_of_ = a.class_of;
  const size_t classes = a.classes();
  dfa.row_ = static_cast<uint32_t>(classes + 2);
  dfa.end_column_ = static_cast<uint32_t>(classes + 1);
  dfa.start_ = kFirstState * dfa.row_;
  dfa.not_ascii_ = kNotAsciiRow * dfa.row_;

  // Subset construction: a state is the set of positions just read.
  enum Verdict : uint8_t { kGoOn, kMatchAtEnd, kMatchedHere, kDeadHere };
  std::vector<Bits> states;
  std::vector<Verdict> verdicts;
  std::vector<uint16_t> targets;  // [state * classes + class]
  std::unordered_map<Bits, uint16_t, BitsHash> ids;
  auto state_of = [&](const Bits& s) -> std::optional<uint16_t> {
    auto it = ids.find(s);
    if (it != ids.end()) return it->second;
    if (states.size() >= kMaxStates) return std::nullopt;
    auto id = static_cast<uint16_t>(states.size());
    states.push_back(s);
    ids.emplace(s, id);
    Verdict v = kGoOn;
    if ((s & a.final_positions).Any()) {
      v = a.anchored_end ? kMatchAtEnd : kMatchedHere;
    } else if (!s.Any()) {
      v = kDeadHere;
    }
    verdicts.push_back(v);
    return id;
  };
  Bits start;
  start.Set(0);
  state_of(start);
  for (size_t s = 0; s < states.size(); ++s) {
    for (size_t k = 0; k < classes; ++k) {
      auto id = state_of(a.Next(states[s], k));
      if (!id) return std::nullopt;
      targets.push_back(*id);
    }
  }
  // A step that settles the answer leads to a row that keeps it.
  dfa.always_ = verdicts[0] == kMatchedHere;
  const uint32_t row = dfa.row_;
  auto settled = [&](uint32_t r, uint32_t ends) {
    dfa.next_.insert(dfa.next_.end(), classes + 1, r * row);
    dfa.next_.push_back(ends);
  };
  settled(kMatchedRow, 1);
  settled(kDeadRow, 0);
  settled(kNotAsciiRow, 0);
  for (size_t s = 0; s < states.size(); ++s) {
    for (size_t k = 0; k < classes; ++k) {
      const uint16_t t = targets[s * classes + k];
      dfa.next_.push_back(verdicts[t] == kMatchedHere ? kMatchedRow * row
                          : verdicts[t] == kDeadHere  ? kDeadRow * row
                                                      : static_cast<uint32_t>(kFirstState + t) * row);
    }
    dfa.next_.push_back(kNotAsciiRow * row);
    dfa.next_.push_back(verdicts[s] == kMatchAtEnd ? 1 : 0);
  }
  return dfa;
}

// The states made so far, and what the rows of the table need.
struct LazyPatternDfa::Table {
  // Rows live in blocks of this many states that never move, so that a
  // match reads them while another thread adds states.
  static constexpr size_t kBlock = 64;
  static constexpr size_t kMaxStates = 4096;
  using Entry = std::atomic<int32_t>;

  PositionAutomaton automaton;
  size_t row = 0;  // columns, then kNotAscii, then whether the text may end here
  std::array<std::atomic<Entry*>, kMaxStates / kBlock> blocks{};

  std::mutex mu;  // guards what follows, and every change to the rows
  std::vector<std::unique_ptr<Entry[]>> owned;
  std::vector<Bits> states;
  std::unordered_map<Bits, int32_t, BitsHash> ids;

  Entry* Row(int32_t state) const {
    Entry* block = blocks[static_cast<size_t>(state) / kBlock].load(std::memory_order_acquire);
    return block + (static_cast<size_t>(state) % kBlock) * row;
  }

  // The entry for `s`'s positions: a state, kMatched, kDead, or kFull
  // when no state is left to make. Called with `mu` held.
  int32_t EntryFor(const Bits& s) {
    const bool final = (s & automaton.final_positions).Any();
    if (final && !automaton.anchored_end) return kMatched;
    if (!s.Any()) return kDead;
    auto it = ids.find(s);
    if (it != ids.end()) return it->second;
    if (states.size() >= kMaxStates) return kFull;
    const auto id = static_cast<int32_t>(states.size());
    if (states.size() % kBlock == 0) {
      owned.push_back(std::make_unique<Entry[]>(kBlock * row));
      blocks[states.size() / kBlock].store(owned.back().get(), std::memory_order_release);
    }
    Entry* r = owned.back().get() + (states.size() % kBlock) * row;
    const size_t classes = automaton.classes();
    for (size_t k = 0; k < classes; ++k) r[k].store(kUnknown, std::memory_order_relaxed);
    r[classes].store(kNotAscii, std::memory_order_relaxed);
    r[classes + 1].store(final ? 1 : 0, std::memory_order_relaxed);
    states.push_back(s);
    ids.emplace(s, id);
    return id;
  }
};

std::optional<LazyPatternDfa> LazyPatternDfa::Build(std::string_view pattern) {
  auto automaton = PositionAutomaton::Of(pattern);
  if (!automaton) return std::nullopt;
  LazyPatternDfa dfa;
  dfa.class_of_ = automaton->class_of;
  dfa.table_ = std::make_shared<Table>();
  Table& t = *dfa.table_;
  t.automaton = std::move(*automaton);
  t.row = t.automaton.classes() + 2;
  Bits start;
  start.Set(0);
  std::lock_guard lock(t.mu);
  const int32_t first = t.EntryFor(start);
  dfa.always_ = first == kMatched;
  return dfa;
}

std::optional<bool> LazyPatternDfa::Matches(std::string_view text) const {
  if (always_) return true;
  Table& t = *table_;
  int32_t state = 0;
  for (char c : text) {
    const uint8_t k = class_of_[static_cast<unsigned char>(c)];
    int32_t next = t.Row(state)[k].load(std::memory_order_acquire);
    if (next == kUnknown) {
      std::lock_guard lock(t.mu);
      next = t.Row(state)[k].load(std::memory_order_relaxed);
      if (next == kUnknown) {
        next = t.EntryFor(t.automaton.Next(t.states[static_cast<size_t>(state)], k));
        // A state not made stays unknown, so that every text that needs it is refused alike.
        if (next == kFull) return std::nullopt;
        // The new row is written before the entry that leads to it.
        t.Row(state)[k].store(next, std::memory_order_release);
      }
    }
    if (next < 0) {
      if (next == kNotAscii) return std::nullopt;
      return next == kMatched;
    }
    state = next;
  }
  return t.Row(state)[t.automaton.classes() + 1].load(std::memory_order_relaxed) != 0;
}

}  // namespace base::jsonschema::internal
