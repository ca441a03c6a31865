/*
 * Checks URL parsing, reference resolution and the joining of server and path against literal
 * texts. The last group also compares the join with a plain parse and resolve, because joining has
 * a shortcut that only appends text. That shortcut rests on the last server parsed, which is kept
 * per thread and so carries over from one call, or test, to the next on the same thread.
 */
#include "base/url/url.hpp"

#include <gtest/gtest.h>

#include "base/url/escape.hpp"

namespace base::url {
namespace {

// Parses both texts, resolves and recomposes. A failed parse becomes "error", so a bad row shows
// up as a mismatch and no missing value is read.
std::string ResolveText(std::string_view base, std::string_view ref) {
  Result<Url> b = Parse(base);
  Result<Url> r = Parse(ref);
  if (!b || !r) return "error";
  return Resolve(*b, *r).String();
}

// RFC 3986 section 5.4: every example, normal and abnormal.
TEST(Resolve, Rfc3986Examples) {
  struct Case {
    std::string_view ref;
    std::string_view want;
  };
  // With the base used below, "g" replaces the last segment "d;p" and gives "/b/c/g". Surplus ".."
  // steps stop at the root: "../../../g" merges to "/b/c/../../../g", the first two steps remove
  // "/c" and "/b", and the third finds nothing left to remove, which leaves "/g".
  const Case cases[] = {
      // 5.4.1 Normal examples.
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // 5.4.2 Abnormal examples.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  // The RFC lists 23 normal and 19 abnormal examples; a row lost in an edit stops the build.
  static_assert(std::size(cases) == 42);
  for (const Case& c : cases) EXPECT_EQ(ResolveText("http://a/b/c/d;p?q", c.ref), c.want) << c.ref;
}

TEST(Resolve, BaseWithoutPathOrScheme) {
  EXPECT_EQ(ResolveText("http://a", "g"), "http://a/g");
  EXPECT_EQ(ResolveText("/", "./orgs/o1"), "/orgs/o1");
  // Without a scheme or authority the merge still keeps the base up to its last "/", here "b/".
  EXPECT_EQ(ResolveText("b/c", "g"), "b/g");
}

TEST(Parse, ComponentsAndRoundTrip) {
  Result<Url> u = Parse("HTTPS://user:pw@api.example.com:8443/base/x;y?a=1&b#frag");
  ASSERT_TRUE(u.has_value()) << u.error().Message();
  EXPECT_EQ(u->scheme, "https");
  // The authority stays one string; user information and port are checked but not split off.
  EXPECT_EQ(u->authority, "user:pw@api.example.com:8443");
  EXPECT_EQ(u->path, "/base/x;y");
  EXPECT_EQ(u->query, "a=1&b");
  EXPECT_EQ(u->fragment, "frag");
  EXPECT_EQ(u->String(), "https://user:pw@api.example.com:8443/base/x;y?a=1&b#frag");

  // An empty query or fragment is kept apart from an absent one.
  Result<Url> empty = Parse("http://h/p?#");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->query, "");
  EXPECT_EQ(empty->String(), "http://h/p?#");
  Result<Url> bare = Parse("http://h");
  ASSERT_TRUE(bare.has_value());
  EXPECT_FALSE(bare->query.has_value());
  EXPECT_EQ(bare->path, "");

  // Parsing must leave these texts exactly as they are. The port may be empty after its colon, and
  // a colon is allowed in a path once a "/" has come before it, as in "a/b:c". The host literal is
  // cut after "\xbc" because a hex escape takes in every hex digit that follows, and the "c" of
  // "cher" is one.
  for (std::string_view ok : {"", "/", "/base/", "http://[::1]:8080/x", "http://h:/", "mailto:a@b",
                              "http://b\xc3\xbc"
                              "cher.example/",
                              "//h/p", "a/b:c", "http://h/%2E%2E/x"}) {
    Result<Url> r = Parse(ok);
    ASSERT_TRUE(r.has_value()) << ok << ": " << r.error().Message();
    EXPECT_EQ(r->String(), ok);
  }
}

TEST(Parse, EncodesCharactersAComponentMayNotHold) {
  // Brackets are legal around an IPv6 host but not in a path, so here they are escaped. Each byte
  // of a non-ASCII character is escaped separately.
  Result<Url> u = Parse("http://h/a b\xc3\xa9[1]?c d|e#f\"g");
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->String(), "http://h/a%20b%C3%A9%5B1%5D?c%20d%7Ce#f%22g");
}

TEST(Parse, Errors) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // Each message starts with the whole text in quotes, where a newline appears as "\n". What
  // follows the "]" of a host is read as the port, hence the message for "[::1]x". "1a:b" reports
  // the first-segment rule because a scheme must begin with a letter.
  const Case cases[] = {
      {"http://a b/", "parse \"http://a b/\": invalid character \" \" in host name"},
      {"http://h<x>/", "parse \"http://h<x>/\": invalid character \"<\" in host name"},
      {"http://us er@h/", "parse \"http://us er@h/\": net/url: invalid userinfo"},
      {"http://h:8a/", "parse \"http://h:8a/\": invalid port \":8a\" after host"},
      {"http://[::1]x/", "parse \"http://[::1]x/\": invalid port \"x\" after host"},
      {"http://[::1/", "parse \"http://[::1/\": missing ']' in host"},
      {"http://h/%zz", "parse \"http://h/%zz\": invalid URL escape \"%zz\""},
      {"http://h/a%4", "parse \"http://h/a%4\": invalid URL escape \"%4\""},
      {"http://h/?q=%", "parse \"http://h/?q=%\": invalid URL escape \"%\""},
      {"http://h%g1/", "parse \"http://h%g1/\": invalid URL escape \"%g1\""},
      {"://x", "parse \"://x\": missing protocol scheme"},
      {"1a:b", "parse \"1a:b\": first path segment in URL cannot contain colon"},
      {"http ://x", "parse \"http ://x\": first path segment in URL cannot contain colon"},
      {"http://h/\n", "parse \"http://h/\\n\": net/url: invalid control character in URL"},
      {"http://h/\x7f", "parse \"http://h/\\x7f\": net/url: invalid control character in URL"},
  };
  for (const Case& c : cases) {
    Result<Url> got = Parse(c.text);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error().Message(), c.want);
  }
}

