// The quoting of time and duration error texts.
#pragma once

#include <string>
#include <string_view>

namespace base::timefmt::detail {

// Double-quoted, with '"' and '\' escaped and every byte of a control or
// non-ASCII character written as \xNN (unlike %q, which keeps printable
// Unicode), as the source's time errors quote.
std::string QuoteTimeText(std::string_view s);

}  // namespace base::timefmt::detail
