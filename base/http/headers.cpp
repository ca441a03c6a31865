/*
 * Keeps fields in one vector in order of addition and finds them by a linear scan with NameEquals,
 * so lookups ignore case while stored names keep theirs. Changing the list can move or drop
 * fields, so a pointer from Find holds only until then.
 */
#include "base/http/headers.hpp"

#include <algorithm>
#include <tuple>

namespace base::http {

void Headers::Add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

void Headers::Append(std::string_view name, std::string_view value) {
  // Pointer and length build each string in place, so the views need no terminating null.
  fields_.emplace_back(std::piecewise_construct, std::forward_as_tuple(name.data(), name.size()),
                       std::forward_as_tuple(value.data(), value.size()));
}

void Headers::Set(std::string name, std::string value) {
  auto first = std::find_if(fields_.begin(), fields_.end(),
                            [&](const HeaderField& f) { return NameEquals(f.first, name); });
  if (first == fields_.end()) {
    Add(std::move(name), std::move(value));
    return;
  }
  // From here `name` is moved from, so the scan below compares with first->first. It starts one
  // past that field, which would otherwise match itself and be erased. With X-B: 1, Content-Type,
  // x-b: 2, setting X-B to 3 leaves X-B: 3, Content-Type.
  first->first = std::move(name);
  first->second = std::move(value);
  auto rest = std::remove_if(first + 1, fields_.end(),
                             [&](const HeaderField& f) { return NameEquals(f.first, first->first); });
  fields_.erase(rest, fields_.end());
}

void Headers::Del(std::string_view name) {
  std::erase_if(fields_, [&](const HeaderField& f) { return NameEquals(f.first, name); });
}

std::string Headers::Get(std::string_view name) const {
  const std::string* v = Find(name);
  return v ? *v : std::string();
}

const std::string* Headers::Find(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (NameEquals(n, name)) return &v;
  }
  return nullptr;
}

std::vector<std::string> Headers::Values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : fields_) {
    if (NameEquals(n, name)) out.push_back(v);
  }
  return out;
}

bool Headers::Has(std::string_view name) const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [&](const HeaderField& f) { return NameEquals(f.first, name); });
}

}  // namespace base::http
