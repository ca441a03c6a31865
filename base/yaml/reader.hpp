// Reading YAML streams into node trees, one document at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.hpp"
#include "base/yaml/node.hpp"

namespace base::yaml {

// Kind payload of a syntax error: the parser's own fields. The error's text is
// "yaml: line N: <problem>", the line picked from these marks as the reader of
// the rule set picks it (no line when both marks are on the first line).
struct SyntaxError {
  std::string problem;
  std::string context;
  Mark problem_mark;
  Mark context_mark;
};

namespace internal {
// Asks a Reader to leave every document to libyaml (for comparisons).
struct LibyamlOnly {};
}  // namespace internal

class Reader {
 public:
  // `text` must outlive the reader. Only options.rules and options.max_depth
  // matter here.
  explicit Reader(std::string_view text, const Options& options = {});
  // Reads the stream a piece at a time from `source`, which fills up to the
  // given number of bytes and gives how many it filled (0 at the end), or
  // nullopt when it fails: the parser then stops with an input error, and the
  // source knows what went wrong.
  using Source = std::function<std::optional<size_t>(char*, size_t)>;
  explicit Reader(Source source, const Options& options = {});
  Reader(Source source, const Options& options, internal::LibyamlOnly);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next document; nullopt at the end of the stream. After an error every
  // later call returns the same error.
  Result<std::optional<Document>> Next();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Every document of the stream, or the first error (documents before it are lost).
Result<std::vector<Document>> ReadAll(std::string_view text, const Options& options = {});

}  // namespace base::yaml
