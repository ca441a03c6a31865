/*
 * Formats values as text in the style of Go's fmt package. Sprintf reads each directive into the
 * flags p.f and hands the argument to PrintArg, which settles nil, %T, %p and records with a text
 * form; PrintValue then switches on the kind and recurses into lists, maps and records. Mistakes
 * in a format do not fail but are written into the output as %!verb(...) notes. The flags belong
 * to the Printer and stay set, so they are reset before each new argument or directive. Output
 * size is checked along the way, and passing the limit throws.
 */
#include "base/tmpl/fmt.hpp"

#include <cmath>

#include "base/format/formatter.hpp"
#include "base/tmpl/limits.hpp"
#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"

namespace base::tmpl {

namespace {

// Bound for widths, precisions and argument indexes, which keeps a format from asking for huge
// padding.
constexpr int kMaxNum = 1000000;

// Adds the kinds of Value and the size limit to Formatter. It appends to the caller's string, so
// size checks also count text that was there before.
class Printer : public Formatter {
 public:
  explicit Printer(std::string& out) : Formatter(out) {}

  void Checked() { CheckSize(out_.size()); }

 protected:
  // Compares first so that CheckBytes is called only once the limit is passed.
  void CheckSize(size_t size) override {
    if (size > CurrentLimits().max_bytes) CheckBytes(size);
  }
  std::string FloatText(double v, char verb, int prec, int /*size*/) override {
    return FormatFloat(v, verb, prec);
  }
  bool Printable(char32_t r) const override { return unicode::IsPrint(r); }

 public:
  // Writes a note such as %!d(string=hi). The value is printed again with v, a verb that each kind
  // accepts, so this does not recurse into another bad verb. top_nil writes <nil> alone, as there
  // is no type to name.
  void BadVerb(const Value& v, char32_t verb, bool top_nil) {
    out_ += "%!";
    unicode::AppendRune(out_, verb);
    out_ += '(';
    if (top_nil) {
      out_ += "<nil>";
    } else {
      out_ += TypeName(v);
      out_ += '=';
      // The flags of the directive still apply, as in %!d(string=   hi).
      PrintValue(v, 'v', 0);
    }
    out_ += ')';
  }

  void PrintBool(const Value& v, char32_t verb) {
    if (verb == 't' || verb == 'v') {
      Pad(v.boolean() ? "true" : "false");
    } else {
      BadVerb(v, verb, false);
    }
  }

  // u holds the raw bits and is_signed says how to read them: -1 arrives as the largest uint64
  // with is_signed true. v is needed only for the bad verb note.
  void PrintInteger(const Value& v, uint64_t u, bool is_signed, char32_t verb) {
    switch (verb) {
      case 'v':
      case 'd':
        FmtInteger(u, 10, is_signed, static_cast<char>(verb), false);
        break;
      case 'b':
        FmtInteger(u, 2, is_signed, 'b', false);
        break;
      case 'o':
      case 'O':
        FmtInteger(u, 8, is_signed, static_cast<char>(verb), false);
        break;
      case 'x':
        FmtInteger(u, 16, is_signed, 'x', false);
        break;
      case 'X':
        FmtInteger(u, 16, is_signed, 'X', true);
        break;
      case 'c':
        FmtC(u);
        break;
      case 'q':
        FmtQc(u);
        break;
      case 'U':
        FmtUnicode(u);
        break;
      default:
        BadVerb(v, verb, false);
    }
  }

  // The last argument is the precision for when the directive gives none. With 1.5, %f uses 6 and
  // gives 1.500000, while %v passes -1 and gives 1.5.
  void PrintFloat(const Value& v, char32_t verb) {
    switch (verb) {
      case 'v':
        FmtFloat(v.floating(), 64, 'g', -1);
        break;
      case 'b':
      case 'g':
      case 'G':
      case 'x':
      case 'X':
        FmtFloat(v.floating(), 64, static_cast<char>(verb), -1);
        break;
      case 'f':
      case 'e':
      case 'E':
      case 'F':
        FmtFloat(v.floating(), 64, static_cast<char>(verb), 6);
        break;
      default:
        BadVerb(v, verb, false);
    }
  }

  void PrintComplex(const Value& v, char32_t verb) {
    switch (verb) {
      case 'v':
      case 'b':
      case 'g':
      case 'G':
      case 'x':
      case 'X':
      case 'f':
      case 'F':
      case 'e':
      case 'E': {
        char fv = verb == 'v' ? 'g' : static_cast<char>(verb);
        int prec = (verb == 'f' || verb == 'F' || verb == 'e' || verb == 'E') ? 6 : -1;
        bool old_plus = f.plus;
        out_ += '(';
        FmtFloat(v.complex().real(), 64, fv, prec);
        // The imaginary part needs its sign even when positive, as in (1+2i). The old flag is put
        // back because the same flags serve the next element of a list.
        f.plus = true;
        FmtFloat(v.complex().imag(), 64, fv, prec);
        out_ += "i)";
        f.plus = old_plus;
        break;
      }
      default:
        BadVerb(v, verb, false);
    }
  }

