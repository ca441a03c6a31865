#include "templatefuncs/ext/dates.hpp"

#include "templatefuncs/convert.hpp"
#include "templatefuncs/internal.hpp"
#include "templatefuncs/records.hpp"

namespace templatefuncs {
namespace {

using base::Result;
using base::tmpl::IntType;
using Args = std::span<const Value>;

// The time argument of date, dateInZone, htmlDate, htmlDateInZone and ago:
// a time value, or an integer counting seconds since 1970-01-01 UTC; any
// other value stands for the current time.
ext::TimeValue TimeOrNow(const Value& v) {
  if (const ext::TimeValue* t = AsTime(v)) return *t;
  if (v.kind() == Kind::kInt) return ext::FromUnixSeconds(v.integer());
  return ext::Now();
}

// The argument of a parameter that takes time values only. The engine has
// checked the type name; this checks the class behind it.
Result<ext::TimeValue> TimeOnly(const Value& v) {
  if (const ext::TimeValue* t = AsTime(v)) return *t;
  return base::Fail(Fail("wrong type for value; expected " + std::string(kTimeType)));
}

bool IsInt64(const Value& v) { return v.kind() == Kind::kInt && v.int_type() == IntType::kInt64; }

}  // namespace

void AddDateFuncs(base::tmpl::FuncMap& m) {
  const auto A = base::tmpl::AnyParam();
  const auto S = base::tmpl::StringParam();
  const auto T = TimeParam();

  m.Add("now", {}, std::nullopt, [](Args) -> Result<Value> { return TimeOf(ext::Now()); });
  m.Add("date", {S, A}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::String(ext::Date(a[0].str(), TimeOrNow(a[1]))); });
  const auto in_zone = [](Args a) -> Result<Value> {
    return Value::String(ext::DateInZone(a[0].str(), TimeOrNow(a[1]), a[2].str()));
  };
  m.Add("dateInZone", {S, A, S}, std::nullopt, in_zone);
  m.Add("date_in_zone", {S, A, S}, std::nullopt, in_zone);
  m.Add("htmlDate", {A}, std::nullopt,
        [](Args a) -> Result<Value> { return Value::String(ext::HtmlDate(TimeOrNow(a[0]))); });
  m.Add("htmlDateInZone", {A, S}, std::nullopt, [](Args a) -> Result<Value> {
    return Value::String(ext::HtmlDateInZone(TimeOrNow(a[0]), a[1].str()));
  });

  // A duration that cannot be read leaves the time as it is; the must forms fail.
  const auto modify = [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::TimeValue t, TimeOnly(a[1]));
    return TimeOf(ext::DateModify(a[0].str(), t));
  };
  m.Add("dateModify", {S, T}, std::nullopt, modify);
  m.Add("date_modify", {S, T}, std::nullopt, modify);
  const auto must_modify = [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::TimeValue t, TimeOnly(a[1]));
    ASSIGN_OR_RETURN(ext::TimeValue moved, ext::MustDateModify(a[0].str(), t));
    return TimeOf(std::move(moved));
  };
  m.Add("mustDateModify", {S, T}, std::nullopt, must_modify);
  m.Add("must_date_modify", {S, T}, std::nullopt, must_modify);

  m.Add("toDate", {S, S}, std::nullopt,
        [](Args a) -> Result<Value> { return TimeOf(ext::ToDate(a[0].str(), a[1].str())); });
  m.Add("mustToDate", {S, S}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::TimeValue t, ext::MustToDate(a[0].str(), a[1].str()));
    return TimeOf(std::move(t));
  });
  m.Add("unixEpoch", {T}, std::nullopt, [](Args a) -> Result<Value> {
    ASSIGN_OR_RETURN(ext::TimeValue t, TimeOnly(a[0]));
    return Value::String(ext::UnixEpoch(t));
  });

  m.Add("ago", {A}, std::nullopt, [](Args a) -> Result<Value> {
    const ext::TimeValue t = TimeOrNow(a[0]);
    return Value::String(ext::Ago(t, ext::Now()));
  });
  // Only 64-bit integers count: the integer literals of a template are plain
  // integers and give 0s.
  m.Add("duration", {A}, std::nullopt, [](Args a) -> Result<Value> {
    if (IsInt64(a[0])) return Value::String(ext::DurationOfSeconds(a[0].integer()));
    if (a[0].kind() == Kind::kString) return Value::String(ext::DurationOfText(a[0].str()));
    return Value::String(ext::DurationOfSeconds(0));
  });
  m.Add("durationRound", {A}, std::nullopt, [](Args a) -> Result<Value> {
    if (a[0].kind() == Kind::kString) return Value::String(ext::DurationRoundText(a[0].str()));
    if (IsInt64(a[0])) return Value::String(ext::DurationRound(base::timefmt::Duration(a[0].integer())));
    if (const ext::TimeValue* t = AsTime(a[0])) return Value::String(ext::DurationRound(ext::Now().Sub(*t)));
    return Value::String(ext::DurationRound(base::timefmt::Duration(0)));
  });
}

}  // namespace templatefuncs