TEST(JoinPath, KeepsTheServerBasePath) {
  // The values are escaped before the join, which takes the path as already escaped and leaves
  // "%20" alone.
  const std::string path = "/orgs/" + EscapePathSegment("o1") + "/apps/" + EscapePathSegment("a b");
  struct Case {
    std::string_view server;
    // A string that owns its text, since some rows build the path from temporaries that a view
    // would outlive.
    std::string path;
    std::string_view want;
  };
  const Case cases[] = {
      {"https://api.example.com/", path, "https://api.example.com/orgs/o1/apps/a%20b"},
      {"https://api.example.com/base/", path, "https://api.example.com/base/orgs/o1/apps/a%20b"},
      {"/", path, "/orgs/o1/apps/a%20b"},
      {"http://127.0.0.1:8080/", "/orgs/o1", "http://127.0.0.1:8080/orgs/o1"},
      // The server's query and fragment stay behind.
      {"https://h/base/?x=1#top", "/orgs", "https://h/base/orgs"},
      // Without the final "/", the last segment of the base is replaced.
      {"https://h/base", "/orgs", "https://h/orgs"},
      // A colon in the first segment does not make it a scheme.
      {"https://h/", "/" + EscapePathSegment("a:b"), "https://h/a:b"},
      // Escaped dot segments are data, not steps up the path.
      {"https://h/base/", "/orgs/" + EscapePathSegment("..") + "/apps/" + EscapePathSegment("."),
       "https://h/base/orgs/%2E%2E/apps/%2E"},
  };
  for (const Case& c : cases) {
    Result<Url> got = JoinPath(c.server, c.path);
    ASSERT_TRUE(got.has_value()) << c.server << ": " << got.error().Message();
    EXPECT_EQ(got->String(), c.want);
  }
}

