/*
 * Registers the number functions of the templates. The integer functions read loosely typed
 * arguments with ToInt64, and their sums and products wrap on overflow instead of failing; float
 * sums, differences, products and quotients run through Decimal. until, untilStep and seq share
 * one generator that works out its element count first and checks it against the list limit.
 * Failures such as division by zero come back through Result.
 */
#include <cmath>
#include <stdexcept>

#include "base/tmpl/fmt.hpp"
#include "base/tmpl/limits.hpp"
#include "base/tmpl/strconv.hpp"
#include "templatefuncs/convert.hpp"
#include "templatefuncs/decimal.hpp"
#include "templatefuncs/internal.hpp"
#include "templatefuncs/random.hpp"

namespace templatefuncs {

using base::Result;
using base::tmpl::AnyParam;
using base::tmpl::FloatParam;
using base::tmpl::FuncMap;
using base::tmpl::IntParam;
using base::tmpl::IntType;
using base::tmpl::StringParam;

namespace {

using Args = std::span<const Value>;

// Tags the result as int64; int, atoi and the ranges call Value::Int without a type and so get its
// default.
Value I64(int64_t v) { return Value::Int(v, IntType::kInt64); }

// Two's-complement arithmetic: overflow wraps instead of being undefined.
int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

Result<int64_t> Divide(int64_t a, int64_t b, bool remainder) {
  if (b == 0) return base::Fail(Fail("integer divide by zero"));
  // INT64_MIN / -1 does not fit and is undefined in C++, so the negation is done unsigned and
  // wraps back to INT64_MIN; the remainder by -1 is 0.
  if (b == -1) return remainder ? 0 : static_cast<int64_t>(0 - static_cast<uint64_t>(a));
  // Truncates toward zero: -7 by 2 gives -3, remainder -1.
  return remainder ? a % b : a / b;
}

// The integers from start while below stop (or above it, for a negative step).
Value UntilStep(int64_t start, int64_t stop, int64_t step) {
  std::vector<Value> v;
  // A step of zero, or one pointing away from stop, gives an empty list, which also keeps abs_step
  // from being zero in the division below.
  if ((stop < start && step >= 0) || (stop >= start && step <= 0)) return Value::List(std::move(v));
  // Unsigned subtraction holds even the distance from INT64_MIN to INT64_MAX, and the unsigned
  // negation below does the same for a step of INT64_MIN.
  uint64_t span = stop < start ? static_cast<uint64_t>(start) - static_cast<uint64_t>(stop)
                               : static_cast<uint64_t>(stop) - static_cast<uint64_t>(start);
  uint64_t abs_step = step < 0 ? 0 - static_cast<uint64_t>(step) : static_cast<uint64_t>(step);
  // Rounds up: 0 to 10 by 3 has span 10, so 3 + 1 = 4 elements, 0 3 6 9. A stop that is hit
  // exactly stays out.
  uint64_t count = span / abs_step + (span % abs_step ? 1 : 0);
  CheckListSize(count);
  base::tmpl::ChargeSteps(count);
  v.reserve(count);
  int64_t i = start;
  // Driven by count because i takes one step beyond the last element and may wrap, which would
  // fool a comparison with stop.
  for (uint64_t k = 0; k < count; ++k) {
    v.push_back(Value::Int(i));
    i = WrapAdd(i, step);
  }
  return Value::List(std::move(v));
}

std::string Seq(std::span<const Value> params) {
  auto join = [](const Value& list) {
    std::string out;
    for (const auto& e : list.items()) {
      if (!out.empty()) out += ' ';
      out += std::to_string(e.integer());
    }
    return out;
  };
  switch (params.size()) {
    case 1: {
      int64_t start = 1, end = params[0].integer();
      int64_t inc = end < start ? -1 : 1;
      // UntilStep leaves its stop out, so end moves one further to be included: 5 gives 1 to 5,
      // and 0 counts down as 1 0.
      return join(UntilStep(start, WrapAdd(end, inc), inc));
    }
    case 2: {
      int64_t start = params[0].integer(), end = params[1].integer();
      int64_t step = end < start ? -1 : 1;
      return join(UntilStep(start, WrapAdd(end, step), step));
    }
    case 3: {
      // The step sits between the bounds: 5 -2 1 moves the stop to 0 and gives 5 3 1.
      int64_t start = params[0].integer(), step = params[1].integer(), end = params[2].integer();
      int64_t inc = 1;
      if (end < start) {
        inc = -1;
        if (step > 0) return "";
      }
      return join(UntilStep(start, WrapAdd(end, inc), step));
    }
    default:
      return "";
  }
}

// Folds rest into first from left to right in Decimal and converts back once at the end. An
// operand that FromFloat refuses, or a failed division, ends the call with that error. Any op
// other than + - * divides.
Result<Value> DecimalOp(double first, Args rest, char op) {
  ASSIGN_OR_RETURN(Decimal acc, Decimal::FromFloat(first));
  for (const auto& x : rest) {
    ASSIGN_OR_RETURN(Decimal d, Decimal::FromFloat(ToFloat64(x)));
    switch (op) {
      case '+':
        acc = acc.Add(d);
        break;
      case '-':
        acc = acc.Sub(d);
        break;
      case '*':
        acc = acc.Mul(d);
        break;
      default: {
        ASSIGN_OR_RETURN(Decimal q, acc.Div(d));
        acc = q;
      }
    }
  }
  return Value::Float(acc.ToFloat());
}

// Infinity is tested before NaN, so +Inf wins over NaN while NaN wins over every other number.
// Zeros compare equal, so the sign bit decides and 0 beats -0.
double GoMax(double x, double y) {
  if (std::isinf(x) && x > 0) return x;
  if (std::isinf(y) && y > 0) return y;
  if (std::isnan(x) || std::isnan(y)) return std::nan("");
  if (x == 0 && x == y) return std::signbit(x) ? y : x;
  return x > y ? x : y;
}

// Mirrors GoMax: -Inf wins over NaN, and -0 wins over 0.
double GoMin(double x, double y) {
  if (std::isinf(x) && x < 0) return x;
  if (std::isinf(y) && y < 0) return y;
  if (std::isnan(x) || std::isnan(y)) return std::nan("");
  if (x == 0 && x == y) return std::signbit(x) ? x : y;
  return x < y ? x : y;
}

}  // namespace

void AddNumberFuncs(FuncMap& m) {
  auto A = AnyParam();
  auto I = IntParam();
  m.Add("atoi", {StringParam()}, std::nullopt, [](Args a) -> Result<Value> {
    const std::string& s = a[0].str();
    std::string_view digits = s;
    bool neg = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      neg = digits[0] == '-';
      digits.remove_prefix(1);
    }
    // Anything but digits after one optional sign gives 0, as 1.5 does. That leaves range as the
    // reason for ParseInt to fail below.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return Value::Int(0);
    // Out-of-range text gives the nearest integer.
    auto v = base::tmpl::ParseInt(s, 10);
    if (!v) return Value::Int(neg ? INT64_MIN : INT64_MAX);
    return Value::Int(*v);
  });
  m.Add("int64", {A}, std::nullopt, [](Args a) -> Result<Value> { return I64(ToInt64(a[0])); });
  m.Add("int", {A}, std::nullopt, [](Args a) -> Result<Value> { return Value::Int(ToInt64(a[0])); });
  m.Add("float64", {A}, std::nullopt, [](Args a) -> Result<Value> { return Value::Float(ToFloat64(a[0])); });
  m.Add("toDecimal", {A}, std::nullopt, [](Args a) -> Result<Value> {
    // The printed value is read as octal: 755 gives 493, while 8 is not an octal digit and gives
    // 0.
    return I64(base::tmpl::ParseInt(base::tmpl::Printed(a[0].IsNil() ? Value::Null() : a[0]), 8).value_or(0));
  });
  m.Add("seq", {}, I, [](Args a) -> Result<Value> { return Value::String(Seq(a)); });
  m.Add("until", {I}, std::nullopt, [](Args a) -> Result<Value> {
    int64_t n = a[0].integer();
    return UntilStep(0, n, n < 0 ? -1 : 1);
  });
  m.Add("untilStep", {I, I, I}, std::nullopt,
        [](Args a) -> Result<Value> { return UntilStep(a[0].integer(), a[1].integer(), a[2].integer()); });
  m.Add("add1", {A}, std::nullopt, [](Args a) -> Result<Value> { return I64(WrapAdd(ToInt64(a[0]), 1)); });
  m.Add("add", {}, A, [](Args a) -> Result<Value> {
    int64_t sum = 0;
    for (const auto& v : a) sum = WrapAdd(sum, ToInt64(v));
    return I64(sum);
  });
  m.Add("sub", {A, A}, std::nullopt,
        [](Args a) -> Result<Value> { return I64(WrapAdd(ToInt64(a[0]), WrapMul(ToInt64(a[1]), -1))); });
  m.Add("div", {A, A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(int64_t q, Divide(ToInt64(a[0]), ToInt64(a[1]), false));
    return I64(q);
  });
  m.Add("mod", {A, A}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(int64_t r, Divide(ToInt64(a[0]), ToInt64(a[1]), true));
    return I64(r);
  });
  m.Add("mul", {A}, A, [](Args a) -> Result<Value> {
    int64_t p = ToInt64(a[0]);
    for (const auto& v : a.subspan(1)) p = WrapMul(p, ToInt64(v));
    return I64(p);
  });
  m.Add("randInt", {I, I}, std::nullopt, [](Args a) -> Result<Value> {
    int64_t lo = a[0].integer();
    // The range is half open: 5 8 leaves n = 3. Equal bounds leave 0 and fail, and so does a range
    // of 2^63 or more, whose unsigned difference turns negative in the cast.
    auto n = static_cast<int64_t>(static_cast<uint64_t>(a[1].integer()) - static_cast<uint64_t>(lo));
    if (n <= 0) return base::Fail(Fail("invalid argument to Intn"));
    return Value::Int(WrapAdd(static_cast<int64_t>(PseudoRandomBelow(static_cast<uint64_t>(n))), lo));
  });
  m.Add("add1f", {A}, std::nullopt, [](Args a) -> Result<Value> {
    Value one[] = {Value::Float(1)};
    return DecimalOp(ToFloat64(a[0]), one, '+');
  });
  m.Add("addf", {}, A, [](Args a) -> Result<Value> { return DecimalOp(0, a, '+'); });
  m.Add("subf", {A}, A,
        [](Args a) -> Result<Value> { return DecimalOp(ToFloat64(a[0]), a.subspan(1), '-'); });
  m.Add("mulf", {A}, A,
        [](Args a) -> Result<Value> { return DecimalOp(ToFloat64(a[0]), a.subspan(1), '*'); });
  m.Add("divf", {A}, A,
        [](Args a) -> Result<Value> { return DecimalOp(ToFloat64(a[0]), a.subspan(1), '/'); });
  auto imax = [](Args a) -> Result<Value> {
    int64_t r = ToInt64(a[0]);
    for (const auto& v : a.subspan(1)) r = std::max(r, ToInt64(v));
    return I64(r);
  };
  m.Add("max", {A}, A, imax);
  m.Add("biggest", {A}, A, imax);
  m.Add("min", {A}, A, [](Args a) -> Result<Value> {
    int64_t r = ToInt64(a[0]);
    for (const auto& v : a.subspan(1)) r = std::min(r, ToInt64(v));
    return I64(r);
  });
  m.Add("maxf", {A}, A, [](Args a) -> Result<Value> {
    double r = ToFloat64(a[0]);
    for (const auto& v : a.subspan(1)) r = GoMax(r, ToFloat64(v));
    return Value::Float(r);
  });
  m.Add("minf", {A}, A, [](Args a) -> Result<Value> {
    double r = ToFloat64(a[0]);
    for (const auto& v : a.subspan(1)) r = GoMin(r, ToFloat64(v));
    return Value::Float(r);
  });
  m.Add("floor", {A}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::Float(std::floor(ToFloat64(a[0]))); });
  m.Add("ceil", {A}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::Float(std::ceil(ToFloat64(a[0]))); });
  m.Add("round", {A, I}, FloatParam(), [](Args a) -> Result<Value> {
    double round_on = a.size() > 2 ? a[2].floating() : 0.5;
    double val = ToFloat64(a[0]);
    double pow = std::pow(10.0, static_cast<double>(a[1].integer()));
    double digit = pow * val;
    double whole = 0;
    double frac = std::modf(digit, &whole);
    // A frac at or above round_on goes up: 3.14159 to 2 places scales to 314.159 and gives 3.14,
    // while a round_on of 0.1 gives 3.15.
    double r = frac >= round_on ? std::ceil(digit) : std::floor(digit);
    return Value::Float(r / pow);
  });
}

}  // namespace templatefuncs
