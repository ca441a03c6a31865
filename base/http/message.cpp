/*
 * Builds request bodies, reports their length, and drains a stream into memory when its bytes are
 * needed before sending.
 */
#include "base/http/message.hpp"

namespace base::http {

Body Body::FromBytes(std::string bytes) {
  Body b;
  b.kind_ = Kind::kBytes;
  b.bytes_ = std::move(bytes);
  return b;
}

Body Body::FromStream(ReadFn read, std::optional<std::uint64_t> length) {
  Body b;
  b.kind_ = Kind::kStream;
  b.read_ = std::move(read);
  b.length_ = length;
  return b;
}

std::optional<std::uint64_t> Body::length() const {
  switch (kind_) {
    case Kind::kNone:
      return 0;
    case Kind::kBytes:
      return bytes_.size();
    case Kind::kStream:
      return length_;
  }
  return std::nullopt;
}

Result<std::string_view> Body::Buffer() {
  if (kind_ == Kind::kStream) {
    std::string all;
    char chunk[16384];
    for (;;) {
      // A failed read returns with the body still a stream, but the bytes already read are lost
      // with `all`.
      ASSIGN_OR_RETURN(std::size_t n, read_(chunk, sizeof chunk));
      if (n == 0) break;
      all.append(chunk, n);
    }
    *this = FromBytes(std::move(all));
  }
  // The view points into this body's own bytes, so it lasts only until the body is changed or
  // destroyed.
  return std::string_view(bytes_);
}

std::string Response::Status() const {
  if (status_code == 0) return "";
  return std::to_string(status_code) + " " + reason;
}

}  // namespace base::http