  // v is used only for the bad verb note; s is the text to print.
  void PrintString(const Value& v, const std::string& s, char32_t verb) {
    switch (verb) {
      case 'v':
        if (f.sharp_v) {
          FmtQ(s);
        } else {
          FmtS(s);
        }
        break;
      case 's':
        FmtS(s);
        break;
      case 'x':
        FmtSbx(s, false);
        break;
      case 'X':
        FmtSbx(s, true);
        break;
      case 'q':
        FmtQ(s);
        break;
      default:
        BadVerb(v, verb, false);
    }
  }

  // Records with a text form answer v, s, x, X and q with it.
  bool HandleText(const Value& v, char32_t verb) {
    // False means that nothing was written and the caller must go on with the fields. That is so
    // for a record without a text form and also for verbs such as d, which are applied to the
    // fields instead.
    if (v.kind() != Kind::kRecord) return false;
    auto text = v.record().Text();
    if (!text) return false;
    switch (verb) {
      case 'v':
      case 's':
      case 'x':
      case 'X':
      case 'q':
        PrintString(Value::String(*text), *text, verb);
        return true;
      default:
        return false;
    }
  }

  // Applies the same verb and flags to each nested element. Depth 0 is the argument itself, for
  // which PrintArg has already tried the text form, so only nested records try it here.
  void PrintValue(const Value& v, char32_t verb, int depth) {
    CheckStack();
    if (depth > 0 && HandleText(v, verb)) return;
    switch (v.kind()) {
      case Kind::kNoValue:
      case Kind::kNull:
        if (depth == 0) {
          BadVerb(v, verb, true);
        } else {
          // Go prints a nil element as <nil> whatever the verb.
          out_ += "<nil>";
        }
        break;
      case Kind::kBool:
        PrintBool(v, verb);
        break;
      case Kind::kInt:
        PrintInteger(v, static_cast<uint64_t>(v.integer()), true, verb);
        break;
      case Kind::kUint:
        PrintInteger(v, v.unsigned_integer(), false, verb);
        break;
      case Kind::kFloat:
        PrintFloat(v, verb);
        break;
      case Kind::kComplex:
        PrintComplex(v, verb);
        break;
      case Kind::kString:
        PrintString(v, v.str(), verb);
        break;
      case Kind::kList: {
        out_ += '[';
        bool first = true;
        for (const auto& e : v.items()) {
          if (!first) out_ += ' ';
          first = false;
          PrintValue(e, verb, depth + 1);
          // Checked after each element, so that a long list stops soon after passing the limit and
          // is not built in full first.
          Checked();
        }
        out_ += ']';
        break;
      }
      case Kind::kMap: {
        out_ += "map[";
        bool first = true;
        for (const auto& [k, e] : v.map().entries) {
          if (!first) out_ += ' ';
          first = false;
          // Keys take the verb too, so %d on a map with key a and value 1 gives
          // map[%!d(string=a):1].
          PrintString(Value::String(k), k, verb);
          out_ += ':';
          PrintValue(e, verb, depth + 1);
          Checked();
        }
        out_ += ']';
        break;
      }
      case Kind::kRecord: {
        out_ += '{';
        bool first = true;
        // Only the values are written, without field names.
        for (const auto& e : v.record().FieldValues()) {
          if (!first) out_ += ' ';
          first = false;
          PrintValue(e, verb, depth + 1);
        }
        out_ += '}';
        Checked();
        break;
      }
    }
  }

