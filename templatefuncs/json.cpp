/*
 * Turns template values into JSON text and JSON text into template values, and registers both
 * directions as template functions. Writing walks the value recursively and pushes it into a JSON
 * writer, which holds a failure until it is asked to finish. Reading is a recursive-descent parse
 * over one shared cursor that moves past each construct as it is read. A separate path converts an
 * already parsed nlohmann tree and shares no state with the other two.
 */
#include "templatefuncs/json.hpp"

#include <locale.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/json/writer.hpp"
#include "base/tmpl/limits.hpp"
#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"

namespace templatefuncs {

namespace u = base::tmpl::unicode;
using base::Result;

namespace {

// Feeds a template value to the project's JSON writer.
void Feed(base::json::Writer& w, const Value& v) {
  // Nested lists, maps and records recurse into this function, so the stack is checked on entry at
  // every level. Failures do not unwind the recursion: they are handed to w, the loops go on, and
  // WriteJson learns of them from Finish.
  base::tmpl::CheckStack();
  switch (v.kind()) {
    case Kind::kNoValue:
    case Kind::kNull:
      w.Null();
      return;
    case Kind::kBool:
      w.Bool(v.boolean());
      return;
    case Kind::kInt:
      w.Int(v.integer());
      return;
    case Kind::kUint:
      w.Uint(v.unsigned_integer());
      return;
    case Kind::kFloat:
      w.Double(v.floating());
      return;
    case Kind::kComplex:
      w.Fail(Fail("json: unsupported type: complex128"));
      return;
    case Kind::kString:
      w.String(v.str());
      return;
    case Kind::kList:
      base::tmpl::ChargeSteps(v.items().size());
      w.BeginArray();
      for (const auto& e : v.items()) Feed(w, e);
      w.EndArray();
      return;
    case Kind::kMap:
      base::tmpl::ChargeSteps(v.map().entries.size());
      w.BeginObject();
      for (const auto& [k, e] : v.map().entries) {
        w.Key(k);
        Feed(w, e);
      }
      w.EndObject();
      return;
    case Kind::kRecord: {
      // A record is not written field by field here: it supplies another value, which is fed in
      // its place and may itself be a list, map or record. An error from it is wrapped with the
      // type name.
      base::Result<Value> json = v.record().JsonValue();
      if (!json) {
        w.Fail(Fail("json: error calling MarshalJSON for type " + v.record().TypeName() + ": " +
                    json.error().Message()));
        return;
      }
      Feed(w, *json);
      return;
    }
  }
}

// Holds the parse position for one text. Each Read method for a construct expects pos_ on its
// first character and leaves it just past the last one, without taking trailing space, so callers
// skip space before looking for a delimiter. The text is viewed, not copied, so it must outlive
// the reader, and ReadAll works once because pos_ is not reset.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  Result<Value> ReadAll() {
    SkipSpace();
    ASSIGN_OR_RETURN(Value v, ReadValue("looking for beginning of value"));
    SkipSpace();
    // One value must fill the whole text: 1 2 fails at the 2, and 01 fails at the 1 because a
    // number's integer part ends after a leading zero.
    if (pos_ < s_.size()) return Invalid("after top-level value");
    return v;
  }

 private:
  // At the end of the text, literals and numbers see a space, as the reference reader does.
  base::Error InvalidError(const std::string& context, bool space_at_end) {
    if (pos_ >= s_.size() && !space_at_end) return Fail("unexpected end of JSON input");
    char c = pos_ < s_.size() ? s_[pos_] : ' ';
    return Fail("invalid character " + base::tmpl::QuoteRune(static_cast<unsigned char>(c)) + " " + context);
  }
  std::unexpected<base::Error> Invalid(const std::string& context, bool space_at_end = false) {
    return base::Fail(InvalidError(context, space_at_end));
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }

  Result<Value> ReadValue(const std::string& context) {
    base::tmpl::CheckStack();
    if (pos_ >= s_.size()) return Invalid(context);
    char c = s_[pos_];
    switch (c) {
      case '{':
        return ReadObject();
      case '[':
        return ReadArray();
      case '"': {
        ASSIGN_OR_RETURN(std::string str, ReadString());
        return Value::String(std::move(str));
      }
      case 't':
        return ReadLiteral("true", Value::Bool(true));
      case 'f':
        return ReadLiteral("false", Value::Bool(false));
      case 'n':
        return ReadLiteral("null", Value::Null());
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber();
        return Invalid(context);
    }
  }

