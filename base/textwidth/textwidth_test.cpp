#include "base/textwidth/textwidth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace base::textwidth {
namespace {

TEST(TextWidth, Width) {
  struct Case {
    std::string_view text;
    size_t want;
  };
  const Case cases[] = {
      {"", 0},
      {"NAME", 4},
      {"caf\xc3\xa9", 4},                           // precomposed é
      {"cafe\xcc\x81", 4},                          // e + combining acute
      {"\xe4\xb8\xad\xe6\x96\x87", 4},              // 中文
      {"\xed\x95\x9c\xea\xb8\x80", 4},              // 한글
      {"\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", 2},  // 한 from conjoining jamo
      {"\xef\xbc\xa1\xef\xbc\xa2", 4},              // fullwidth ＡＢ
      {"\xef\xbd\xb1", 1},                          // halfwidth katakana ｱ
      {"\xf0\x9f\x98\x80", 2},                      // 😀
      {"\xf0\xa0\x80\x80", 2},                      // CJK extension B
      {"a\tb\nc\x1b", 3},                           // controls take no column
      {"\xc2\x85", 0},                              // C1 control
      {"a\x7f"
       "b\xc2\x85"
       "c\x7f",
       3},  // DEL and C1 controls before and after other text
      {"a\xe2\x80\x8b"
       "b",
       2},                              // zero width space
      {"\xce\xb1\xce\xb2", 2},          // Greek stays narrow
      {"\xe2\x94\x80\xe2\x94\x82", 2},  // box drawing
      // Invalid UTF-8: one column a byte, like a replacement character.
      {"\xff", 1},
      {"a\xe4\xb8", 3},
      {"\xc0\xaf", 2},      // overlong "/"
      {"\xed\xa0\x80", 3},  // surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(Width(c.text), c.want) << c.text;
}

// Printable ASCII is read several bytes at a time: a control, DEL or a
// longer character at any place of a long text still counts as it should.
TEST(TextWidth, OddByteAtEveryPlaceOfLongText) {
  struct Case {
    std::string_view odd;
    size_t width;
  };
  const Case cases[] = {{"\t", 0},   {"\x1f", 0}, {"\x7f", 0}, {"\xc2\x85", 0}, {"\xe4\xb8\xad", 2},
                        {"\xff", 1}, {" ", 1},    {"~", 1},    {"\x80", 1}};
  for (const Case& c : cases) {
    for (size_t len = 0; len <= 20; ++len) {
      for (size_t at = 0; at <= len; ++at) {
        std::string text(len, 'a');
        text.insert(at, c.odd);
        EXPECT_EQ(Width(text), len + c.width) << testing::PrintToString(text);
      }
    }
  }
}

TEST(TextWidth, RuneWidthAtRangeEdges) {
  struct Case {
    char32_t r;
    int want;
  };
  const Case cases[] = {
      {0x0000, 0},  {0x001F, 0},  {0x0020, 1},  {0x007E, 1},   {0x007F, 0},  {0x009F, 0},  {0x00A0, 1},
      {0x00AD, 1},  {0x02FF, 1},  {0x0300, 0},  {0x036F, 0},   {0x0370, 1},  {0x10FF, 1},  {0x1100, 2},
      {0x115F, 2},  {0x1160, 0},  {0x200D, 0},  {0x2E80, 2},   {0x3000, 2},  {0x3099, 0},  {0x303F, 1},
      {0x4DBF, 2},  {0x4E00, 2},  {0x9FFF, 2},  {0xA4CF, 1},   {0xAC00, 2},  {0xD7A3, 2},  {0xD7A4, 1},
      {0xF900, 2},  {0xFE0F, 0},  {0xFEFF, 0},  {0xFF01, 2},   {0xFF60, 2},  {0xFF61, 1},  {0xFFE0, 2},
      {0xFFE6, 2},  {0xFFE7, 1},  {0x1F600, 2}, {0x1F1E6, 1},  {0x20000, 2}, {0x2FFFD, 2}, {0x3FFFD, 2},
      {0x3FFFE, 1}, {0xE0001, 0}, {0xE0100, 0}, {0x10FFFF, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(RuneWidth(c.r), c.want) << std::hex << static_cast<uint32_t>(c.r);
}

}  // namespace
}  // namespace base::textwidth
