// Reading JSON text into a Value.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/errors/errors.hpp"
#include "base/json/value.hpp"

namespace base::json {

// Nesting deeper than this is refused, so that the recursive code that walks
// a value (nlohmann's copy and comparison, the writer, typed decoding, schema
// validation) stays far from the end of a thread's stack, sanitizers included.
// Documents of the service and of users nest a few dozen levels.
inline constexpr size_t kMaxDepth = 1000;

struct ParseOptions {
  size_t max_depth = kMaxDepth;
};

// Parses one JSON value that fills the whole text (surrounding blanks aside).
// Invalid UTF-8 and unpaired surrogate escapes inside strings read as U+FFFD,
// as the typed reading of answers expects. Errors name the byte offset, line and column:
// "json: syntax error at byte offset 3 (line 1, column 4) while parsing value - ...".
Result<Value> Parse(std::string_view text, const ParseOptions& opts = {});

// Parses the first JSON value of `text` into `out` and ignores whatever
// follows it, as a reader of one request per line wants. Returns
// the offset just past that value.
Result<size_t> ParseFirst(std::string_view text, Value& out, const ParseOptions& opts = {});

// True when writing `v` as JSON text and parsing that text gives `v` again,
// so that reading `v` itself into a record reads what reading its text
// would: no floating-point number (1.0 comes back as the integer 1, NaN does
// not write at all), every string and key valid UTF-8, nesting within
// kMaxDepth.
bool ReadsBackUnchanged(const Value& v);

}  // namespace base::json
