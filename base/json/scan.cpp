// The tokens of text that reads plainly as JSON, for TextDecoder.
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/json/decode.hpp"
#include "base/json/utf8.hpp"

namespace base::json::internal {
namespace {

// Deeper text is rare enough to leave to Parse, which keeps this recursion shallow.
constexpr int kScanDepth = 128;
// More digits than this may not fit 64 bits, and Parse then reads a float.
constexpr size_t kIntegerDigits = 19;

// Bytes that a string holds as they are: printable ASCII but the quote and the backslash.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

bool IsHex(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

class Scanner {
 public:
  Scanner(std::string_view text, std::vector<Token>& tape)
      : base_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(base_),
        end_(base_ + text.size()),
        tape_(tape) {}

  bool All() {
    Blanks();
    if (!Value(0)) return false;
    Blanks();
    return p_ == end_;
  }

 private:
  uint32_t Offset() const { return static_cast<uint32_t>(p_ - base_); }

  void Blanks() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool Literal(std::string_view word, Token::Kind kind) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
      return false;
    tape_.push_back({.kind = kind, .begin = Offset(), .end = Offset() + static_cast<uint32_t>(word.size())});
    p_ += word.size();
    return true;
  }

  bool Value(int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return depth < kScanDepth && Container(depth, Token::Kind::kObject, '}');
      case '[':
        return depth < kScanDepth && Container(depth, Token::Kind::kArray, ']');
      case '"':
        return String();
      case 't':
        return Literal("true", Token::Kind::kTrue);
      case 'f':
        return Literal("false", Token::Kind::kFalse);
      case 'n':
        return Literal("null", Token::Kind::kNull);
      default:
        return Number();
    }
  }

  bool Container(int depth, Token::Kind kind, unsigned char close) {
    const size_t at = tape_.size();
    tape_.push_back({.kind = kind, .begin = Offset()});
    ++p_;
    Blanks();
    uint32_t count = 0;
    if (p_ < end_ && *p_ == close) {
      ++p_;
    } else {
      for (;;) {
        if (kind == Token::Kind::kObject) {
          if (p_ == end_ || *p_ != '"' || !String() || tape_.back().escaped) return false;
          Blanks();
          if (p_ == end_ || *p_ != ':') return false;
          ++p_;
          Blanks();
        }
        if (!Value(depth + 1)) return false;
        ++count;
        Blanks();
        if (p_ == end_) return false;
        if (*p_ == close) {
          ++p_;
          break;
        }
        if (*p_ != ',') return false;
        ++p_;
        Blanks();
      }
    }
    Token& t = tape_[at];
    t.end = Offset();
    t.count = count;
    t.next = static_cast<uint32_t>(tape_.size());
    return true;
  }

  // Inline at both its places: strings are most of the tokens of an answer.
  [[gnu::always_inline]] bool String() {
    ++p_;
    Token t{.kind = Token::Kind::kString, .begin = Offset()};
    while (p_ < end_) {
      PlainRun();
      while (p_ < end_ && kPlain[*p_]) ++p_;
      if (p_ == end_) break;
      const unsigned char c = *p_;
      if (c == '"') {
        t.end = Offset();
        ++p_;
        tape_.push_back(t);
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        t.escaped = true;
        if (!Escape()) return false;
      } else {
        const size_t n = Utf8SequenceLength(p_, end_);
        if (n == 0) return false;
        p_ += n;
      }
    }
    return false;
  }

  // Passes over the plain bytes at p_, sixteen at a time while the text has
  // as many left: strings are most of an answer. What is left of the run
  // goes byte by byte.
  void PlainRun() {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Compared as signed bytes, both the control bytes and those of 0x80 and
    // above are below a space.
    const __m128i space = _mm_set1_epi8(0x20);
    while (end_ - p_ >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                        _mm_cmplt_epi8(v, space));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
      if (mask != 0) {
        p_ += __builtin_ctz(mask);
        return;
      }
      p_ += 16;
    }
#endif
  }

  // A \u escape's code unit at p_, which is past.
  bool Unit(unsigned& unit) {
    if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') return false;
    unit = 0;
    for (int i = 2; i < 6; ++i) {
      if (!IsHex(p_[i])) return false;
      const unsigned char c = p_[i] | 0x20;
      unit = unit * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    p_ += 6;
    return true;
  }

  bool Escape() {
    if (end_ - p_ < 2) return false;
    switch (p_[1]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        p_ += 2;
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    unsigned unit = 0;
    if (!Unit(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    unsigned low = 0;
    return Unit(low) && low >= 0xDC00 && low <= 0xDFFF;
  }

  size_t Digits() {
    const unsigned char* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return static_cast<size_t>(p_ - start);
  }

  bool Number() {
    Token t{.kind = Token::Kind::kInteger, .begin = Offset()};
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
    const size_t digits = *p_ == '0' ? (++p_, 1) : Digits();
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (Digits() == 0) return false;
      t.kind = Token::Kind::kFloat;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (Digits() == 0) return false;
      t.kind = Token::Kind::kFloat;
    }
    t.end = Offset();
    const char* first = reinterpret_cast<const char*>(base_ + t.begin);
    const char* last = reinterpret_cast<const char*>(p_);
    if (t.kind == Token::Kind::kInteger) {
      if (digits > kIntegerDigits) return false;
    } else {
      // Parse refuses a float beyond range; leave it, and the ones that underflow, to Parse.
      double v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
    }
    tape_.push_back(t);
    return true;
  }

  const unsigned char* base_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::vector<Token>& tape_;
};

}  // namespace

bool Scan(std::string_view text, std::vector<Token>& tape) {
  if (text.size() >= std::numeric_limits<uint32_t>::max()) return false;
  tape.clear();
  tape.reserve(text.size() / 8 + 4);
  return Scanner(text, tape).All();
}

}  // namespace base::json::internal