  // The order of the tests matters. Nil comes first because it has no type to print: %v gives
  // <nil> and %d gives %!d(<nil>). %T comes before the text form so that it names the type of any
  // record.
  void PrintArg(const Value& v, char32_t verb) {
    if (v.IsNil()) {
      if (verb == 'T' || verb == 'v') {
        Pad("<nil>");
      } else {
        BadVerb(v, verb, true);
      }
      return;
    }
    if (verb == 'T') {
      FmtS(TypeName(v));
      return;
    }
    if (verb == 'p') {
      BadVerb(v, verb, false);
      return;
    }
    if (HandleText(v, verb)) return;
    PrintValue(v, verb, 0);
  }
};

// Reads a width or precision given as *. The argument is used up even if it is not an integer, so
// later directives keep their places; with no arguments left, argnum stays put.
bool IntFromArg(std::span<const Value> a, size_t& argnum, int64_t& num) {
  num = 0;
  bool ok = false;
  if (argnum < a.size()) {
    const Value& v = a[argnum];
    if (v.kind() == Kind::kInt) {
      // Clamped to one past the limit, which keeps the number small but still recognisable as too
      // large: 5000000 becomes 1000001 and is then rejected below.
      num = std::max<int64_t>(std::min<int64_t>(v.integer(), kMaxNum + 1), -kMaxNum - 1);
      ok = true;
    } else if (v.kind() == Kind::kUint) {
      num = static_cast<int64_t>(std::min<uint64_t>(v.unsigned_integer(), kMaxNum + 1));
      ok = true;
    }
    ++argnum;
    if (num > kMaxNum || num < -kMaxNum) {
      num = 0;
      ok = false;
    }
  }
  return ok;
}

// Reads a decimal number at s[i..end); a number too long consumes the rest.
bool ParseNum(std::string_view s, size_t& i, int64_t& num) {
  // Without a digit at s[i] the result is false and i does not move. The size test comes before
  // each digit is added, so num never exceeds 10 * 1000000 + 9 and cannot overflow.
  num = 0;
  bool isnum = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (num > kMaxNum || num < -kMaxNum) {
      num = 0;
      i = s.size();
      return false;
    }
    num = num * 10 + (s[i] - '0');
    isnum = true;
    ++i;
  }
  return isnum;
}

}  // namespace

void AppendPrinted(std::string& out, const Value& v) {
  if (v.IsNoValue()) {
    out += "<no value>";
    return;
  }
  Printer p(out);
  p.PrintArg(v, 'v');
}

std::string Printed(const Value& v) {
  // A string is returned as it is, without going through a Printer.
  if (v.kind() == Kind::kString) return v.str();
  std::string out;
  AppendPrinted(out, v);
  return out;
}

std::string Sprint(std::span<const Value> args) {
  std::string out;
  Printer p(out);
  bool prev_string = false;
  for (size_t i = 0; i < args.size(); ++i) {
    bool is_string = args[i].kind() == Kind::kString;
    // A space goes only between two neighbours that are both not strings: 1, 2, "a", 3 gives "1
    // 2a3".
    if (i > 0 && !is_string && !prev_string) out += ' ';
    p.f = FormatFlags{};
    p.PrintArg(args[i], 'v');
    prev_string = is_string;
  }
  return out;
}

std::string Sprintln(std::span<const Value> args) {
  std::string out;
  Printer p(out);
  for (size_t i = 0; i < args.size(); ++i) {
    // Unlike Sprint, the space is added whatever the kinds are.
    if (i > 0) out += ' ';
    p.f = FormatFlags{};
    p.PrintArg(args[i], 'v');
  }
  out += '\n';
  return out;
}

