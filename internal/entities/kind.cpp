/*
 * Holds the ID checks and the time cell that kinds can share, the out-of-line readers and writers
 * behind the field templates, and the search for an ID in a path. The checks return a Status,
 * while the JSON readers report through the decoder they are given and leave the target unchanged
 * on failure.
 */
#include "internal/entities/kind.hpp"

#include <cstdlib>

#include "base/format/format.hpp"
#include "base/timefmt/rfc3339.hpp"
#include "internal/config/config.hpp"

namespace tvx::entities {
namespace kind {

base::Status CheckOrg(const OptId& org) {
  // Only an absent ID gets this message; an empty one goes on to the format check.
  if (!org) return base::Fail(base::NewError("organization id is required"));
  return config::ValidateOrganizationId(*org);
}

base::Status CheckApp(const OptId& app) {
  if (!app) return base::Fail(base::NewError("application id is required"));
  return base::Ok();
}

base::Status CheckEnv(const OptId& env) {
  if (!env) return base::Fail(base::NewError("environment id is required"));
  return base::Ok();
}

std::string TimeCell(const base::timefmt::Time& t) {
  base::timefmt::Civil c = t.Fields();
  std::string out =
      base::Sprintf("%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  if (c.nanosecond != 0) {
    // Padding to nine digits keeps leading zeros: 250000000 becomes .25 and 5000 becomes .000005.
    // The trimming loop ends because a nonzero number has a digit other than 0.
    std::string frac = base::Sprintf("%09d", c.nanosecond);
    while (frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  int32_t offset = t.Offset();
  // The sign is dropped before dividing and put back in the text: -19800 seconds gives 330 minutes
  // and then -0530.
  int32_t minutes = std::abs(offset) / 60;
  std::string zone = base::Sprintf("%c%02d%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  // Times read from RFC 3339 text carry an offset but no zone name; only UTC
  // has a name of its own.
  return out + " " + zone + " " + (offset == 0 ? std::string("UTC") : zone);
}

}  // namespace kind

namespace detail {

void ReadTime(base::json::Decoder& d, const nlohmann::json& v, base::timefmt::Time& out) {
  // Null counts as no value and leaves out as it was.
  if (v.is_null()) return;
  if (!v.is_string()) return d.Fail(base::NewError("Time.UnmarshalJSON: input is not a JSON string"));
  base::Result<base::timefmt::Time> t = base::timefmt::ParseRFC3339(v.get_ref<const std::string&>());
  if (!t) return d.Fail(t.error());
  out = *t;
}

void WriteTime(base::json::Writer& w, const base::timefmt::Time& t) {
  w.String(base::timefmt::FormatRFC3339(t));
}

void NotAnObject(base::json::Decoder& d, const nlohmann::json& v) {
  d.TypeMismatch(v, "map[string]interface {}");
}

void ReadFreeMap(base::json::Decoder& d, const nlohmann::json& v, nlohmann::json& out) {
  if (!v.is_null() && !v.is_object()) return NotAnObject(d, v);
  out = v;
}

base::Error MissingField(std::string_view key, std::string_view record) {
  return base::NewError(base::Sprintf("field %s in %s: required", key, record));
}

}  // namespace detail

std::string extractParam(std::string_view path, std::string_view name) {
  // The first `name` that is a whole segment with a "/" after it, found by
  // searching the text: IDs are read this way several times per request. No
  // segment holds a "/".
  if (name.find('/') != std::string_view::npos) return "";
  // Moving on by one character, not by the name's length, also gets an empty name forward; past
  // the end of the path find gives npos.
  for (size_t at = path.find(name); at != std::string_view::npos; at = path.find(name, at + 1)) {
    const size_t after = at + name.size();
    if ((at == 0 || path[at - 1] == '/') && after < path.size() && path[after] == '/') {
      std::string_view rest = path.substr(after + 1);
      // With no further slash, find gives npos and the whole rest is the segment.
      return std::string(rest.substr(0, rest.find('/')));
    }
  }
  return "";
}

OptId extractParamPtr(std::string_view path, std::string_view name) {
  std::string v = extractParam(path, name);
  if (v.empty()) return std::nullopt;
  return v;
}

}  // namespace tvx::entities
