/*
 * Builds, copies and decodes texts that share storage when their value is known. A new text is
 * looked up in one fixed table: a match keeps the address of the table's string, and anything else
 * gets a heap copy marked with kOwned. Copying follows that mark, so shared texts copy without an
 * allocation.
 */
#include "internal/entities/shared_text.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "internal/entities/entity.hpp"

namespace tvx::entities {
namespace {

// Built on first use, so other static initializers can already call it. SharedText keeps addresses
// of these elements, so they must not move or change.
const std::array<std::string, 18>& Known() {
  static const std::array<std::string, 18> known = {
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

}  // namespace

SharedText::SharedText(std::string_view text) : SharedText() {
  if (text.empty()) return;
  for (const std::string& k : Known()) {
    if (k.size() == text.size() && k == text) {
      bits_ = reinterpret_cast<uintptr_t>(&k);
      return;
    }
  }
  // The alignment of std::string leaves the lowest address bit clear, which gives kOwned its
  // place.
  bits_ = reinterpret_cast<uintptr_t>(new std::string(text)) | kOwned;
}

SharedText::SharedText(const SharedText& other) : bits_(other.bits_) {
  if (bits_ & kOwned) bits_ = reinterpret_cast<uintptr_t>(new std::string(other.str())) | kOwned;
}

SharedText& SharedText::operator=(const SharedText& other) {
  // The copy is made before the old text is released, so a failed allocation leaves this one
  // intact.
  if (this != &other) *this = SharedText(other);
  return *this;
}

void ReadJson(base::json::Decoder& d, const base::json::Value& v, SharedText& out) {
  if (const auto* s = v.get_ptr<const base::json::Value::string_t*>()) {
    out = SharedText(*s);
    return;
  }
  // Anything else reads as into a std::string member, errors and all.
  std::string text = out.str();
  // text starts as the current value, so a read that writes nothing keeps it.
  ReadJson(d, v, text);
  out = SharedText(text);
}

}  // namespace tvx::entities
