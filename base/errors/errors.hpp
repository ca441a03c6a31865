// Error values: a message, the errors it wraps, and an optional kind payload.
//
// Errors are cheap to copy (one shared pointer) and never empty: moving one
// copies it. Identity matters: `Is` compares nodes, so a sentinel made once
// and returned (or wrapped) many times is recognised wherever it travels.
// Make sentinels function-local statics, so that they exist before any
// other static needs them:
//
//   const Error& ErrObjectNotFound() {
//     static const Error e = NewError("object not found");
//     return e;
//   }
//
// A kind is any copyable type that travels with an error (`Error::OfKind`)
// and that `As<K>` finds again. A kind may declare any of:
//
//   static constexpr std::string_view kTypeName = "*clierr.CliError";  // %T
//   bool Is(const Error& target) const;  // its own matching rule for Is
//   const Error* Unwrap() const;         // a cause held in the payload; also
//                                        // std::optional<Error>, or a
//                                        // std::vector<Error> for several
//   std::string Message() const;         // the text, for OfKind(kind)
//
// %v, %s and %+v print an error's message, which holds its context chain
// ("failed to get an environment: object not found"); %T prints
// "*errors.errorString" for plain errors, "*fmt.wrapError" or
// "*fmt.wrapErrors" for Errorf results that wrap one or several errors,
// "*errors.joinError" for Join, and a kind's kTypeName.
#pragma once

#include <concepts>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The readable C++ name of a type, for kinds without kTypeName.
std::string Demangle(const std::type_info& type);

template <class K>
std::string KindTypeName() {
  if constexpr (requires { std::string_view(K::kTypeName); }) {
    return std::string(std::string_view(K::kTypeName));
  } else {
    // Demangling costs more than many an error: once per kind is enough.
    static const std::string name = Demangle(typeid(K));
    return name;
  }
}

template <class K>
void AppendKindCauses(const K& kind, std::vector<Error>& causes);

}  // namespace errors_detail

class Error {
 public:
  // A plain error with `message` and no cause.
  explicit Error(std::string message);

  Error(const Error&) = default;
  Error& operator=(const Error&) = default;
  // A moved-from error stays the same error, so that no path can meet an empty one.
  Error(Error&& other) noexcept : node_(other.node_) {}
  Error& operator=(Error&& other) noexcept {
    node_ = other.node_;
    return *this;
  }

  // An error of kind `K`: `kind` travels with the error and `As<K>` finds it.
  // A cause that the payload holds (see the top of this file) is wrapped too.
  template <class K>
  static Error OfKind(K kind, std::string message, std::vector<Error> causes = {}) {
    errors_detail::AppendKindCauses(kind, causes);
    std::string type = errors_detail::KindTypeName<K>();
    return Error(std::move(message), std::move(causes),
                 std::make_shared<errors_detail::KindHolderOf<K>>(std::move(kind)), std::move(type));
  }

  // An error of kind `K` whose text is the kind's own `Message()`.
  template <class K>
  requires requires(const K& k) {
    { k.Message() } -> std::convertible_to<std::string>;
  }
  static Error OfKind(K kind) {
    std::string message = kind.Message();
    return OfKind(std::move(kind), std::move(message));
  }

  // An error whose text is `message` and that wraps `causes`; %T names it
  // by the number of causes, as Errorf does.
  static Error Wrapping(std::string message, std::vector<Error> causes);

  // As above, with the name that %T prints.
  static Error Wrapping(std::string message, std::vector<Error> causes, std::string type_name);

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

  // The name that %T prints.
  const std::string& TypeName() const { return node_->type_name; }

  // True when both refer to the same error value (not merely the same text).
  bool SameAs(const Error& other) const { return node_ == other.node_; }

  // True when this node's kind says it matches `target`.
  bool KindMatches(const Error& target) const { return node_->kind && node_->kind->Matches(target); }

 private:
  struct Node {
    std::string message;
    std::vector<Error> causes;
    std::shared_ptr<const errors_detail::KindHolder> kind;
    std::string type_name;
  };
  Error(std::string message, std::vector<Error> causes, std::shared_ptr<const errors_detail::KindHolder> kind,
        std::string type_name);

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

// Walks the whole tree depth-first, every branch of joined and multiply
// wrapped errors included: true when `err` or anything it wraps is `target`
// (by identity) or has a kind whose `Is` says it matches `target`.
bool Is(const Error& err, const Error& target);

// The outermost payload of kind `K` in the tree of `err` (depth-first, in
// cause order), or null.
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

// Formatting hook: errors print their message for %v, %s and %+v, their
// type name for %T, and are accepted by %w.
Arg FormatArg(const Error& e);

// Used by Errorf to pick out error arguments.
inline const Error* ErrorPointer(const Error& e) { return &e; }
template <class T>
const Error* ErrorPointer(const T&) {
  return nullptr;
}

// Formats like Sprintfv; the error of every %w directive becomes a wrapped
// cause (several %w wrap them all, in argument order, each once).
Error Errorfv(std::string_view format, const std::vector<Arg>& args);

// Errorf("failed to get an environment: %w", err).
template <class... Args>
Error Errorf(std::string_view format, const Args&... args) {
  return Errorfv(format, std::vector<Arg>{Arg(args)...});
}

namespace errors_detail {

inline void AppendCause(std::vector<Error>& causes, const Error& e) {
  for (const Error& c : causes) {
    if (c.SameAs(e)) return;
  }
  causes.push_back(e);
}

template <class K>
void AppendKindCauses(const K& kind, std::vector<Error>& causes) {
  if constexpr (requires { kind.Unwrap(); }) {
    using R = std::remove_cvref_t<decltype(kind.Unwrap())>;
    const auto& r = kind.Unwrap();
    if constexpr (std::is_same_v<R, const Error*> || std::is_same_v<R, Error*>) {
      if (r) AppendCause(causes, *r);
    } else if constexpr (std::is_same_v<R, std::optional<Error>>) {
      if (r) AppendCause(causes, *r);
    } else if constexpr (std::is_same_v<R, Error>) {
      AppendCause(causes, r);
    } else {
      for (const Error& e : r) AppendCause(causes, e);
    }
  }
}

}  // namespace errors_detail

}  // namespace base

// TRY(expr): evaluates `expr` (a Result or Status); on failure returns its
// error from the enclosing function.
#define TVX_CONCAT_INNER(a, b) a##b
#define TVX_CONCAT(a, b) TVX_CONCAT_INNER(a, b)

#define TRY(expr)                                                   \
  do {                                                              \
    auto&& tvx_try_result_ = (expr);                                \
    if (!tvx_try_result_.has_value()) {                             \
      return ::std::unexpected(std::move(tvx_try_result_).error()); \
    }                                                               \
  } while (false)

// ASSIGN_OR_RETURN(lhs, expr): evaluates `expr`; on failure returns its error,
// else moves the value into `lhs` (which may be a declaration).
#define ASSIGN_OR_RETURN(lhs, expr) ASSIGN_OR_RETURN_IMPL(TVX_CONCAT(tvx_aor_, __COUNTER__), lhs, expr)
#define ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)         \
  auto tmp = (expr);                                  \
  if (!tmp.has_value()) {                             \
    return ::std::unexpected(std::move(tmp).error()); \
  }                                                   \
  lhs = std::move(tmp).value()
