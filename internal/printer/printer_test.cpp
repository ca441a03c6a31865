/*
 * Checks the exact bytes and the kinds of error that printers give, against an output held in
 * memory that can be told to stop after a number of bytes. Env stands for a value that prints as a
 * row and can be made to fail on its titles or its cells, while Plain has only a JSON form. Print
 * takes one value through the factory and expects success with at most one write; tests of
 * failures build their own output to inspect the error and what was taken.
 */
#include "internal/printer/printer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tvx::printer {
namespace {

// Takes at most `limit` bytes, then fails.
class FakeOutput final : public Output {
 public:
  explicit FakeOutput(size_t limit = SIZE_MAX) : limit_(limit) {}
  WriteResult Write(std::string_view data) override {
    ++writes;
    // The inner min keeps the room left from going below zero. With a limit of 5 and 11 bytes
    // offered to an empty output, 5 are taken and an error comes back with that count.
    size_t n = std::min(data.size(), limit_ - std::min(limit_, text.size()));
    text.append(data.substr(0, n));
    if (n < data.size()) return {n, base::NewError("short write")};
    return {n, std::nullopt};
  }
  std::string text;
  int writes = 0;

 private:
  size_t limit_;
};

struct Env final : TablePrintable {
  Env(std::string i, std::string n, std::optional<base::Error> names = {},
      std::optional<base::Error> values = {})
      : id(std::move(i)), name(std::move(n)), fail_names(std::move(names)), fail_values(std::move(values)) {}
  std::string id, name;
  std::optional<base::Error> fail_names, fail_values;
  std::vector<std::string> extra;
  base::Result<std::vector<std::string>> GetTableFieldsNames() const override {
    if (fail_names) return base::Fail(*fail_names);
    return std::vector<std::string>{"ID", "NAME"};
  }
  base::Result<std::vector<std::string>> GetTableFieldsValues() const override {
    if (fail_values) return base::Fail(*fail_values);
    std::vector<std::string> out{id, name};
    if (id.empty()) out.pop_back();
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }
};
void WriteJson(base::json::Writer& w, const Env& e) {
  // The name goes before the id on purpose of order: JSON output keeps this order, while YAML
  // output sorts the keys.
  w.BeginObject();
  w.Field("name", e.name);
  w.Field("id", e.id);
  w.EndObject();
}

struct Plain {
  std::string b = "x<y>&z";
  // This is odd and above 2^53, so a double could not hold it exactly; printing every digit shows
  // it stayed an integer.
  int64_t a = 12345678901234567;
};
void WriteJson(base::json::Writer& w, const Plain& p) {
  w.BeginObject();
  w.Field("b", p.b);
  w.Field("a", p.a);
  w.EndObject();
}

std::string Print(std::string_view format, const Printable& value) {
  FakeOutput out;
  base::Status st = CreatePrinterFactory(out)(format)->Write(value);
  EXPECT_TRUE(st) << st.error().Message();
  // Absent values and empty tables write nothing at all, hence at most one rather than exactly
  // one.
  EXPECT_LE(out.writes, 1) << "one write per value";
  return out.text;
}

TEST(Printers, EveryFormatForEveryKindOfValue) {
  // The cases hold Printables that refer to these locals, so the locals must be declared first and
  // live until the loop ends. In the first table, "production" makes the ID column 10 wide and
  // "Development" makes the NAME column 11 wide, so "ID" is followed by 8 blanks.
  std::vector<Env> envs{Env("dev", "Development"), Env("production", "P")};
  std::vector<Env> none;
  std::vector<std::string> words{"a&b", "c"};
  Plain plain;
  base::json::Value doc = base::json::Value::parse(R"({"z":1,"a":{"list":[1,2.5,"yes"]},"empty":{}})");
  std::optional<Plain> absent;
  int64_t seven = 7;
  struct Case {
    std::string format;
    Printable value;
    std::string out;
  } cases[] = {
      {"table", envs, "ID        \tNAME       \ndev       \tDevelopment\nproduction\tP          \n"},
      {"table", envs[0], "ID \tNAME       \ndev\tDevelopment\n"},
      {"table", none, ""},
      {"json", none, "[]\n"},
      {"yaml", none, "[]\n"},
      {"json", envs,
       "[\n  {\n    \"name\": \"Development\",\n    \"id\": \"dev\"\n  },\n  {\n    \"name\": \"P\",\n"
       "    \"id\": \"production\"\n  }\n]\n"},
      {"yaml", envs, "- id: dev\n  name: Development\n- id: production\n  name: P\n"},
      {"table", "hello", "\"hello\"\n"},
      {"yaml", "hello", "hello\n"},
      {"text", "hello", "hello\n"},
      {"table", plain, "{\n  \"b\": \"x\\u003cy\\u003e\\u0026z\",\n  \"a\": 12345678901234567\n}\n"},
      {"TABLE", words, "[\n  \"a\\u0026b\",\n  \"c\"\n]\n"},
      {"Json", doc,
       "{\n  \"a\": {\n    \"list\": [\n      1,\n      2.5,\n      \"yes\"\n    ]\n  },\n"
       "  \"empty\": {},\n  \"z\": 1\n}\n"},
      {"yAmL", doc, "a:\n  list:\n  - 1\n  - 2.5\n  - \"yes\"\nempty: {}\nz: 1\n"},
      {"", seven, "7\n"},
      {"text", seven, "7\n"},
      {"table", absent, ""},
      {"json", absent, ""},
      {"yaml", nullptr, ""},
      {"text", Printable(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Print(c.format, c.value), c.out) << c.format << " " << c.out;
}

TEST(Printers, YamlQuotesTextThatWouldReadBackAsSomethingElse) {
  // Unquoted, these would read back as a boolean, a number, a null, a null again for the empty
  // text, and a list for "- x".
  std::map<std::string, std::string> m{{"a", "true"},       {"b", "1.5"}, {"c", "null"},      {"d", ""},
                                       {"e", "two\nlines"}, {"f", "- x"}, {"g", "plain text"}};
  EXPECT_EQ(
      Print("yaml", m),
      "a: \"true\"\nb: \"1.5\"\nc: \"null\"\nd: \"\"\ne: |-\n  two\n  lines\nf: '- x'\ng: plain text\n");
}

TEST(TableLayout, WideCharactersMultiLineCellsAndShortRows) {
  // The two wide characters take four terminal columns, as many as NAME, so that cell gets no
  // padding although its byte count is larger.
  EXPECT_EQ(LayoutTable({{"NAME", "ID"}, {"日本", "1"}, {"ab", "22"}}), "NAME\tID\n日本\t1 \nab  \t22\n");
  // The middle cell ends in a newline, so it has three lines, the last one empty, and its row
  // spans three lines with the other cells blank. The row with only "z" gets no tabs for the
  // columns it lacks.
  EXPECT_EQ(LayoutTable({{"A", "B", "C"}, {"x", "two\nlines\n", "y"}, {"z"}}),
            "A\tB    \tC\nx\ttwo  \ty\n \tlines\t \n \t     \t \nz\n");
  // A row longer than the titles widens the table.
  EXPECT_EQ(LayoutTable({{"A"}, {"a", "extra"}}), "A\na\textra\n");
}

TEST(TablePrinter, RowFailuresPrintNothing) {
  base::Error cause = base::NewError("no names");
  Env bad_names{"a", "b", cause};
  Env bad_values{"a", "b", std::nullopt, base::NewError("no values")};
  Env good{"a", "b"};
  struct Case {
    std::vector<const Env*> rows;
    std::string message;
  } cases[] = {
      {{&bad_names, &good}, "failed to print an object: failed to get table names: no names"},
      {{&good, &bad_values}, "failed to print an object: failed to get object table values: no values"},
      {{&good, nullptr},
       "failed to print an object: failed to get object table values: list element 1 is absent"},
  };
  // In the second case the first row is good and has been measured by the time the second fails,
  // yet nothing may reach the output. The index in the last message counts from zero.
  for (const Case& c : cases) {
    FakeOutput out;
    base::Status st = CreatePrinterFactory(out)("table")->Write(c.rows);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Message(), c.message);
    EXPECT_NE(base::As<PrintingError>(st.error()), nullptr);
    EXPECT_EQ(out.text, "");
  }
  // The titles come from the first row only.
  Env other{"x", "y", base::NewError("unused")};
  // The second row would fail if asked for its titles, so success shows that they are not read.
  EXPECT_EQ(Print("table", std::vector<const Env*>{&good, &other}), "ID\tNAME\na \tb   \nx \ty   \n");
  FakeOutput unused;
  base::Status st = CreatePrinterFactory(unused)("table")->Write(bad_names);
  ASSERT_FALSE(st);
  // The original error must still be found beneath both the table message and the PrintingError.
  EXPECT_TRUE(base::Is(st.error(), cause));
}

TEST(Printers, StreamThatTakesHalfTheBytes) {
  std::string text = "abcdefgh";  // "\"abcdefgh\"\n" is 11 bytes
  // Five of the 11 bytes go through, so the error must say that content might be missing.
  FakeOutput half(5);
  base::Status st = NewJsonPrinter(half)->Write(text);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(),
            "failed to print the full object, some content might be missing: short write");
  ASSERT_NE(base::As<NotFullyPrintedError>(st.error()), nullptr);
  base::Error short_write = base::NewError("short write");
  EXPECT_FALSE(base::Is(st.error(), NewPrintingError(short_write)));
  EXPECT_EQ(base::As<PrintingError>(st.error()), nullptr);
  // The cause shows in the message only; callers cannot reach it by unwrapping.
  EXPECT_EQ(st.error().Unwrap(), nullptr);

  // Nothing taken at all is a plain printing error.
  FakeOutput closed(0);
  st = NewYamlPrinter(closed)->Write(text);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "failed to print an object: short write");
  ASSERT_NE(base::As<PrintingError>(st.error()), nullptr);

