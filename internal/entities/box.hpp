// An optional member kept on the heap, for a large record that is mostly
// absent: an environment's last deployment makes up two thirds of the
// environment when held in place, although the documents that users apply
// rarely carry one.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "base/json/decode.hpp"
#include "base/json/writer.hpp"

namespace tvx::entities {

// Copies deeply, and reads and writes as the optional
// value it stands for (absent as JSON null).
template <class T>
class Box {
 public:
  using value_type = T;

  Box() = default;
  Box(std::nullopt_t) {}                                         // NOLINT
  Box(const T& value) : p_(std::make_unique<T>(value)) {}        // NOLINT
  Box(T&& value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT
  Box(const Box& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  T& emplace() {
    p_ = std::make_unique<T>();
    return *p_;
  }
  void reset() { p_.reset(); }

 private:
  std::unique_ptr<T> p_;
};

template <class T>
void ReadJson(base::json::Decoder& d, const base::json::Value& v, Box<T>& out) {
  if (base::json::internal::IsNull(v)) {
    out.reset();
    return;
  }
  if (!out) out.emplace();
  ReadJson(d, v, *out);
}

template <class T>
void WriteJson(base::json::Writer& w, const Box<T>& v) {
  if (v) {
    WriteJson(w, *v);
  } else {
    w.Null();
  }
}

}  // namespace tvx::entities
