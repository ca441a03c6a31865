/*
 * Checks the exact lines a LogLineWriter produces, using an output that stores them in memory.
 * Records made by At carry one fixed time, and ScopedTz pins the zone, because the printed time is
 * local and would otherwise depend on the machine. The final test goes through the default logger,
 * whose time can't be fixed, and so compares only line endings.
 */
#include "internal/logging/line_writer.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "base/timefmt/clock.hpp"

namespace veldra::logging {
namespace {

// Stores each call as its own element, so comparing the list also proves that a record takes
// exactly one write.
class Captured final : public Output {
 public:
  base::Status Write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return base::Ok();
  }
  std::vector<std::string> writes;
};

// 2025-04-01T06:30:53.25Z
const base::timefmt::Time kAt = base::timefmt::Time::FromUnix(1743489053, 250000000);

// Changes the zone of the whole process until the end of the scope, then puts the earlier setting
// back.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    // The old value is copied before setenv runs, since that call may invalidate the pointer from
    // getenv.
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
  }
  ~ScopedTz() {
    if (old_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", old_.c_str(), 1);
    }
  }

 private:
  std::string old_;
};

Record At(Level level, std::string message, std::vector<Attr> attrs = {}) {
  return Record{.time = kAt, .level = level, .message = std::move(message), .attrs = std::move(attrs)};
}

TEST(LogLineWriter, LineLayoutUnderTimeZones) {
  LogLineWriter w(std::make_shared<Captured>(), Level::kDebug);
  struct Case {
    const char* tz;
    std::string want;
  } cases[] = {
      {"UTC", "2025-04-01 06:30:53 INFO hello\n"},
      {"Europe/Berlin", "2025-04-01 08:30:53 INFO hello\n"},
      {"America/New_York", "2025-04-01 02:30:53 INFO hello\n"},
  };
  for (const Case& c : cases) {
    // Lives for one round, so each case starts from the original zone. On this date Berlin is two
    // hours ahead of UTC and New York four behind, which turns 06:30:53 into 08:30:53 and
    // 02:30:53. The quarter second isn't printed.
    ScopedTz tz(c.tz);
    EXPECT_EQ(w.Format(At(Level::kInfo, "hello")), c.want) << c.tz;
  }
}

TEST(LogLineWriter, LevelsPassFromTheMinimumUp) {
  auto out = std::make_shared<Captured>();
  LogLineWriter info(out, Level::kInfo);
  EXPECT_FALSE(info.Enabled(Level::kDebug));
  EXPECT_TRUE(info.Enabled(Level::kInfo));
  EXPECT_TRUE(info.Enabled(Level::kError));
  LogLineWriter debug(out, Level::kDebug);
  EXPECT_TRUE(debug.Enabled(Level::kDebug));

  ScopedTz tz("UTC");
  for (Level l : {Level::kDebug, Level::kInfo, Level::kWarn, Level::kError})
    ASSERT_TRUE(debug.Handle(At(l, "m")));
  EXPECT_EQ(out->writes,
            (std::vector<std::string>{"2025-04-01 06:30:53 DEBUG m\n", "2025-04-01 06:30:53 INFO m\n",
                                      "2025-04-01 06:30:53 WARN m\n", "2025-04-01 06:30:53 ERROR m\n"}));
}

