// Counts, string and number keywords.
#include <cmath>
#include <cstdint>

#include "base/jsonschema/keywords.hpp"
#include "base/jsonschema/regex.hpp"

namespace base::jsonschema::internal {
namespace {

// Goes by how the number is stored: true for signed and unsigned integers, false for a float such
// as 2.0.
bool IsIntegerValue(const json& v) { return v.is_number_integer(); }

}  // namespace

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per code point.
// The two bytes C3 A9 give 1, and an empty text gives 0. The encoding itself is not checked.
size_t CodePointCount(std::string_view s) {
  size_t n = 0;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

int CompareOtherNumbers(const json& a, const json& b) {
  // Two integers are compared without conversion to floating point. Signs come first, because -1
  // read as unsigned would be the largest 64-bit value and compare above everything.
  if (IsIntegerValue(a) && IsIntegerValue(b)) {
    const bool a_neg = a.is_number_integer() && !a.is_number_unsigned() && a.get<int64_t>() < 0;
    const bool b_neg = b.is_number_integer() && !b.is_number_unsigned() && b.get<int64_t>() < 0;
    if (a_neg != b_neg) return a_neg ? -1 : 1;
    if (a_neg) {
      int64_t x = a.get<int64_t>(), y = b.get<int64_t>();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Neither number is negative here, so both fit uint64_t whichever way they are stored.
    uint64_t x = a.get<uint64_t>(), y = b.get<uint64_t>();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // long double holds every 64-bit integer exactly on the targets we build for.
  long double x = a.is_number_unsigned()  ? static_cast<long double>(a.get<uint64_t>())
                  : a.is_number_integer() ? static_cast<long double>(a.get<int64_t>())
                                          : static_cast<long double>(a.get<double>());
  long double y = b.is_number_unsigned()  ? static_cast<long double>(b.get<uint64_t>())
                  : b.is_number_integer() ? static_cast<long double>(b.get<int64_t>())
                                          : static_cast<long double>(b.get<double>());
  return x < y ? -1 : (x > y ? 1 : 0);
}

bool CountKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  uint64_t n = 0;
  switch (what_) {
    case Counted::kProperties:
      n = value.size();
      break;
    case Counted::kItems:
      n = value.size();
      break;
  }
  // The limit itself is allowed on both sides: with a limit of 3, a count of 3 passes as a minimum
  // and as a maximum.
  if (is_min_ ? n >= limit_ : n <= limit_) return true;
  if (out != nullptr) {
    const bool properties = what_ == Counted::kProperties;
    out->push_back(Error(
        ctx, ctx.Text(properties ? "object has " : "array has ", n, properties ? " properties" : " items",
                      is_min_ ? ", but at least " : ", but at most ", limit_,
                      is_min_ ? " are required" : " are allowed")));
  }
  return false;
}

// The byte length often settles the answer without counting. For a minimum of 3, nine bytes hold
// at least (9 + 3) / 4 = 3 code points and pass at once, while eight give 2 and must be counted.
// For a maximum of 5, five bytes cannot exceed it. The tests must stay the same as in Report, or a
// text could fail without an error.
bool StringKeyword::Check(std::string_view s) const {
  if (min_ && (s.size() + 3) / 4 < *min_ && CodePointCount(s) < *min_) return false;
  if (max_ && s.size() > *max_ && CodePointCount(s) > *max_) return false;
  return re_ == nullptr || PatternMatches(*re_, s);
}

bool StringKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  if (out == nullptr) return Check(*value.get_ptr<const std::string*>());
  return Report(value, ctx, out);
}

// Goes through all the checks instead of stopping at the first, so one text can yield up to three
// errors. Each is made under its own keyword name, since this object stands for "minLength",
// "maxLength" and "pattern" together.
bool StringKeyword::Report(const json& value, Context& ctx, Errors* out) const {
  const std::string& s = value.get_ref<const std::string&>();
  // A code point takes one to four bytes: count only when the byte length leaves it open.
  std::optional<uint64_t> length;
  // The count is made on first use and then kept, so both limits and their messages share one pass
  // over the text.
  auto code_points = [&] {
    if (!length) length = CodePointCount(s);
    return *length;
  };
  bool ok = true;
  if (min_ && (s.size() + 3) / 4 < *min_ && code_points() < *min_) {
    ok = false;
    out->push_back(ctx.MakeError(
        *owner_, "minLength",
        ctx.Text("text has ", code_points(), " characters, but at least ", *min_, " are required")));
  }
  if (max_ && s.size() > *max_ && code_points() > *max_) {
    ok = false;
    out->push_back(ctx.MakeError(
        *owner_, "maxLength",
        ctx.Text("text has ", code_points(), " characters, but at most ", *max_, " are allowed")));
  }
  if (re_ != nullptr && !PatternMatches(*re_, s)) {
    ok = false;
    out->push_back(ctx.MakeError(*owner_, "pattern",
                                 ctx.Text(ValueText(value), " does not match the pattern ", quoted_source_)));
  }
  return ok;
}

BoundKeyword::BoundKeyword(const SchemaNode* owner, std::string name, Bound bound, json limit)
    : Keyword(owner, std::move(name)), bound_(bound), limit_(std::move(limit)) {}

bool BoundKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  // `c` is negative, zero or positive as the value is below, equal to or above the limit. A value
  // of 5 against a limit of 5 gives 0, which passes the inclusive bounds and fails the exclusive
  // ones.
  const int c = CompareNumbers(value, limit_);
  bool ok = false;
  switch (bound_) {
    case Bound::kMinimum:
      ok = c >= 0;
      break;
    case Bound::kMaximum:
      ok = c <= 0;
      break;
    case Bound::kExclusiveMinimum:
      ok = c > 0;
      break;
    case Bound::kExclusiveMaximum:
      ok = c < 0;
      break;
  }
  if (!ok && out != nullptr) Report(value, ctx, out);
  return ok;
}

// Called only after the bound has failed, so the wording states the failure without testing again.
void BoundKeyword::Report(const json& value, Context& ctx, Errors* out) const {
  std::string_view what;
  switch (bound_) {
    case Bound::kMinimum:
      what = " is less than the minimum ";
      break;
    case Bound::kMaximum:
      what = " is greater than the maximum ";
      break;
    case Bound::kExclusiveMinimum:
      what = " is not greater than ";
      break;
    case Bound::kExclusiveMaximum:
      what = " is not less than ";
      break;
  }
  out->push_back(Error(ctx, ctx.Text(ValueText(value), what, ValueText(limit_))));
}

MultipleOfKeyword::MultipleOfKeyword(const SchemaNode* owner, json divisor)
    : Keyword(owner, "multipleOf"), divisor_(std::move(divisor)) {}

bool MultipleOfKeyword::Eval(const json& value, Context& ctx, Annotations*, Errors* out) const {
  bool ok;
  // Integers use an exact remainder of magnitudes: -6 with divisor 4 gives 6 % 4 = 2 and fails.
  // The magnitude is taken by unsigned subtraction, because negating the lowest int64_t as a
  // signed number would overflow.
  if (IsIntegerValue(value) && IsIntegerValue(divisor_)) {
    // The divisor is positive (compile checks it); compare magnitudes.
    uint64_t v = value.is_number_unsigned() ? value.get<uint64_t>()
                 : value.get<int64_t>() < 0 ? 0 - static_cast<uint64_t>(value.get<int64_t>())
                                            : static_cast<uint64_t>(value.get<int64_t>());
    uint64_t d = divisor_.is_number_unsigned() ? divisor_.get<uint64_t>()
                                               : static_cast<uint64_t>(divisor_.get<int64_t>());
    ok = v % d == 0;
  } else {
    double q = value.get<double>() / divisor_.get<double>();
    // For example, 1e308 divided by 0.01 is beyond the range of double and gives infinity, which
    // cannot be rounded to a nearest whole number.
    if (!std::isfinite(q)) {
      // The quotient overflows; the remainder is still exact.
      ok = std::fmod(value.get<double>(), divisor_.get<double>()) == 0;
    } else {
      // 0.3 / 0.1 comes out just below 3; it rounds to 3 and the tiny difference is within the
      // tolerance, so 0.3 passes. 0.35 / 0.1 is about 3.5, far from a whole number, and fails.
      double r = std::round(q);
      // Decimal divisors such as 0.01 are not exact in binary: allow for the rounding of the division.
      ok = q == r || std::fabs(q - r) <= 1e-12 * std::max(1.0, std::fabs(q));
    }
  }
  if (!ok && out != nullptr) {
    out->push_back(Error(ctx, ctx.Text(ValueText(value), " is not a multiple of ", ValueText(divisor_))));
  }
  return ok;
}

}  // namespace base::jsonschema::internal