  // The table is 16 bytes and 3 are taken, but a table reports a PrintingError even then.
  FakeOutput table_half(3);
  Env e{"a", "b"};
  st = NewTablePrinter(table_half, NewJsonPrinter(table_half))->Write(e);
  ASSERT_FALSE(st);
  EXPECT_NE(base::As<PrintingError>(st.error()), nullptr);

  // Two of 9 bytes are taken, and the text printer's error belongs to neither kind.
  FakeOutput text_half(2);
  st = NewTextPrinter(text_half)->Write(text);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "failed to text print: short write");
  EXPECT_FALSE(base::As<PrintingError>(st.error()) || base::As<NotFullyPrintedError>(st.error()));
}

TEST(PrintingErrors, MatchByKindAndCause) {
  base::Error a = base::NewError("a");
  EXPECT_TRUE(base::Is(NewPrintingError(a), NewPrintingError(a)));
  EXPECT_TRUE(base::Is(NewPrintingError(a), a));
  // Equal messages are not enough: the causes here are two separate errors, so they do not match.
  EXPECT_FALSE(base::Is(NewPrintingError(a), NewPrintingError(base::NewError("a"))));
  EXPECT_TRUE(base::Is(NewNotFullyPrintedError(a), NewNotFullyPrintedError(a)));
  // A PrintingError matches its bare cause because it unwraps; this kind does not.
  EXPECT_FALSE(base::Is(NewNotFullyPrintedError(a), a));
  EXPECT_FALSE(base::Is(NewNotFullyPrintedError(a), NewPrintingError(a)));
}

TEST(Printers, EncodingFailureIsAPrintingError) {
  // JSON has no number for NaN, so encoding fails before the output is touched.
  base::json::Value nan = std::nan("");
  FakeOutput out;
  base::Status st = NewJsonPrinter(out)->Write(nan);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Message(), "failed to print an object: json: unsupported value: NaN");
  EXPECT_EQ(out.text, "");
}

}  // namespace
}  // namespace tvx::printer