// Reads each directive in the order flags, index, width, precision, index, verb. argnum is the
// next argument to use; * and verbs move it on by one, and [n] sets it.
std::string Sprintf(std::string_view format, std::span<const Value> a) {
  std::string out;
  Printer p(out);
  size_t end = format.size();
  size_t argnum = 0;
  // Once an index has been tried anywhere in the format, unused arguments may be intended, so the
  // EXTRA note is left out.
  bool reordered = false;
  // Reads an optional [n] at i and points argnum at that argument: "%[2]d %[1]d" with 1 and 2
  // gives "2 1". A faulty index clears good, which later turns the verb into a BADINDEX note.
  auto arg_number = [&](size_t& i, bool& good) -> bool {
    if (i >= end || format[i] != '[') return false;
    reordered = true;
    // [n] with n counted from 1.
    size_t close = std::string_view::npos;
    // The shortest index, such as [1], takes three characters.
    if (end - i >= 3) {
      for (size_t k = i + 1; k < end; ++k) {
        if (format[k] == ']') {
          close = k;
          break;
        }
      }
    }
    if (close == std::string_view::npos) {
      good = false;
      // Without a closing bracket only the [ is skipped, and what follows is read as the rest of
      // the directive.
      i += 1;
      return false;
    }
    size_t k = i + 1;
    int64_t n = 0;
    // The text is cut at the bracket, and k must end there, so [1x] and [] are both rejected.
    bool ok = ParseNum(format.substr(0, close), k, n) && k == close;
    i = close + 1;
    if (ok && n >= 1 && static_cast<size_t>(n - 1) < a.size()) {
      argnum = static_cast<size_t>(n - 1);
      return true;
    }
    good = false;
    return ok;
  };
  for (size_t i = 0; i < end;) {
    bool good = true;
    size_t lasti = i;
    while (i < end && format[i] != '%') ++i;
    if (i > lasti) out.append(format.substr(lasti, i - lasti));
    if (i >= end) break;
    ++i;
    // Flags of the previous directive must not reach this one.
    p.f = FormatFlags{};
    bool simple_done = false;
    for (; i < end; ++i) {
      char c = format[i];
      if (c == '#') {
        p.f.sharp = true;
      } else if (c == '0') {
        // Minus wins over zero in either order, since padding on the right with zeros would change
        // the number.
        p.f.zero = !p.f.minus;
      } else if (c == '+') {
        p.f.plus = true;
      } else if (c == '-') {
        p.f.minus = true;
        p.f.zero = false;
      } else if (c == ' ') {
        p.f.space = true;
      } else {
        // Short path for a lower case verb right after the flags, which needs no width, precision
        // or index. With no arguments left it falls through to the full path, which writes the
        // MISSING note.
        if (c >= 'a' && c <= 'z' && argnum < a.size()) {
          if (c == 'v') {
            // For v, # and + change the form of the whole value, so they move to their own flags
            // and no longer act as the plain ones on the numbers inside.
            p.f.sharp_v = p.f.sharp;
            p.f.sharp = false;
            p.f.plus_v = p.f.plus;
            p.f.plus = false;
          }
          p.PrintArg(a[argnum], static_cast<char32_t>(c));
          ++argnum;
          ++i;
          simple_done = true;
        }
        break;
      }
    }
    if (simple_done) continue;
    // after_index is true while an index has been read but not yet used by a * or a verb.
    bool after_index = arg_number(i, good);
    if (i < end && format[i] == '*') {
      ++i;
      p.f.wid_present = IntFromArg(a, argnum, p.f.wid);
      if (!p.f.wid_present) out += "%!(BADWIDTH)";
      // A negative width from an argument means left alignment: -5 becomes width 5 with minus set.
      if (p.f.wid < 0) {
        p.f.wid = -p.f.wid;
        p.f.minus = true;
        p.f.zero = false;
      }
      after_index = false;
    } else {
      p.f.wid_present = ParseNum(format, i, p.f.wid);
      // An index must stand directly before the * or verb it serves, so %[3]2d is a bad index.
      if (after_index && p.f.wid_present) good = false;
    }
    if (i + 1 < end && format[i] == '.') {
      ++i;
      if (after_index) good = false;
      after_index = arg_number(i, good);
      if (i < end && format[i] == '*') {
        ++i;
        p.f.prec_present = IntFromArg(a, argnum, p.f.prec);
        // A negative precision is treated as missing and gives the BADPREC note.
        if (p.f.prec < 0) {
          p.f.prec = 0;
          p.f.prec_present = false;
        }
        if (!p.f.prec_present) out += "%!(BADPREC)";
        after_index = false;
      } else {
        p.f.prec_present = ParseNum(format, i, p.f.prec);
        // A dot without digits means precision 0, so %.f prints no decimals.
        if (!p.f.prec_present) {
          p.f.prec = 0;
          p.f.prec_present = true;
        }
      }
    }
    if (!after_index) after_index = arg_number(i, good);
    if (i >= end) {
      out += "%!(NOVERB)";
      break;
    }
    // The verb is decoded as a whole rune, so one outside ASCII appears intact in an error note.
    unicode::Decoded d = unicode::DecodeRune(format.substr(i));
    char32_t verb = d.rune;
    i += d.width;
    // Tested first because %% uses no argument and so cannot lack one.
    if (verb == '%') {
      out += '%';
    } else if (!good) {
      out += "%!";
      unicode::AppendRune(out, verb);
      out += "(BADINDEX)";
    } else if (argnum >= a.size()) {
      out += "%!";
      unicode::AppendRune(out, verb);
      out += "(MISSING)";
    } else {
      if (verb == 'v') {
        p.f.sharp_v = p.f.sharp;
        p.f.sharp = false;
        p.f.plus_v = p.f.plus;
        p.f.plus = false;
      }
      p.PrintArg(a[argnum], verb);
      ++argnum;
    }
    p.Checked();
  }
  // Arguments left over are listed with their types: "%s" with "a" and "b" gives a%!(EXTRA
  // string=b).
  if (!reordered && argnum < a.size()) {
    // Keeps the last directive's width and flags from shaping the extra values.
    p.f = FormatFlags{};
    out += "%!(EXTRA ";
    for (size_t k = argnum; k < a.size(); ++k) {
      if (k > argnum) out += ", ";
      if (a[k].IsNil()) {
        out += "<nil>";
      } else {
        out += TypeName(a[k]);
        out += '=';
        p.PrintArg(a[k], 'v');
      }
    }
    out += ')';
  }
  return out;
}

}  // namespace base::tmpl
