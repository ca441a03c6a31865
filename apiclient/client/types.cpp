/*
 * Implements the small value types shared by the models: a heap-held JSON value, a UUID and an
 * empty record. The JSON wrapper moves contents between allocations and not the allocations
 * themselves, so its pointer is never null and its accessors need no check. UUID parsing and
 * printing mirror each other, working on pairs of hex digits. The JSON hooks pass values to the
 * writer or decoder they are given.
 */
#include "apiclient/client/types.hpp"

#include <nlohmann/json.hpp>

#include "base/json/decode.hpp"
#include "base/json/writer.hpp"

namespace apiclient::client {

AnyValue::AnyValue() : v_(std::make_unique<base::json::Value>()) {}
AnyValue::AnyValue(base::json::Value v) : v_(std::make_unique<base::json::Value>(std::move(v))) {}
AnyValue::AnyValue(const AnyValue& o) : v_(std::make_unique<base::json::Value>(o.get())) {}
// A moved-from value is left null rather than empty, so that it stays usable.
AnyValue::AnyValue(AnyValue&& o) noexcept : v_(std::make_unique<base::json::Value>(std::move(*o.v_))) {}
AnyValue& AnyValue::operator=(const AnyValue& o) {
  // Assigns into the existing allocation, so references obtained from get() stay valid and see the
  // new value.
  if (this != &o) *v_ = o.get();
  return *this;
}
AnyValue& AnyValue::operator=(AnyValue&& o) noexcept {
  // Moving the contents leaves the source with its own allocation, holding null.
  if (this != &o) *v_ = std::move(*o.v_);
  return *this;
}
// Defined here because unique_ptr needs the complete JSON type to delete it.
AnyValue::~AnyValue() = default;

const base::json::Value& AnyValue::get() const { return *v_; }
base::json::Value& AnyValue::get() { return *v_; }
bool AnyValue::IsNull() const { return v_->is_null(); }

bool operator==(const AnyValue& a, const AnyValue& b) { return a.get() == b.get(); }

void WriteJson(base::json::Writer& w, const AnyValue& v) { w.Json(v.get()); }

void ReadJson(base::json::Decoder& d, const base::json::Value& x, AnyValue& out) { d.Read(x, out.get()); }

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

base::Result<Uuid> Uuid::Parse(std::string_view text) {
  auto invalid = [&] { return base::Fail(base::Errorf("invalid UUID %q", text)); };
  // The exact length also keeps text[i + 1] in range below: the last pair starts at 34.
  if (text.size() != 36) return invalid();
  std::array<uint8_t, 16> bytes{};
  size_t b = 0;
  for (size_t i = 0; i < text.size();) {
    // Hyphens are required at these offsets and nowhere else. The groups between them have even
    // lengths, so a pair never straddles one, and the 32 digits fill exactly 16 bytes.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return invalid();
      ++i;
      continue;
    }
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return invalid();
    // The first digit is the high half: "3f" gives 3 << 4 | 15, which is 63.
    bytes[b++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  return Uuid(bytes);
}

std::string Uuid::String() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // Byte indexes, not text offsets: four bytes make eight digits, so the first hyphen lands at
    // offset 8 and the others at 13, 18 and 23, where Parse expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes_[i] >> 4];
    out += kHex[bytes_[i] & 0xf];
  }
  return out;
}

void WriteJson(base::json::Writer& w, const InlineOneOf& /*v*/) {
  w.BeginObject();
  w.EndObject();
}

void ReadJson(base::json::Decoder& d, const base::json::Value& x, InlineOneOf& /*out*/) {
  if (!x.is_object() && !x.is_null()) d.TypeMismatch(x, InlineOneOf::kJsonTypeName);
}

std::string StatusOf(const std::optional<base::http::Response>& rsp) { return rsp ? rsp->Status() : ""; }

int StatusCodeOf(const std::optional<base::http::Response>& rsp) { return rsp ? rsp->status_code : 0; }

}  // namespace apiclient::client
