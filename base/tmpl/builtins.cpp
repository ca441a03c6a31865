/*
 * Provides the template language's built-in functions: comparison, indexing, slicing, length,
 * printing and escaping. Builtins() hands out one table, built on first use, in which each name is
 * bound to a function taking a span of Values and returning a value or an error. Most entries are
 * thin wrappers: the six comparisons rest on Eq and Lt, and html, js and urlquery first turn their
 * arguments into one text with EvalArgs. The bodies read a[0] or a[1] unchecked, so a call must
 * carry at least the parameters its entry declares.
 */
#include <optional>

#include "base/tmpl/fmt.hpp"
#include "base/tmpl/funcs.hpp"
#include "base/tmpl/unicode.hpp"

namespace base::tmpl {

namespace {

base::Error Err(std::string s) { return base::Error(std::move(s)); }

Param ValueParam() { return {ParamKind::kValue, {}}; }

// The argument text of html, js and urlquery: a lone string as it is,
// anything else printed, with no value and null as "<no value>".
std::string EvalArgs(std::span<const Value> args) {
  if (args.size() == 1 && args[0].kind() == Kind::kString) return args[0].str();
  // The span is read-only, so the placeholders are put into a copy.
  std::vector<Value> printable(args.begin(), args.end());
  for (auto& a : printable) {
    if (a.IsNil()) a = Value::String("<no value>");
  }
  return Sprint(printable);
}

// The groups by which comparison decides what may be compared. kInvalid is not an error in itself:
// Eq still handles nil values and records under it, whereas Lt refuses it.
enum class BasicKind { kInvalid, kBool, kComplex, kInt, kFloat, kString, kUint };

BasicKind Basic(const Value& v) {
  switch (v.kind()) {
    case Kind::kBool:
      return BasicKind::kBool;
    case Kind::kInt:
      return BasicKind::kInt;
    case Kind::kUint:
      return BasicKind::kUint;
    case Kind::kFloat:
      return BasicKind::kFloat;
    case Kind::kComplex:
      return BasicKind::kComplex;
    case Kind::kString:
      return BasicKind::kString;
    // Nil, lists, maps and records all land here, so two values of kInvalid can still differ in
    // kind; Eq checks that separately.
    default:
      return BasicKind::kInvalid;
  }
}

// Compares a1 with each value of rest and stops at the first match, so "eq 3 1 3" is true. Values
// after a match are not looked at: "eq 1 1 "x"" is true, while "eq 1 "x" 1" fails on the string
// before it gets to the second 1.
base::Result<bool> Eq(const Value& a1, std::span<const Value> rest) {
  if (rest.empty()) return base::Fail(Err("missing argument for comparison"));
  BasicKind k1 = Basic(a1);
  for (const Value& a : rest) {
    BasicKind k2 = Basic(a);
    bool truth = false;
    if (k1 != k2) {
      if (k1 == BasicKind::kInt && k2 == BasicKind::kUint) {
        // The sign is tested before the cast, since -1 would turn into the largest uint64 and
        // compare equal to it.
        truth = a1.integer() >= 0 && static_cast<uint64_t>(a1.integer()) == a.unsigned_integer();
      } else if (k1 == BasicKind::kUint && k2 == BasicKind::kInt) {
        truth = a.integer() >= 0 && a1.unsigned_integer() == static_cast<uint64_t>(a.integer());
      } else if (!a1.IsNil() && !a.IsNil()) {
        return base::Fail(Err("incompatible types for comparison"));
      }
    } else {
      switch (k1) {
        case BasicKind::kBool:
          truth = a1.boolean() == a.boolean();
          break;
        case BasicKind::kComplex:
          truth = a1.complex() == a.complex();
          break;
        case BasicKind::kFloat:
          // Exact comparison without tolerance; a NaN equals nothing, itself included.
          truth = a1.floating() == a.floating();
          break;
        case BasicKind::kInt:
          truth = a1.integer() == a.integer();
          break;
        case BasicKind::kString:
          truth = a1.str() == a.str();
          break;
        case BasicKind::kUint:
          truth = a1.unsigned_integer() == a.unsigned_integer();
          break;
        case BasicKind::kInvalid: {
          // Two nil values are equal and one nil is unequal to anything else. Only when neither is
          // nil does a difference in kind, such as a list against a map, count as an error.
          bool n1 = a1.IsNil(), n2 = a.IsNil();
          if (!n1 && !n2 && a1.kind() != a.kind()) {
            return base::Fail(Err("incompatible types for comparison"));
          }
          if (n1 || n2) {
            truth = n1 == n2;
          } else if (a.kind() == Kind::kRecord) {
            // The type names are compared first, so Equals is only called on records whose type
            // names agree.
            truth = a1.record().TypeName() == a.record().TypeName() && a1.record().Equals(a.record());
          } else {
            // Two lists or two maps end here even when their contents are the same.
            Value args[] = {a, Value::String(TypeName(a))};
            return base::Fail(Err(Sprintf("non-comparable type %s: %v", args)));
          }
          break;
        }
      }
    }
    if (truth) return true;
  }
  return false;
}

// Strict order of two values, on which lt, le, gt and ge are all built. Unlike Eq it has no answer
// for nil: either side being nil is an error.
base::Result<bool> Lt(const Value& a1, const Value& a2) {
  BasicKind k1 = Basic(a1);
  if (k1 == BasicKind::kInvalid) return base::Fail(Err("invalid type for comparison"));
  BasicKind k2 = Basic(a2);
  if (k2 == BasicKind::kInvalid) return base::Fail(Err("invalid type for comparison"));
  if (k1 != k2) {
    if (k1 == BasicKind::kInt && k2 == BasicKind::kUint) {
      // Any negative integer is below every unsigned one; testing this first keeps the cast to
      // non-negative values.
      return a1.integer() < 0 || static_cast<uint64_t>(a1.integer()) < a2.unsigned_integer();
    }
    if (k1 == BasicKind::kUint && k2 == BasicKind::kInt) {
      // The mirror case: no unsigned value is below a negative integer, so the answer is false
      // before the cast is made.
      return a2.integer() >= 0 && a1.unsigned_integer() < static_cast<uint64_t>(a2.integer());
    }
    return base::Fail(Err("incompatible types for comparison"));
  }
  switch (k1) {
    case BasicKind::kBool:
    case BasicKind::kComplex:
      // Booleans and complex numbers can be tested for equality but have no order, so le and ge
      // fail on them too.
      return base::Fail(Err("invalid type for comparison"));
    case BasicKind::kFloat:
      return a1.floating() < a2.floating();
    case BasicKind::kInt:
      return a1.integer() < a2.integer();
    case BasicKind::kString:
      // Strings are ordered by their bytes, not as numbers or by language: "10" is less than "9",
      // and "Z" less than "a".
      return a1.str() < a2.str();
    case BasicKind::kUint:
      return a1.unsigned_integer() < a2.unsigned_integer();
    // kInvalid was refused above; this branch only completes the switch.
    default:
      return false;
  }
}

// Lt runs first and its errors are passed on, so Eq is reached only with two values that can be
// ordered. That is why "le true true" fails although the two are equal.
base::Result<bool> Le(const Value& a1, const Value& a2) {
  ASSIGN_OR_RETURN(bool lt, Lt(a1, a2));
  if (lt) return true;
  Value rest[] = {a2};
  return Eq(a1, rest);
}

// Turns an index argument into a number from 0 to cap, with cap itself allowed: a slice may start
// or end just past the last element. Index, which needs an existing element, refuses that value
// itself.
base::Result<int64_t> IndexArg(const Value& index, size_t cap) {
  int64_t x;
  switch (index.kind()) {
    case Kind::kInt:
      x = index.integer();
      break;
    case Kind::kUint:
      // A value above the int64 maximum becomes negative here, and the range check below then
      // rejects it.
      x = static_cast<int64_t>(index.unsigned_integer());
      break;
    case Kind::kNoValue:
    case Kind::kNull:
      return base::Fail(Err("cannot index slice/array with nil"));
    default:
      return base::Fail(Err("cannot index slice/array with type " + TypeName(index)));
  }
  if (x < 0 || static_cast<uint64_t>(x) > cap)
    return base::Fail(Err("index out of range: " + std::to_string(x)));
  return x;
}

// Applies the indexes one after another, each to the result of the one before: "index x 1 "a"" is
// element 1 of x, then its entry "a". Without indexes the item itself is returned.
base::Result<Value> Index(std::span<const Value> args) {
  Value item = args[0];
  if (item.IsNil()) return base::Fail(Err("index of untyped nil"));
  for (size_t k = 1; k < args.size(); ++k) {
    const Value& index = args[k];
    // Reached when an earlier step gave null, for example through a missing map key, and another
    // index follows.
    if (item.IsNil()) return base::Fail(Err("index of nil pointer"));
    switch (item.kind()) {
      case Kind::kList:
      case Kind::kString: {
        // A string's length is counted in bytes, as are the positions in it.
        size_t len = item.kind() == Kind::kList ? item.items().size() : item.str().size();
        ASSIGN_OR_RETURN(int64_t x, IndexArg(index, len));
        if (static_cast<size_t>(x) == len) return base::Fail(Err("index out of range: " + std::to_string(x)));
        if (item.kind() == Kind::kList) {
          // The element is copied out before item is overwritten, because it lives inside the list
          // that item holds and could be destroyed during the assignment.
          Value next = item.items()[static_cast<size_t>(x)];
          item = std::move(next);
        } else {
          // One byte as a number, not a character: index 1 of "abc" is 98. The cast to unsigned
          // char keeps bytes above 127 from becoming negative and then huge.
          item =
              Value::Uint(static_cast<unsigned char>(item.str()[static_cast<size_t>(x)]), UintType::kUint8);
        }
        break;
      }
      case Kind::kMap: {
        if (index.IsNil()) return base::Fail(Err("value is nil; should be of type string"));
        if (index.kind() != Kind::kString) {
          return base::Fail(Err("value has type " + TypeName(index) + "; should be string"));
        }
        const auto& m = item.map().entries;
        auto it = m.find(index.str());
        // A missing key is not an error; it gives null, which the caller can test for.
        Value next = it == m.end() ? Value::Null() : it->second;
        item = std::move(next);
        break;
      }
      default:
        return base::Fail(Err("can't index item of type " + TypeName(item)));
    }
  }
  return item;
}

// Cuts the half-open range from the first index to the second out of a string or list: "slice
// "hello" 1 3" is "el". An omitted start is 0 and an omitted end is the length, so no index at all
// gives the whole content.
base::Result<Value> Slice(std::span<const Value> args) {
  const Value& item = args[0];
  if (item.IsNil()) return base::Fail(Err("slice of untyped nil"));
  size_t nidx = args.size() - 1;
  if (nidx > 3) return base::Fail(Err("too many slice indexes: " + std::to_string(nidx)));
  size_t len;
  if (item.kind() == Kind::kString) {
    if (nidx == 3) return base::Fail(Err("cannot 3-index slice a string"));
    len = item.str().size();
  } else if (item.kind() == Kind::kList) {
    len = item.items().size();
  } else {
    return base::Fail(Err("can't slice item of type " + TypeName(item)));
  }
  size_t idx[3] = {0, len, len};
  for (size_t i = 0; i < nidx; ++i) {
    // Each index is checked against the length alone; their order among themselves is checked
    // after the loop, when the defaults are settled too.
    ASSIGN_OR_RETURN(int64_t x, IndexArg(args[i + 1], len));
    idx[i] = static_cast<size_t>(x);
  }
  // Without this check the unsigned subtraction below would wrap around, and the list's iterator
  // range would run backwards.
  if (idx[0] > idx[1]) {
    return base::Fail(Err("invalid slice index: " + std::to_string(idx[0]) + " > " + std::to_string(idx[1])));
  }
  // The third index takes part in this check only: the result for a list is the same with or
  // without it.
  if (nidx == 3 && idx[1] > idx[2]) {
    return base::Fail(Err("invalid slice index: " + std::to_string(idx[1]) + " > " + std::to_string(idx[2])));
  }
  // The positions are byte offsets, so a cut can fall inside a multi-byte UTF-8 character.
  if (item.kind() == Kind::kString) return Value::String(item.str().substr(idx[0], idx[1] - idx[0]));
  // The result is a new list with its own copy of the chosen items, so the source list stays as it
  // is.
  auto l = std::make_shared<ListData>();
  l->strings = item.list().strings;
  l->items.assign(item.items().begin() + static_cast<ptrdiff_t>(idx[0]),
                  item.items().begin() + static_cast<ptrdiff_t>(idx[1]));
  return Value::ListOf(std::move(l));
}

// Fills the table. Add takes the name, the required parameters, the parameter for further
// arguments (nullopt where the count is fixed) and the body.
FuncMap MakeBuiltins() {
  FuncMap m;
  Param v = ValueParam();
  Param any = AnyParam();
  // and and or are evaluated lazily by the executor; these bodies are never run.
  m.Add("and", {v}, v, [](std::span<const Value> a) -> base::Result<Value> { return a.back(); });
  m.Add("or", {v}, v, [](std::span<const Value> a) -> base::Result<Value> { return a.back(); });
  m.Add("not", {v}, std::nullopt,
        [](std::span<const Value> a) -> base::Result<Value> { return Value::Bool(!IsTrue(a[0])); });
  m.Add("len", {v}, std::nullopt, [](std::span<const Value> a) -> base::Result<Value> {
    const Value& item = a[0];
    switch (item.kind()) {
      case Kind::kNoValue:
      case Kind::kNull:
        return base::Fail(Err("len of nil pointer"));
      case Kind::kString:
        // Bytes, not characters, in line with index and slice: "é" in UTF-8 has length 2.
        return Value::Int(static_cast<int64_t>(item.str().size()));
      case Kind::kList:
        return Value::Int(static_cast<int64_t>(item.items().size()));
      case Kind::kMap:
        return Value::Int(static_cast<int64_t>(item.map().entries.size()));
      default:
        return base::Fail(Err("len of type " + TypeName(item)));
    }
  });
  m.Add("index", {v}, v, Index);
  m.Add("slice", {v}, v, Slice);
  m.Add("print", {}, any,
        [](std::span<const Value> a) -> base::Result<Value> { return Value::String(Sprint(a)); });
  m.Add("println", {}, any,
        [](std::span<const Value> a) -> base::Result<Value> { return Value::String(Sprintln(a)); });
  // The format must be a string for a[0].str() to be valid, which is why the first parameter is
  // declared as StringParam; the rest are its operands.
  m.Add("printf", {StringParam()}, any, [](std::span<const Value> a) -> base::Result<Value> {
    return Value::String(Sprintf(a[0].str(), a.subspan(1)));
  });
  // The arguments are joined into one text before escaping, so special characters are escaped
  // whichever argument they come from.
  m.Add("html", {}, any, [](std::span<const Value> a) -> base::Result<Value> {
    return Value::String(HtmlEscape(EvalArgs(a)));
  });
  m.Add("js", {}, any,
        [](std::span<const Value> a) -> base::Result<Value> { return Value::String(JsEscape(EvalArgs(a))); });
  m.Add("urlquery", {}, any, [](std::span<const Value> a) -> base::Result<Value> {
    return Value::String(QueryEscape(EvalArgs(a)));
  });
  // Only the first value is declared as required; a call without a second one is answered by Eq's
  // own error message.
  m.Add("eq", {v}, v, [](std::span<const Value> a) -> base::Result<Value> {
    ASSIGN_OR_RETURN(bool r, Eq(a[0], a.subspan(1)));
    return Value::Bool(r);
  });
  // Takes exactly two values. An error from Eq returns before the negation, so incomparable values
  // do not count as unequal.
  m.Add("ne", {v, v}, std::nullopt, [](std::span<const Value> a) -> base::Result<Value> {
    ASSIGN_OR_RETURN(bool r, Eq(a[0], a.subspan(1)));
    return Value::Bool(!r);
  });
  m.Add("lt", {v, v}, std::nullopt, [](std::span<const Value> a) -> base::Result<Value> {
    ASSIGN_OR_RETURN(bool r, Lt(a[0], a[1]));
    return Value::Bool(r);
  });
  m.Add("le", {v, v}, std::nullopt, [](std::span<const Value> a) -> base::Result<Value> {
    ASSIGN_OR_RETURN(bool r, Le(a[0], a[1]));
    return Value::Bool(r);
  });
  // Greater is "not less or equal": for 3 and 2 both Lt and Eq say false, so Le is false and the
  // result true. An error is passed on, not negated.
  m.Add("gt", {v, v}, std::nullopt, [](std::span<const Value> a) -> base::Result<Value> {
    ASSIGN_OR_RETURN(bool r, Le(a[0], a[1]));
    return Value::Bool(!r);
  });
  m.Add("ge", {v, v}, std::nullopt, [](std::span<const Value> a) -> base::Result<Value> {
    ASSIGN_OR_RETURN(bool r, Lt(a[0], a[1]));
    return Value::Bool(!r);
  });
  // Both paths end in an error, and the message depends on whether the first argument is nil.
  m.Add("call", {v}, v, [](std::span<const Value> a) -> base::Result<Value> {
    // The data of templates holds no function values.
    if (a[0].IsNil()) return base::Fail(Err("call of nil"));
    return base::Fail(Err("non-function of type " + TypeName(a[0])));
  });
  return m;
}

}  // namespace

// The table is built during the first call, guarded by the language against concurrent first
// calls, and the reference stays valid until the program shuts down.
const FuncMap& Builtins() {
  static const FuncMap builtins = MakeBuiltins();
  return builtins;
}

// Replaces characters one by one in a single pass, so the "&" of an entity just written is not
// escaped again. Text that is already escaped does change: "&lt;" becomes "&amp;lt;". Working on
// bytes is enough, as the special characters never occur inside a multi-byte UTF-8 sequence.
std::string HtmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\0':
        // A NUL byte becomes U+FFFD, the replacement character, written as its three UTF-8 bytes.
        out += "\xEF\xBF\xBD";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Escapes text for the inside of a quoted JavaScript string; the quotes themselves are not added.
// ASCII is handled byte by byte, anything else as whole decoded characters.
std::string JsEscape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\'':
          out += "\\'";
          break;
        case '"':
          out += "\\\"";
          break;
        case '<':
          out += "\\u003C";
          break;
        case '>':
          out += "\\u003E";
          break;
        case '&':
          out += "\\u0026";
          break;
        case '=':
          out += "\\u003D";
          break;
        default:
          if (c < ' ') {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    unicode::Decoded d = unicode::DecodeRune(s.substr(i));
    if (unicode::IsPrint(d.rune)) {
      // Printable characters keep their original bytes; d.width says how many of them belong to
      // this character.
      out.append(s.substr(i, d.width));
    } else {
      std::string digits;
      for (uint32_t r = d.rune; r != 0 || digits.size() < 4; r >>= 4) digits += hex[r & 0xF];
      out += "\\u" + std::string(digits.rbegin(), digits.rend());
    }
    i += d.width;
  }
  return out;
}

// Encodes text for a URL's query, byte by byte: "a b&c" becomes "a+b%26c", and "é" in UTF-8
// becomes "%C3%A9".
std::string QueryEscape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 127 as well.
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A literal plus sign takes the branch below and becomes %2B, which keeps it distinct from a
      // space.
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

}  // namespace base::tmpl
