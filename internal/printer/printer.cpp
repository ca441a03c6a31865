/*
 * Turns a value into table, JSON, YAML or plain text and hands the result to an output. Each
 * printer builds its whole text before it writes, so a value that cannot be encoded, or a row that
 * fails, leaves the output untouched. JSON and YAML share one encoder, and the table printer
 * passes whatever is not a row or a list of rows to its fallback. The absent check comes first in
 * each Write because an absent value has no JSON function to call.
 */
#include "internal/printer/printer.hpp"

#include <nlohmann/json.hpp>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "base/yaml/emit.hpp"

namespace tvx::printer {
namespace {

base::Result<std::string> EncodeJson(const Printable& value, const base::json::WriteOptions& opts) {
  std::string out;
  base::json::Writer w(out, opts);
  value.WriteJsonTo(w);
  // WriteJsonTo returns nothing, so a value that JSON cannot hold, such as NaN, is reported only
  // here; the partial text is then dropped.
  TRY(w.Finish());
  return out;
}

// Writes `text` in one write; a stream that took part of it gives a
// NotFullyPrintedError.
base::Status WriteAll(Output& out, std::string_view text) {
  WriteResult r = out.Write(text);
  if (!r.error) return base::Ok();
  // With 5 of 11 bytes taken the caller gets a NotFullyPrintedError; with 0 of 11, a
  // PrintingError.
  if (r.written > 0) return base::Fail(NewNotFullyPrintedError(*r.error));
  return base::Fail(NewPrintingError(*r.error));
}

class JsonPrinter final : public Printer {
 public:
  explicit JsonPrinter(Output& out) : out_(out) {}
  base::Status Write(const Printable& value) override {
    if (value.absent()) return base::Ok();
    base::Result<std::string> text = EncodeJson(value, base::json::kPrinterLayout);
    if (!text) return base::Fail(NewPrintingError(text.error()));
    return WriteAll(out_, *text);
  }

 private:
  Output& out_;
};

class YamlPrinter final : public Printer {
 public:
  explicit YamlPrinter(Output& out) : out_(out) {}
  base::Status Write(const Printable& value) override {
    if (value.absent()) return base::Ok();
    // By way of the JSON form, so that the same keys and encodings apply.
    base::Result<std::string> json = EncodeJson(value, {});
    if (!json) return base::Fail(NewPrintingError(json.error()));
    base::Result<base::json::Value> doc = base::json::Parse(*json);
    if (!doc) return base::Fail(NewPrintingError(doc.error()));
    // YAML keys come out sorted, whatever order the value wrote them in: name then id is printed
    // as id, name.
    base::Result<std::string> text = base::yaml::Emit(*doc);
    if (!text) return base::Fail(NewPrintingError(text.error()));
    return WriteAll(out_, *text);
  }

 private:
  Output& out_;
};

class TextPrinter final : public Printer {
 public:
  explicit TextPrinter(Output& out) : out_(out) {}
  base::Status Write(const Printable& value) override {
    if (value.absent()) return base::Ok();
    WriteResult r = out_.Write(value.Text() + "\n");
    // This is neither of the two printing error kinds, even when part of the text went out.
    if (r.error) return base::Fail(base::Errorf("failed to text print: %w", *r.error));
    return base::Ok();
  }

 private:
  Output& out_;
};

class TablePrinter final : public Printer {
 public:
  TablePrinter(Output& out, std::shared_ptr<Printer> fallback) : out_(out), fallback_(std::move(fallback)) {}

  base::Status Write(const Printable& value) override {
    if (value.absent()) return base::Ok();
    // A single row is printed as a list of one, so it gets a title line too.
    if (const TablePrintable* row = value.row()) return PrintRows({row});
    if (const auto* rows = value.rows()) {
      // An empty list prints no titles, and PrintRows needs at least one row because it reads the
      // first.
      if (rows->empty()) return base::Ok();
      return PrintRows(*rows);
    }
    return fallback_->Write(value);
  }
  bool PrintsRowsOnly() const override { return true; }

