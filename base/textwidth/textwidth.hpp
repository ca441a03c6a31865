// How many terminal columns text takes, for laying out tables.
#pragma once

#include <cstddef>
#include <string_view>

namespace base::textwidth {

// Columns of one code point: 0 for control characters, combining marks and
// format characters, 2 for East Asian wide and fullwidth characters (CJK,
// Hangul syllables, most emoji), 1 otherwise.
int RuneWidth(char32_t r);

// Columns of UTF-8 text: the sum over its code points. A byte that does not
// begin a valid sequence counts as one column, as the replacement character
// that a terminal shows for it.
size_t Width(std::string_view utf8);

}  // namespace base::textwidth
