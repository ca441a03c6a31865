/*
 * Builds immutable error nodes, searches the trees they form and connects errors to the formatter.
 * Constructors place the message, causes, kind and type name in one shared node. Errorfv lets
 * Sprintfv write the text and report which arguments were wrapped, then collects those errors as
 * causes, while FormatArg supplies the text and type name used when an error is itself printed.
 */
#include "base/errors/errors.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <any>
#include <cstdlib>

namespace base {

namespace {

constexpr std::string_view kErrorString = "*errors.errorString";
constexpr std::string_view kWrapError = "*fmt.wrapError";
constexpr std::string_view kWrapErrors = "*fmt.wrapErrors";
constexpr std::string_view kJoinError = "*errors.joinError";

std::string WrappingTypeName(size_t causes) {
  return std::string(causes == 0 ? kErrorString : causes == 1 ? kWrapError : kWrapErrors);
}

}  // namespace

namespace errors_detail {

// __cxa_demangle allocates the result, so it is freed here after copying. On failure the raw name
// is used, and freeing null does nothing.
std::string Demangle(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

}  // namespace errors_detail

Error::Error(std::string message)
    : node_(std::make_shared<const Node>(Node{std::move(message), {}, nullptr, std::string(kErrorString)})) {}

Error::Error(std::string message, std::vector<Error> causes,
             std::shared_ptr<const errors_detail::KindHolder> kind, std::string type_name)
    : node_(std::make_shared<const Node>(
          Node{std::move(message), std::move(causes), std::move(kind), std::move(type_name)})) {}

Error Error::Wrapping(std::string message, std::vector<Error> causes) {
  // The causes are counted before the next line moves them away.
  std::string type = WrappingTypeName(causes.size());
  return Wrapping(std::move(message), std::move(causes), std::move(type));
}

Error Error::Wrapping(std::string message, std::vector<Error> causes, std::string type_name) {
  return Error(std::move(message), std::move(causes), nullptr, std::move(type_name));
}

bool Is(const Error& err, const Error& target) {
  // The kind of `err` is asked, not that of `target`, so the matching rule need not be symmetric.
  if (err.SameAs(target) || err.KindMatches(target)) return true;
  for (const Error& c : err.Causes()) {
    if (Is(c, target)) return true;
  }
  return false;
}

std::optional<Error> Join(std::vector<Error> errs) {
  if (errs.empty()) return std::nullopt;
  std::string message;
  for (size_t i = 0; i < errs.size(); ++i) {
    if (i) message += '\n';
    message += errs[i].Message();
  }
  return Error::Wrapping(std::move(message), std::move(errs), std::string(kJoinError));
}

Arg FormatArg(const Error& e) {
  CustomFormat c;
  // Both lambdas hold a copy of the error, which keeps its node alive for as long as they exist.
  c.text = [e] { return e.Message(); };
  c.go_syntax = [e] {
    // The source-literal form of the value behind the error.
    std::string_view type = e.TypeName();
    bool ref = !type.empty() && type[0] == '*';
    if (ref) type.remove_prefix(1);
    // The star is already gone from `type`, so the constant is compared without its own.
    // "*fmt.wrapError" with text "boom" becomes &fmt.wrapError{msg:"boom"}.
    std::string field = type == kErrorString.substr(1) ? "s:" : "msg:";
    return (ref ? "&" : "") + std::string(type) + "{" + field + Quote(e.Message()) + "}";
  };
  c.type_name = e.TypeName();
  c.is_error = true;
  c.value = e;
  return Arg::Custom(std::move(c));
}

Error Errorfv(std::string_view format, const std::vector<Arg>& args) {
  std::vector<size_t> wrapped;
  std::string message = Sprintfv(format, args, &wrapped);
  // The type counts %w directives: one whose argument is not an error still
  // makes a wrapping error, with nothing to unwrap.
  std::string type(wrapped.empty() ? kErrorString : wrapped.size() == 1 ? kWrapError : kWrapErrors);
  // Sorting puts causes in argument order and lets unique drop repeats. `%[1]w %[1]w` gives
  // indices 0, 0: the type, chosen above from two directives, is the plural one, yet one cause
  // remains.
  std::sort(wrapped.begin(), wrapped.end());
  wrapped.erase(std::unique(wrapped.begin(), wrapped.end()), wrapped.end());
  std::vector<Error> causes;
  for (size_t index : wrapped) {
    const Arg& a = args[index];
    if (a.kind() != Arg::Kind::kCustom || !a.custom().is_error) continue;
    if (const Error* e = std::any_cast<Error>(&a.custom().value)) causes.push_back(*e);
  }
  // The type is passed explicitly, because the shorter Wrapping would name it by the causes left
  // after filtering.
  return Error::Wrapping(std::move(message), std::move(causes), std::move(type));
}

}  // namespace base