  Result<Value> ReadLiteral(std::string_view word, Value v) {
    for (size_t i = 0; i < word.size(); ++i, ++pos_) {
      if (pos_ >= s_.size() || s_[pos_] != word[i]) {
        return Invalid(
            "in literal " + std::string(word) + " (expecting " + base::tmpl::QuoteRune(word[i]) + ")", true);
      }
    }
    return v;
  }

  Result<Value> ReadNumber() {
    size_t start = pos_;
    // Consumes a run of digits and returns how many there were, so each part of the number can
    // insist on at least one: 1. and 1e+ both fail.
    auto digits = [&] {
      size_t n = 0;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_, ++n;
      return n;
    };
    if (s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (digits() == 0) {
      return Invalid("in numeric literal", true);
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return Invalid("after decimal point in numeric literal", true);
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (digits() == 0) return Invalid("in exponent of numeric literal", true);
    }
    std::string text(s_.substr(start, pos_ - start));
    auto f = base::tmpl::ParseFloat(text);
    if (!f)
      return base::Fail(Fail("json: cannot unmarshal number " + text + " into Go value of type float64"));
    return Value::Float(*f);
  }

  Result<std::string> ReadString() {
    ++pos_;
    std::string out;
    for (;;) {
      if (pos_ >= s_.size()) return base::Fail(Fail("unexpected end of JSON input"));
      auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) return Invalid("in string literal");
      if (c == '\\') {
        ++pos_;
        if (pos_ >= s_.size()) return base::Fail(Fail("unexpected end of JSON input"));
        char e = s_[pos_++];
        switch (e) {
          case '"':
          case '\\':
          case '/':
            out += e;
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            ASSIGN_OR_RETURN(char32_t r, Hex4());
            if (r >= 0xD800 && r < 0xDC00) {
              // A high surrogate pairs with a following low one, or stands for U+FFFD.
              size_t save = pos_;
              char32_t lo = 0;
              if (pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
                pos_ += 2;
                auto lr = Hex4();
                if (lr && *lr >= 0xDC00 && *lr < 0xE000) lo = *lr;
              }
              if (lo) {
                // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                r = 0x10000 + ((r - 0xD800) << 10) + (lo - 0xDC00);
              } else {
                pos_ = save;
                r = u::kReplacement;
              }
            } else if (r >= 0xDC00 && r < 0xE000) {
              r = u::kReplacement;
            }
            u::AppendRune(out, r);
            break;
          }
          default:
            // Back onto the escape letter, so that the error quotes it and not the character after
            // it.
            --pos_;
            return Invalid("in string escape code");
        }
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      u::Decoded d = u::DecodeRune(s_.substr(pos_));
      // Width 1 marks a byte that is not valid UTF-8; a U+FFFD really present in the text takes
      // three bytes and is copied as it stands. Bad bytes are replaced one at a time and do not
      // fail the parse.
      if (d.rune == u::kReplacement && d.width == 1) {
        u::AppendRune(out, u::kReplacement);
      } else {
        out.append(s_.substr(pos_, d.width));
      }
      pos_ += d.width;
    }
  }

  Result<char32_t> Hex4() {
    char32_t r = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= s_.size()) return base::Fail(Fail("unexpected end of JSON input"));
      char c = s_[pos_];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return Invalid("in \\u hexadecimal character escape");
      r = r * 16 + static_cast<char32_t>(d);
      ++pos_;
    }
    return r;
  }

  Result<Value> ReadArray() {
    ++pos_;
    std::vector<Value> items;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return Value::List(std::move(items));
    }
    for (;;) {
      SkipSpace();
      // After a comma a value is required, so [1,] fails here on the closing bracket; the empty
      // array was handled before the loop.
      ASSIGN_OR_RETURN(Value v, ReadValue("looking for beginning of value"));
      items.push_back(std::move(v));
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return Value::List(std::move(items));
      }
      return Invalid("after array element");
    }
  }

  Result<Value> ReadObject() {
    ++pos_;
    std::map<std::string, Value, std::less<>> m;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return Value::Map(std::move(m));
    }
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Invalid("looking for beginning of object key string");
      ASSIGN_OR_RETURN(std::string key, ReadString());
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Invalid("after object key");
      ++pos_;
      SkipSpace();
      ASSIGN_OR_RETURN(Value v, ReadValue("looking for beginning of value"));
      // Assignment lets a repeated key overwrite the earlier one: {"a":1,"a":2} leaves a at 2.
      m[std::move(key)] = std::move(v);
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return Value::Map(std::move(m));
      }
      return Invalid("after object key:value pair");
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