TEST(LogLineWriter, ValuesAreQuotedOrJson) {
  ScopedTz tz("UTC");
  LogLineWriter w(std::make_shared<Captured>(), Level::kDebug);
  // Covers both ways a value is written. In quoted values control bytes and invalid UTF-8 are
  // escaped while valid "é✓" stays readable, and 1500 ms prints as "1.5s". The JSON value stands
  // unquoted with sorted keys and escaped markup, and Err without a form gives {}.
  const std::string line = w.Format(At(Level::kDebug, "received",
                                       {Int("id", 7),
                                        String("req", R"({"id":7})"),
                                        String("ctl", "a\tb\x01\x7f\xff"),
                                        Bool("ok", true),
                                        {"f", Value::Float(1.5)},
                                        {"d", Value::Duration(std::chrono::milliseconds(1500))},
                                        String("u", "é✓"),
                                        Json("m", nlohmann::json{{"b", "<x>&"}, {"a", 1}}),
                                        Err("err")}));
  EXPECT_EQ(
      line,
      "2025-04-01 06:30:53 DEBUG received id=\"7\" req=\"{\\\"id\\\":7}\" ctl=\"a\\tb\\x01\\x7f\\xff\" "
      "ok=\"true\" f=\"1.5\" d=\"1.5s\" u=\"é✓\" m={\"a\":1,\"b\":\"\\u003cx\\u003e\\u0026\"} err={}\n");
}

TEST(LogLineWriter, OneTrailingNewlineOfTheMessageIsDropped) {
  ScopedTz tz("UTC");
  LogLineWriter w(std::make_shared<Captured>(), Level::kInfo);
  EXPECT_EQ(w.Format(At(Level::kInfo, "a\n")), "2025-04-01 06:30:53 INFO a\n");
  EXPECT_EQ(w.Format(At(Level::kInfo, "a\n\n")), "2025-04-01 06:30:53 INFO a\n\n");
}

TEST(LogLineWriter, GroupsPrefixTheMessageAndBoundAttrsComeFirst) {
  ScopedTz tz("UTC");
  auto out = std::make_shared<Captured>();
  auto base = std::make_shared<LogLineWriter>(out, Level::kInfo);
  // Each call returns a new handler. The id is bound before the groups, yet the line still puts
  // groups ahead of the message and attributes after it, bound ones first.
  auto grouped = base->WithAttrs({Int("id", -1)})->WithGroup("g1")->WithGroup("g2");
  ASSERT_TRUE(grouped->Handle(At(Level::kInfo, "sending", {String("res", "x")})));
  // The original handler is unchanged.
  ASSERT_TRUE(base->Handle(At(Level::kInfo, "plain")));
  EXPECT_EQ(out->writes,
            (std::vector<std::string>{"2025-04-01 06:30:53 INFO [g1,g2] sending id=\"-1\" res=\"x\"\n",
                                      "2025-04-01 06:30:53 INFO plain\n"}));
}

TEST(LogLineWriter, PlainTextBecomesOneInfoLineWhateverTheLevel) {
  ScopedTz tz("UTC");
  auto out = std::make_shared<Captured>();
  // At this minimum an INFO record wouldn't pass Enabled, so the line below shows that Write
  // doesn't ask.
  LogLineWriter w(out, Level::kError);
  base::timefmt::FakeClock clock(kAt);
  // Only the pointer is kept, so the clock must outlive its use by the writer.
  w.SetClock(&clock);
  ASSERT_TRUE(w.Write("hello\n"));
  EXPECT_EQ(out->writes, std::vector<std::string>{"2025-04-01 06:30:53 INFO hello\n"});
}

TEST(SetupLogging, InstallsTheDefaultAtTheChosenLevel) {
  auto out = std::make_shared<Captured>();
  // Replaces the logger of the whole process, and the replacement stays after the test. At INFO
  // the "hidden" record is dropped before it reaches the output.
  SetupLogging(false, out);
  Default().Debug("hidden");
  Default().Info("shown", {String("k", "v")});
  SetupLogging(true, out);
  // Default is called again after the second setup, because a Logger fetched earlier would keep
  // the old handler.
  Default().With({Int("id", 3)}).Debug("now shown");
  ASSERT_EQ(out->writes.size(), 2u);
  EXPECT_TRUE(out->writes[0].ends_with(" INFO shown k=\"v\"\n")) << out->writes[0];
  EXPECT_TRUE(out->writes[1].ends_with(" DEBUG now shown id=\"3\"\n")) << out->writes[1];
}

}  // namespace
}  // namespace veldra::logging
