#include "base/errors/errors.hpp"

namespace base {

Error::Error(std::string message)
    : node_(std::make_shared<const Node>(Node{std::move(message), {}, nullptr})) {}

Error::Error(std::string message, std::vector<Error> causes,
             std::shared_ptr<const errors_detail::KindHolder> kind)
    : node_(std::make_shared<const Node>(Node{std::move(message), std::move(causes), std::move(kind)})) {}

Error Error::Wrapping(std::string message, std::vector<Error> causes) {
  return Error(std::move(message), std::move(causes), nullptr);
}

bool Is(const Error& err, const Error& target) {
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
  return Error::Wrapping(std::move(message), std::move(errs));
}

Arg FormatArg(const Error& e) {
  CustomFormat c;
  std::string text = e.Message();
  c.text = [text] { return text; };
  c.type_name = "*errors.errorString";
  c.is_error = true;
  return Arg::Custom(std::move(c));
}

}  // namespace base