Result<std::string> WriteJson(const Value& v, JsonStyle style) {
  std::string out;
  base::json::WriteOptions opts;
  opts.indent = style.indent;
  opts.escape_html = style.escape_html;
  base::json::Writer w(out, opts);
  Feed(w, v);
  // Feed returns nothing, so this is the point where a failed conversion surfaces, and out must
  // not be returned before it. The size limit is then applied to the finished text.
  TRY(w.Finish());
  base::tmpl::CheckBytes(out.size());
  return out;
}

Result<Value> ReadJson(std::string_view text) {
  Reader r(text);
  return r.ReadAll();
}

void AddJsonFuncs(base::tmpl::FuncMap& m) {
  using Args = std::span<const Value>;
  auto A = base::tmpl::AnyParam();
  auto S = base::tmpl::StringParam();
  // Builds the handler for one style. With must set, a failed write becomes the call's error;
  // otherwise the error is dropped and a string is returned in its place.
  auto writer = [](JsonStyle style, bool must) {
    return [style, must](Args a) -> Result<Value> {
      auto s = WriteJson(a[0], style);
      if (!s) {
        if (must) return base::Fail(s.error());
        return Value::String("");
      }
      return Value::String(std::move(*s));
    };
  };
  m.Add("toJson", {A}, std::nullopt, writer({true, false}, false));
  m.Add("mustToJson", {A}, std::nullopt, writer({true, false}, true));
  m.Add("toPrettyJson", {A}, std::nullopt, writer({true, true}, false));
  m.Add("mustToPrettyJson", {A}, std::nullopt, writer({true, true}, true));
  // The style fields are positional, escape_html then indent. The raw form passes must as true
  // under both names, so toRawJson fails where toJson would hide the error.
  m.Add("toRawJson", {A}, std::nullopt, writer({false, false}, true));
  m.Add("mustToRawJson", {A}, std::nullopt, writer({false, false}, true));
  // Malformed text yields null, the same result as the text null; a template that must tell them
  // apart needs mustFromJson.
  m.Add("fromJson", {S}, std::nullopt, [](Args a) -> Result<Value> {
    auto v = ReadJson(a[0].str());
    return v ? *v : Value::Null();
  });
  m.Add("mustFromJson", {S}, std::nullopt, [](Args a) -> Result<Value> { return ReadJson(a[0].str()); });
}

base::tmpl::Value ValueFromJson(const nlohmann::json& j, JsonNumbers numbers) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      std::map<std::string, Value, std::less<>> m;
      for (auto it = j.begin(); it != j.end(); ++it) {
        // With the default nlohmann object type the keys arrive in ascending order, so the end is
        // the right hint; a wrong hint would cost time, not correctness.
        m.emplace_hint(m.end(), it.key(), ValueFromJson(it.value(), numbers));
      }
      return Value::Map(std::move(m));
    }
    case nlohmann::json::value_t::array: {
      std::vector<Value> l;
      l.reserve(j.size());
      for (const auto& e : j) l.push_back(ValueFromJson(e, numbers));
      return Value::List(std::move(l));
    }
    case nlohmann::json::value_t::string:
      return Value::String(j.get<std::string>());
    case nlohmann::json::value_t::boolean:
      return Value::Bool(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
      // Going through double can lose exactness above 2^53: 9007199254740993 becomes
      // 9007199254740992.
      if (numbers == JsonNumbers::kFloat) return Value::Float(j.get<double>());
      return Value::Int(j.get<int64_t>());
    // The nlohmann parser gives non-negative integers this type and negative ones number_integer,
    // so under kExact a parsed 5 becomes unsigned and -5 signed.
    case nlohmann::json::value_t::number_unsigned:
      if (numbers == JsonNumbers::kFloat) return Value::Float(j.get<double>());
      return Value::Uint(j.get<uint64_t>(), base::tmpl::UintType::kUint64);
    case nlohmann::json::value_t::number_float:
      return Value::Float(j.get<double>());
    default:
      return Value::Null();
  }
}

}  // namespace templatefuncs