// Whatever shortcut the join takes, it gives what resolving "./" + path
// against the parsed server gives, errors included, also when the servers
// change from one call to the next.
TEST(JoinPath, AgreesWithResolvingTheDotPath) {
  const std::string_view servers[] = {"https://h",
                                      "https://h/",
                                      "https://h/base/",
                                      "https://h/base",
                                      "https://h/a/./b/",
                                      "https://h/a/../",
                                      "http://h:8080//x/",
                                      "/",
                                      "",
                                      "rel/dir/",
                                      "https://h/b%41se/",
                                      "http://h:x/"};
  // Paths such as "/orgs" and "/..." can be appended unchanged. Dot segments, a space, a "?" or a
  // non-ASCII byte need the full parse, and "/%zz" and "/%4" must fail there.
  const std::string_view paths[] = {"/",         "/orgs",   "/orgs/o1/apps/a%20b",
                                    "/a/./b",    "/a/../b", "/.",
                                    "/..",       "//x",     "/a:b",
                                    "/a b",      "/%zz",    "/%4",
                                    "/x?y",      "/x#f",    "/...",
                                    "/\xc3\xa9", "/a/.",    "/a/"};
  // Within a pass the kept server is reused for each path in turn. The second pass returns to
  // servers whose kept parse has since been replaced.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::string_view server : servers) {
      for (std::string_view path : paths) {
        Result<Url> got = JoinPath(server, path);
        // The expected result is worked out with Parse and Resolve alone, which keep nothing
        // between calls.
        Result<Url> base = Parse(server);
        // The leading "." also keeps a colon out of the first segment: "/a:b" becomes "./a:b",
        // which parses, while "a:b" would have the scheme "a".
        Result<Url> ref = Parse("." + std::string(path));
        std::string where = std::string(server) + " + " + std::string(path);
        // The text form spells the same join, with the query it is given
        // and without a fragment.
        Result<std::string> text = JoinPathText(server, path);
        Result<std::string> with_query = JoinPathText(server, path, "q=1&r");
        if (base && ref) {
          ASSERT_TRUE(got.has_value()) << where << ": " << got.error().Message();
          EXPECT_EQ(*got, Resolve(*base, *ref)) << where;
          Url want = *got;
          // JoinPath keeps a query or fragment that the path itself brings, so "/x?y" has the
          // query "y". The text form drops both and uses only the query it is given.
          want.query.reset();
          want.fragment.reset();
          EXPECT_EQ(text.value_or("<error>"), want.String()) << where;
          want.query = "q=1&r";
          EXPECT_EQ(with_query.value_or("<error>"), want.String()) << where;
          // Spelled in place, where the join is appending the path.
          std::string spelled;
          if (AppendJoinPrefix(spelled, server) && PathAppends(path)) {
            EXPECT_EQ(spelled + std::string(path), text.value_or("<error>")) << where;
          }
        } else {
          ASSERT_FALSE(got.has_value()) << where;
          // The server is parsed before the path, so its error is the one reported when both are
          // bad.
          EXPECT_EQ(got.error().Message(), (base ? ref : base).error().Message()) << where;
          ASSERT_FALSE(text.has_value()) << where;
          EXPECT_EQ(text.error().Message(), got.error().Message()) << where;
        }
      }
    }
  }
}

TEST(JoinPath, Errors) {
  Result<Url> bad_server = JoinPath("http://h:x/", "/orgs");
  ASSERT_FALSE(bad_server.has_value());
  // The parse error of the server comes through unchanged, with no mention of the join.
  EXPECT_EQ(bad_server.error().Message(), "parse \"http://h:x/\": invalid port \":x\" after host");
  Result<Url> relative = JoinPath("http://h/", "orgs");
  ASSERT_FALSE(relative.has_value());
  // The leading "/" is checked before the server is looked at.
  EXPECT_EQ(relative.error().Message(), "operation path \"orgs\" does not begin with \"/\"");
}

}  // namespace
}  // namespace base::url
