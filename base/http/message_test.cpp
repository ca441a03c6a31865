/*
 * Checks request and response messages against streams built in memory and tables of good and bad
 * input. Pieces supplies the body streams, with short reads and, on demand, a failure after the
 * data. CheckRequest is tried twice: first on whole requests with the exact error text expected,
 * then, together with IsCleanUrl, on single bytes placed at each position of a text.
 */
#include "base/http/message.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "base/http/check.hpp"

namespace base::http {
namespace {

// A stream that hands out `data` in pieces of at most `piece` bytes, then
// fails with `error` if one is given.
ReadFn Pieces(std::string data, std::size_t piece, std::optional<Error> error = std::nullopt) {
  // The position lives behind a shared pointer because the lambda captures by value and is not
  // mutable: it can still advance the number pointed to, and copies of the reader go on from one
  // position.
  auto offset = std::make_shared<std::size_t>(0);
  return [=](char* buf, std::size_t size) -> Result<std::size_t> {
    std::size_t n = std::min({size, piece, data.size() - *offset});
    if (n == 0 && error) return Fail(*error);
    std::memcpy(buf, data.data() + *offset, n);
    *offset += n;
    return n;
  };
}

TEST(Body, BufferTurnsAStreamIntoBytes) {
  Body none;
  EXPECT_FALSE(none.present());

  // Given room for whole pieces, 40003 bytes arrive as five of 7000 and one of 5003, so Buffer
  // must read on past short pieces. The length is unknown until it has.
  Body stream = Body::FromStream(Pieces(std::string(40000, 'x') + "end", 7000));
  EXPECT_FALSE(stream.length());
  auto bytes = stream.Buffer();
  ASSERT_TRUE(bytes) << bytes.error().Message();
  EXPECT_EQ(bytes->size(), 40003u);
  EXPECT_TRUE(stream.in_memory());
  EXPECT_EQ(stream.length(), 40003u);
  EXPECT_TRUE(stream.bytes().ends_with("end"));

  Error broken = NewError("disk gone");
  // The error comes only after all three bytes have been handed out, so data already read must not
  // turn it into a success.
  Body failing = Body::FromStream(Pieces("abc", 2, broken));
  auto failed = failing.Buffer();
  ASSERT_FALSE(failed);
  EXPECT_TRUE(Is(failed.error(), broken));
}

TEST(Response, StatusText) {
  EXPECT_EQ((Response{404, "Not Found", {}, ""}).Status(), "404 Not Found");
  EXPECT_EQ(Response{}.Status(), "");
}

// An empty header value, a tab and \x01 pass, while CR, LF and NUL are refused. The NUL case gives
// its length of 3, since a plain literal would end at the NUL.
TEST(CheckRequest, RefusesWhatWouldChangeTheRequestOnTheWire) {
  struct Case {
    std::string method;
    std::string url;
    Headers headers;
    std::string error;  // "" when the request is fine
  } cases[] = {
      {"GET", "http://h/a", {{"X-A", ""}, {"X-B", "tab\tand \x01 are fine"}}, ""},
      {"PATCH", "http://h/a", {}, ""},
      {"GET", "http://h/a", {{"X-A", "a\r\nX-Injected: 1"}}, R"(invalid value for header "X-A")"},
      {"GET", "http://h/a", {{"X-A", "a\n"}}, R"(invalid value for header "X-A")"},
      {"GET", "http://h/a", {{"X-A", std::string("a\0b", 3)}}, R"(invalid value for header "X-A")"},
      {"GET", "http://h/a", {{"X A", "1"}}, R"(invalid header name "X A")"},
      {"GET", "http://h/a", {{"", "1"}}, R"(invalid header name "")"},
      {"GET", "http://h/a", {{"X-A:", "1"}}, R"(invalid header name "X-A:")"},
      {"GE T", "http://h/a", {}, R"(invalid method "GE T")"},
      {"", "http://h/a", {}, R"(invalid method "")"},
      {"GET", "http://h/a b", {}, R"(invalid url "http://h/a b")"},
      {"GET", "http://h/a\r\nX: 1", {}, R"(invalid url "http://h/a\r\nX: 1")"},
      {"GET", "", {}, R"(invalid url "")"},
  };
  for (const auto& c : cases) {
    Request r{c.method, c.url, c.headers, {}, {}, {}};
    Status s = CheckRequest(r);
    if (c.error.empty()) {
      EXPECT_TRUE(s) << c.url << ": " << s.error().Message();
      continue;
    }
    ASSERT_FALSE(s) << c.error;
    EXPECT_EQ(s.error().Message(), c.error);
    EXPECT_NE(As<TransportError>(s.error()), nullptr);
  }
}

// Every byte value at every place of texts long enough to be read eight
// bytes at a time, against the rules spelled one byte at a time.
TEST(CheckRequest, EveryByteAtEveryPlace) {
  // The lengths lie on and around multiples of eight: at 17, the changed byte falls in the first
  // group, the second or the single byte left over.
  for (size_t size : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 32u, 33u}) {
    for (size_t at = 0; at < size; ++at) {
      for (int b = 0; b < 256; ++b) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(b);
        // The other bytes are all 'a', which every rule here accepts, so the byte at this place
        // alone decides.
        const bool url_ok = b > 0x20 && b != 0x7f;
        EXPECT_EQ(IsCleanUrl(text), url_ok) << size << " " << at << " " << b;
        Request r{"GET", "http://h/a", {{"X-A", text}}, {}, {}, {}};
        const bool value_ok = b != '\r' && b != '\n' && b != 0;
        EXPECT_EQ(static_cast<bool>(CheckRequest(r)), value_ok) << size << " " << at << " " << b;
        // Header names and methods are tokens.
        const bool token_ok = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                              (b != 0 && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(b)) !=
                                             std::string_view::npos);
        Request named{"GET", "http://h/a", {{text, "v"}}, {}, {}, {}};
        EXPECT_EQ(static_cast<bool>(CheckRequest(named)), token_ok) << size << " " << at << " " << b;
        Request method{text, "http://h/a", {}, {}, {}, {}};
        EXPECT_EQ(static_cast<bool>(CheckRequest(method)), token_ok) << size << " " << at << " " << b;
      }
    }
  }
}

// The mask is five letters for a password of six, not one for each letter hidden. An @ or : after
// the ? belongs to the query, and a user without a password stays as it is.
TEST(RedactUrl, MasksOnlyThePassword) {
  EXPECT_EQ(RedactUrl("https://user:secret@h:8/p?q=a:b@c"), "https://user:xxxxx@h:8/p?q=a:b@c");
  EXPECT_EQ(RedactUrl("https://user@h/p"), "https://user@h/p");
  EXPECT_EQ(RedactUrl("https://h/p?u=a:b@c"), "https://h/p?u=a:b@c");
  EXPECT_EQ(RedactUrl("not a url"), "not a url");
}

}  // namespace
}  // namespace base::http
