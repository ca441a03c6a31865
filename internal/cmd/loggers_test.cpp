/*
 * Runs both loggers into one string stream and compares the whole text, so line order, thresholds
 * and masking are checked together.
 */
#include "internal/cmd/loggers.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace tvx::cmd {
namespace {

TEST(Loggers, LinesAboveSevenBodiesFromNineMasked) {
  struct Case {
    int64_t verbosity;
    // Request text followed by response text, as both loggers write to the same stream.
    std::string out;
  } cases[] = {
      {-1, ""},
      {7, ""},
      {8, "HTTP Request: POST https://h/x\nHTTP Response: 201\n"},
      {9,
       "HTTP Request: POST https://h/x\nPayload: {\"password\":\"********\"}\n"
       "HTTP Response: 201\nPayload: {\"id\": 1, \"token\": \"********\"}\n"},
      {12,
       "HTTP Request: POST https://h/x\nPayload: {\"password\":\"********\"}\n"
       "HTTP Response: 201\nPayload: {\"id\": 1, \"token\": \"********\"}\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    LogRequest(out, c.verbosity, "POST", "https://h/x", R"({"password":"p"})");
    LogResponse(out, c.verbosity, 201, R"({"id": 1, "token": "t"})");
    EXPECT_EQ(out.str(), c.out) << c.verbosity;
  }
  std::ostringstream out;
  // A missing body still gives an empty payload line, and a body that is not JSON comes through
  // unchanged.
  LogRequest(out, 9, "GET", "https://h/y", std::nullopt);
  LogResponse(out, 9, 200, "plain text");
  EXPECT_EQ(out.str(), "HTTP Request: GET https://h/y\nPayload: \nHTTP Response: 200\nPayload: plain text\n");

  std::ostringstream with_password;
  // The URL is printed from 8 on, so its password must be masked below the payload level too.
  LogRequest(with_password, 8, "GET", "https://me:hunter2@h/y", std::nullopt);
  EXPECT_EQ(with_password.str(), "HTTP Request: GET https://me:xxxxx@h/y\n");
}

}  // namespace
}  // namespace tvx::cmd
