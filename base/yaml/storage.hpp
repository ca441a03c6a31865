// Where a document's nodes live; shared by the two ways of reading one.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "base/yaml/node.hpp"

namespace base::yaml {

struct Document::Storage {
  // The first block is a plain allocation of its own: asked of the arena's
  // upstream it would be an aligned one, which costs several times more, and
  // every document makes one.
  explicit Storage(size_t initial = 64 * 1024)
      : first(std::make_unique_for_overwrite<char[]>(initial)),
        first_size(initial),
        arena(first.get(), initial) {}
  std::unique_ptr<char[]> first;
  size_t first_size;
  std::pmr::monotonic_buffer_resource arena;

  std::string_view Copy(std::string_view s) {
    if (s.empty()) return {};
    char* p = static_cast<char*>(arena.allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return std::string_view(p, s.size());
  }
  Node* NewNode() { return new (arena.allocate(sizeof(Node), alignof(Node))) Node(); }
  // Moves the nodes of `pending` from `first` on into the arena.
  std::span<const Node* const> TakeChildren(std::vector<const Node*>& pending, size_t first) {
    size_t n = pending.size() - first;
    if (n == 0) return {};
    auto* p = static_cast<const Node**>(arena.allocate(n * sizeof(Node*), alignof(Node*)));
    std::memcpy(p, pending.data() + first, n * sizeof(Node*));
    pending.resize(first);
    return std::span<const Node* const>(p, n);
  }
};

}  // namespace base::yaml
