// Error values: a message, the errors it wraps, and an optional kind payload.
//
// Errors are cheap to copy (one shared pointer). Identity matters: `Is`
// compares nodes, so a sentinel declared once and returned (or wrapped) many
// times is recognised wherever it travels.
#pragma once

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/format/format.hpp"

namespace base {

class Error;

namespace errors_detail {

struct KindHolder {
  virtual ~KindHolder() = default;
  virtual const std::type_info& Type() const = 0;
  virtual const void* Get() const = 0;
  // The kind's own matching rule, for kinds that define `bool Is(const Error&) const`.
  virtual bool Matches(const Error& target) const = 0;
};

template <class K>
struct KindHolderOf final : KindHolder {
  explicit KindHolderOf(K k) : kind(std::move(k)) {}
  const std::type_info& Type() const override { return typeid(K); }
  const void* Get() const override { return &kind; }
  bool Matches(const Error& target) const override {
    if constexpr (requires(const K& k, const Error& e) {
                    { k.Is(e) } -> std::convertible_to<bool>;
                  }) {
      return kind.Is(target);
    } else {
      (void)target;
      return false;
    }
  }
  K kind;
};

}  // namespace errors_detail

class Error {
 public:
  // A plain error with `message` and no cause.
  explicit Error(std::string message);

  // An error of kind `K`: `kind` travels with the error and `As<K>` finds it.
  template <class K>
  static Error OfKind(K kind, std::string message, std::vector<Error> causes = {}) {
    return Error(std::move(message), std::move(causes),
                 std::make_shared<errors_detail::KindHolderOf<K>>(std::move(kind)));
  }

  // An error whose text is `message` and that wraps `causes`.
  static Error Wrapping(std::string message, std::vector<Error> causes);

  // The full text of the error, causes included where its maker put them.
  const std::string& Message() const { return node_->message; }

  // The errors this one wraps directly (none, one, or several for joined errors).
  std::span<const Error> Causes() const { return node_->causes; }

  // The first wrapped error, or null.
  const Error* Unwrap() const { return node_->causes.empty() ? nullptr : &node_->causes.front(); }

  // The payload of this node when it is of kind `K` (the chain is not walked).
  template <class K>
  const K* Kind() const {
    if (!node_->kind || node_->kind->Type() != typeid(K)) return nullptr;
    return static_cast<const K*>(node_->kind->Get());
  }

  bool HasKind() const { return node_->kind != nullptr; }

  // True when both refer to the same error value (not merely the same text).
  bool SameAs(const Error& other) const { return node_ == other.node_; }

  // True when this node's kind says it matches `target`.
  bool KindMatches(const Error& target) const { return node_->kind && node_->kind->Matches(target); }

 private:
  struct Node {
    std::string message;
    std::vector<Error> causes;
    std::shared_ptr<const errors_detail::KindHolder> kind;
  };
  Error(std::string message, std::vector<Error> causes,
        std::shared_ptr<const errors_detail::KindHolder> kind);

  std::shared_ptr<const Node> node_;
};

template <class T>
using Result = std::expected<T, Error>;

// The result of an operation that returns nothing but may fail.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }

// Success value for Status-returning functions.
inline Status Ok() { return {}; }

// A plain error (errors.New in spirit).
inline Error NewError(std::string message) { return Error(std::move(message)); }

// Walks the chain depth-first: true when `err` or anything it wraps is `target`
// (by identity) or has a kind that matches `target`.
bool Is(const Error& err, const Error& target);

// The outermost payload of kind `K` in the chain of `err`, or null.
template <class K>
const K* As(const Error& err) {
  if (const K* k = err.Kind<K>()) return k;
  for (const Error& c : err.Causes()) {
    if (const K* k = As<K>(c)) return k;
  }
  return nullptr;
}

// The error that `As<K>` found the payload in, or null.
template <class K>
const Error* AsError(const Error& err) {
  if (err.Kind<K>()) return &err;
  for (const Error& c : err.Causes()) {
    if (const Error* e = AsError<K>(c)) return e;
  }
  return nullptr;
}

// Joins errors into one whose text is their texts on separate lines and that
// wraps them all. Returns nullopt for an empty list.
std::optional<Error> Join(std::vector<Error> errs);

// Formatting hook: errors print their message for %v and %s, and are accepted by %w.
Arg FormatArg(const Error& e);

// Used by Errorf to pick out error arguments.
inline const Error* ErrorPointer(const Error& e) { return &e; }
template <class T>
const Error* ErrorPointer(const T&) {
  return nullptr;
}

// Formats like Sprintf; every %w argument (an Error) becomes a wrapped cause.
template <class... Args>
Error Errorf(std::string_view format, const Args&... args) {
  std::vector<Arg> list{Arg(args)...};
  std::string message = Sprintfv(format, list);
  std::vector<Error> causes;
  if (format.find("%w") != std::string_view::npos) {
    std::vector<const Error*> errs;
    (errs.push_back(ErrorPointer(args)), ...);
    for (size_t idx : VerbArgIndexes(format, 'w')) {
      if (idx < errs.size() && errs[idx]) causes.push_back(*errs[idx]);
    }
  }
  return Error::Wrapping(std::move(message), std::move(causes));
}

}  // namespace base

// Evaluates `expr` (a Result or Status); on failure returns its error from the
// enclosing function.
#define TVX_CONCAT_INNER(a, b) a##b
#define TVX_CONCAT(a, b) TVX_CONCAT_INNER(a, b)

#define TRY(expr)                                                      \
  do {                                                                 \
    auto&& tvx_try_result_ = (expr);                                   \
    if (!tvx_try_result_.has_value()) {                                \
      return ::std::unexpected(std::move(tvx_try_result_).error());    \
    }                                                                  \
  } while (false)

// ASSIGN_OR_RETURN(lhs, expr): evaluates `expr`; on failure returns its error,
// else moves the value into `lhs` (which may be a declaration).
#define ASSIGN_OR_RETURN(lhs, expr) \
  ASSIGN_OR_RETURN_IMPL(TVX_CONCAT(tvx_aor_, __LINE__), lhs, expr)
#define ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)               \
  auto tmp = (expr);                                        \
  if (!tmp.has_value()) {                                   \
    return ::std::unexpected(std::move(tmp).error());       \
  }                                                         \
  lhs = std::move(tmp).value()
