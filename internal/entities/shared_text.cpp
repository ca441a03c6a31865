#include "internal/entities/shared_text.hpp"

#include <array>
#include <functional>
#include <nlohmann/json.hpp>

#include "internal/entities/entity.hpp"

namespace tvx::entities {
namespace {

// The empty text first: it is what a record starts with.
const std::array<std::string, 19>& Known() {
  static const std::array<std::string, 19> known = {
      "",
      std::string(kApiVersion),
      "Account",
      "ActiveResource",
      "Application",
      "ArtefactVersion",
      "Definition",
      "Delta",
      "Deployment",
      "DeploymentError",
      "Environment",
      "EnvironmentType",
      "Organization",
      "ResourceAccount",
      "ResourceDefinition",
      "ResourceDriver",
      "ResourceType",
      "Set",
      "Value",
  };
  return known;
}

const std::string* Find(std::string_view text) {
  for (const std::string& k : Known()) {
    if (k == text) return &k;
  }
  return nullptr;
}

}  // namespace

SharedText::SharedText() noexcept : text_(Known().data()) {}

SharedText::SharedText(std::string_view text) : text_(Find(text)) {
  if (text_ == nullptr) text_ = new std::string(text);
}

SharedText::SharedText(const SharedText& other)
    : text_(other.Owned() ? new std::string(*other.text_) : other.text_) {}

SharedText::SharedText(SharedText&& other) noexcept : text_(other.text_) { other.text_ = Known().data(); }

SharedText& SharedText::operator=(const SharedText& other) {
  if (this != &other) *this = SharedText(other);
  return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
  if (this != &other) {
    if (Owned()) delete text_;
    text_ = other.text_;
    other.text_ = Known().data();
  }
  return *this;
}

SharedText::~SharedText() {
  if (Owned()) delete text_;
}

bool SharedText::Owned() const {
  const std::string* first = Known().data();
  return std::less<>()(text_, first) || !std::less<>()(text_, first + Known().size());
}

void ReadJson(base::json::Decoder& d, const base::json::Value& v, SharedText& out) {
  if (const auto* s = v.get_ptr<const base::json::Value::string_t*>()) {
    out = SharedText(*s);
    return;
  }
  // Anything else reads as into a std::string member, errors and all.
  std::string text = out.str();
  ReadJson(d, v, text);
  out = SharedText(text);
}

}  // namespace tvx::entities