 private:
  base::Status PrintRows(const std::vector<const TablePrintable*>& rows) {
    // Absent elements are found before anything else, since the loops below dereference each row.
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i]) {
        return base::Fail(NewPrintingError(base::Errorf("failed to get object table values: %w",
                                                        base::Errorf("list element %d is absent", i))));
      }
    }
    // The cells are asked for twice, to measure and then to lay them out,
    // so that no copy of a long table is held.
    auto values_of = [](const TablePrintable& row) -> base::Result<std::vector<std::string>> {
      base::Result<std::vector<std::string>> values = row.GetTableFieldsValues();
      if (!values) {
        return base::Fail(
            NewPrintingError(base::Errorf("failed to get object table values: %w", values.error())));
      }
      return values;
    };
    TableLayout layout;
    // The titles come from the first row alone; the other rows are never asked for theirs.
    base::Result<std::vector<std::string>> names = rows.front()->GetTableFieldsNames();
    if (!names)
      return base::Fail(NewPrintingError(base::Errorf("failed to get table names: %w", names.error())));
    layout.Measure(*names);
    // Cells that a row holds ready are read in place.
    std::vector<std::string_view> cells;
    // A row must give the same cells in both passes. Append pads by the measured width less the
    // cell's own width, an unsigned difference that would wrap round for a cell wider than the one
    // measured.
    for (const TablePrintable* row : rows) {
      if (row->TableFieldsValuesInPlace(cells)) {
        layout.Measure(cells);
        continue;
      }
      ASSIGN_OR_RETURN(std::vector<std::string> values, values_of(*row));
      layout.Measure(values);
    }
    std::string text;
    layout.Append(*names, text);
    for (const TablePrintable* row : rows) {
      if (row->TableFieldsValuesInPlace(cells)) {
        layout.Append(cells, text);
        continue;
      }
      ASSIGN_OR_RETURN(std::vector<std::string> values, values_of(*row));
      layout.Append(values, text);
    }
    // A write that stops part way gives a PrintingError here, unlike in WriteAll.
    WriteResult r = out_.Write(text);
    if (r.error) return base::Fail(NewPrintingError(*r.error));
    return base::Ok();
  }

  Output& out_;
  std::shared_ptr<Printer> fallback_;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool PrintingError::Is(const base::Error& target) const {
  const PrintingError* other = target.Kind<PrintingError>();
  return other && base::Is(cause, other->cause);
}

base::Error NewPrintingError(const base::Error& cause) {
  return base::Error::OfKind(PrintingError{cause}, base::Sprintf("failed to print an object: %v", cause));
}

bool NotFullyPrintedError::Is(const base::Error& target) const {
  const NotFullyPrintedError* other = target.Kind<NotFullyPrintedError>();
  return other && base::Is(cause, other->cause);
}

base::Error NewNotFullyPrintedError(const base::Error& cause) {
  return base::Error::OfKind(
      NotFullyPrintedError{cause},
      base::Sprintf("failed to print the full object, some content might be missing: %v", cause));
}

std::string Printable::Text() const {
  if (text_) return text_();
  base::Result<std::string> json = EncodeJson(*this, {});
  // There is no way to return a failure from here, so an encoding error becomes the text itself.
  return json ? *json : base::Sprintf("%v", json.error());
}

std::shared_ptr<Printer> NewJsonPrinter(Output& out) { return std::make_shared<JsonPrinter>(out); }
std::shared_ptr<Printer> NewYamlPrinter(Output& out) { return std::make_shared<YamlPrinter>(out); }
std::shared_ptr<Printer> NewTextPrinter(Output& out) { return std::make_shared<TextPrinter>(out); }
std::shared_ptr<Printer> NewTablePrinter(Output& out, std::shared_ptr<Printer> fallback) {
  return std::make_shared<TablePrinter>(out, std::move(fallback));
}

PrinterFactory CreatePrinterFactory(Output& out) {
  // The output is held by reference, so it must outlive both the factory and the printers it
  // gives.
  return [&out](std::string_view format) -> std::shared_ptr<Printer> {
    std::string name = Lower(format);
    if (name == "json") return NewJsonPrinter(out);
    if (name == "text") return NewTextPrinter(out);
    if (name == "yaml") return NewYamlPrinter(out);
    // An empty or unknown name ends here as well as "table". The fallback writes to the same
    // output, so a plain number still appears, as JSON.
    return NewTablePrinter(out, NewJsonPrinter(out));
  };
}

}  // namespace tvx::printer
