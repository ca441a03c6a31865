/*
 * Checks that lookups ignore case while Add, Set and Del keep the remaining fields in order, and
 * that StatusText gives an empty phrase for 599 and 0.
 */
#include "base/http/headers.hpp"

#include <gtest/gtest.h>

#include "base/http/status.hpp"

namespace base::http {
namespace {

TEST(Headers, KeepsOrderAndSeveralValues) {
  Headers h;
  h.Add("X-B", "1");
  h.Add("Content-Type", "application/json");
  h.Add("x-b", "2");
  EXPECT_EQ(h.Get("X-b"), "1");
  EXPECT_EQ(h.Values("X-B"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(h.Get("Missing"), "");
  EXPECT_FALSE(h.Has("Missing"));

  // Set replaces every value at the place of the first.
  h.Set("X-B", "3");
  // Equality compares names byte for byte and in order, so this also shows that the second value
  // is gone and Content-Type still follows X-B.
  EXPECT_EQ(h, (Headers{{"X-B", "3"}, {"Content-Type", "application/json"}}));
  h.Set("Accept", "*/*");
  EXPECT_EQ(h.Fields().back(), (HeaderField{"Accept", "*/*"}));
  h.Del("CONTENT-TYPE");
  EXPECT_EQ(h, (Headers{{"X-B", "3"}, {"Accept", "*/*"}}));
}

TEST(StatusText, StandardPhrases) {
  struct Case {
    int code;
    std::string_view text;
  } cases[] = {
      {200, "OK"},
      {204, "No Content"},
      {301, "Moved Permanently"},
      {404, "Not Found"},
      {409, "Conflict"},
      {418, "I'm a teapot"},
      {422, "Unprocessable Entity"},
      {500, "Internal Server Error"},
      {599, ""},
      {0, ""},
  };
  // The streamed code tells which row failed, as the loop goes on after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(StatusText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace base::http
