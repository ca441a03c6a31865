#include "internal/rest/mask.hpp"

#include <gtest/gtest.h>

namespace tvx::rest {
namespace {

TEST(MaskBody, SecretMembersAtAnyDepthKeepTheRestAsItCame) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {R"({"token":"abc","name":"n"})", R"({"token":"********","name":"n"})"},
      // Layout, member order and other values stay as they came.
      {"{ \"b\" : 1,\n  \"Access_Token\" : 12345678901234567890 }",
       "{ \"b\" : 1,\n  \"Access_Token\" : \"********\" }"},
      {R"([{"user":{"PASSWORD":["x"],"secretRef":{"a":1}}}, "token"])",
       R"([{"user":{"PASSWORD":"********","secretRef":"********"}}, "token"])"},
      {R"({"security_code":"1234","code":"5"})", R"({"security_code":"********","code":"5"})"},
      {R"({"credentials":null,"my_credential":true})",
       R"({"credentials":"********","my_credential":"********"})"},
      {R"({"Authorization":"Bearer x","x_api_key":"k","ApiKey":"k"})",
       R"({"Authorization":"********","x_api_key":"********","ApiKey":"********"})"},
      // The credential record of a secret store, identities included.
      {R"({"auth":{"role_id":"r","username":"u"},"author":"me"})", R"({"auth":"********","author":"me"})"},
      // Escaped keys are compared by their text.
      {R"({"\u0074oken":"t","a\"b":"}"})", R"({"\u0074oken":"********","a\"b":"}"})"},
      {R"({"a":{},"b":[],"c":[1,{"token":{"x":"]"}}]})", R"({"a":{},"b":[],"c":[1,{"token":"********"}]})"},
      // Not JSON: as it is.
      {R"(token=abc)", R"(token=abc)"},
      {R"({"token":"abc")", R"({"token":"abc")"},
      {"", ""},
      {"\"token\"", "\"token\""},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskBody(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tvx::rest
