// Printers: every result goes out through the printer of a format name, as
// a table (the default), JSON, YAML or plain text.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/format/format.hpp"
#include "base/json/writer.hpp"
#include "internal/printer/output.hpp"

namespace tvx::printer {

// A value that can describe itself as one row of a table.
class TablePrintable {
 public:
  virtual ~TablePrintable() = default;
  virtual base::Result<std::vector<std::string>> GetTableFieldsNames() const = 0;
  virtual base::Result<std::vector<std::string>> GetTableFieldsValues() const = 0;
  // The same cells as views into the row itself, for a row that holds them
  // ready: true when `cells` now holds them. Rows without such a form leave
  // it to GetTableFieldsValues.
  virtual bool TableFieldsValuesInPlace(std::vector<std::string_view>& cells) const {
    (void)cells;
    return false;
  }
};

// "failed to print an object: %v"; unwraps to its cause.
struct PrintingError {
  base::Error cause;
  static constexpr std::string_view kTypeName = "*printer.PrintingError";
  const base::Error* Unwrap() const { return &cause; }
  // Matches a PrintingError whose cause this one's cause matches.
  bool Is(const base::Error& target) const;
};
base::Error NewPrintingError(const base::Error& cause);

// "failed to print the full object, some content might be missing: %v";
// the output stopped part way. It does not unwrap.
struct NotFullyPrintedError {
  base::Error cause;
  static constexpr std::string_view kTypeName = "*printer.NotFullyPrintedError";
  bool Is(const base::Error& target) const;
};
base::Error NewNotFullyPrintedError(const base::Error& cause);

namespace internal {

template <class T>
struct Pointee {
  using type = void;
};
template <class T>
struct Pointee<T*> {
  using type = T;
};
template <class T>
struct Pointee<std::shared_ptr<T>> {
  using type = T;
};
template <class T, class D>
struct Pointee<std::unique_ptr<T, D>> {
  using type = T;
};
template <class T>
inline constexpr bool kIsPointer = !std::is_void_v<typename Pointee<std::remove_cvref_t<T>>::type>;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
concept Row = std::derived_from<std::remove_cvref_t<T>, TablePrintable>;

// An element of a list of rows: a row, or a pointer to one.
template <class E>
concept RowElement = Row<E> ||(kIsPointer<E>&& Row<typename Pointee<std::remove_cvref_t<E>>::type>);

template <class E>
const TablePrintable* RowOf(const E& e) {
  if constexpr (kIsPointer<E>) {
    return e ? static_cast<const TablePrintable*>(&*e) : nullptr;
  } else {
    return &e;
  }
}

template <class E>
void WriteElement(base::json::Writer& w, const E& e) {
  if constexpr (kIsPointer<E>) {
    if (e) {
      WriteJson(w, *e);
    } else {
      w.Null();
    }
  } else {
    WriteJson(w, e);
  }
}

}  // namespace internal

// Any value handed to a printer: absent, a row, a list of rows, or any value
// with a JSON form. It refers to the value it was made from, which must
// outlive it.
class Printable {
 public:
  // Absent: printers print nothing.
  Printable() = default;
  Printable(std::nullptr_t) {}                                        // NOLINT
  Printable(const char* text) : Printable(std::string(text)) {}       // NOLINT
  Printable(std::string_view text) : Printable(std::string(text)) {}  // NOLINT
  Printable(std::string text) {                                       // NOLINT
    auto shared = std::make_shared<const std::string>(std::move(text));
    json_ = [shared](base::json::Writer& w) { w.String(*shared); };
    text_ = [shared] { return *shared; };
  }

  template <class T>
  requires(!std::convertible_to<const T&, std::string_view> && !std::same_as<T, Printable>)
      Printable(const T& value) {  // NOLINT
    using U = std::remove_cvref_t<T>;
    if constexpr (internal::IsOptional<U>::value) {
      if (value) *this = Printable(*value);
    } else if constexpr (internal::kIsPointer<U>) {
      if (value) *this = Printable(*value);
    } else if constexpr (internal::IsVector<U>::value) {
      using E = typename U::value_type;
      json_ = [&value](base::json::Writer& w) {
        w.BeginArray();
        for (const auto& e : value) internal::WriteElement(w, e);
        w.EndArray();
      };
      if constexpr (internal::RowElement<E>) {
        is_list_ = true;
        for (const auto& e : value) rows_.push_back(internal::RowOf(e));
      }
      SetText(value);
    } else {
      json_ = [&value](base::json::Writer& w) { WriteJson(w, value); };
      if constexpr (internal::Row<U>) row_ = &value;
      SetText(value);
    }
  }

  bool absent() const { return !json_; }
  // The value's JSON form into `w`.
  void WriteJsonTo(base::json::Writer& w) const { json_(w); }
  // The value as the %+v verb prints it; its compact JSON when it has no
  // text form of its own.
  std::string Text() const;
  // The value as one row, when it is one.
  const TablePrintable* row() const { return row_; }
  // The list's rows (an absent element is null), when it is a list of rows.
  const std::vector<const TablePrintable*>* rows() const { return is_list_ ? &rows_ : nullptr; }

 private:
  template <class T>
  void SetText(const T& value) {
    if constexpr (std::constructible_from<base::Arg, const T&>) {
      text_ = [&value] { return base::Sprintf("%+v", value); };
    }
  }

  std::function<void(base::json::Writer&)> json_;
  std::function<std::string()> text_;
  const TablePrintable* row_ = nullptr;
  bool is_list_ = false;
  std::vector<const TablePrintable*> rows_;
};

class Printer {
 public:
  virtual ~Printer() = default;
  virtual base::Status Write(const Printable& value) = 0;
  // True when a row, or a list of rows, is printed from the titles of its
  // first row and the cells of each alone: a caller may then keep those in
  // place of the values.
  virtual bool PrintsRowsOnly() const { return false; }
};

// Gives the printer of a format name.
using PrinterFactory = std::function<std::shared_ptr<Printer>(std::string_view format)>;

std::shared_ptr<Printer> NewJsonPrinter(Output& out);
std::shared_ptr<Printer> NewYamlPrinter(Output& out);
std::shared_ptr<Printer> NewTextPrinter(Output& out);
// Prints rows as a table and anything else through `fallback`.
std::shared_ptr<Printer> NewTablePrinter(Output& out, std::shared_ptr<Printer> fallback);

// "json", "yaml" and "text" (compared in lower case) give their printers;
// any other name a table printer that falls back to JSON.
PrinterFactory CreatePrinterFactory(Output& out);

// The table layout: columns as wide as their widest cell (in terminal
// columns), cells padded with blanks and joined by tabs, multi-line cells
// spanning several lines.
std::string LayoutTable(const std::vector<std::vector<std::string>>& lines);

// LayoutTable one line at a time, for lines that are not all held at once:
// every line is measured first, then each is appended in turn.
class TableLayout {
 public:
  void Measure(const std::vector<std::string>& line);
  void Append(const std::vector<std::string>& line, std::string& out);
  void Measure(std::span<const std::string_view> line);
  void Append(std::span<const std::string_view> line, std::string& out);

 private:
  std::vector<size_t> widths_;
  std::vector<std::string_view> rest_;   // what is left of each cell of the line being appended
  std::vector<std::string_view> views_;  // a line of texts, seen as views
};

}  // namespace tvx::printer
