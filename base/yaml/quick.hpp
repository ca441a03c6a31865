// Reading the common shape of document without libyaml: block mappings of
// single-line plain and simply quoted scalars, in a stream of printable ASCII.
// Anything else goes back to libyaml, from the start of the document that did
// not fit, with the stream's reads and line numbers as libyaml would have met
// them; the trees and the errors are libyaml's either way.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/yaml/node.hpp"

namespace base::yaml::internal {

class QuickReader {
 public:
  // Fills up to the given number of bytes and gives how many it filled (0 at
  // the end), or nullopt when it fails.
  using Source = std::function<std::optional<size_t>(char*, size_t)>;
  explicit QuickReader(Source source);

  enum class Step { kDocument, kEnd, kHandOver };
  // The next document, the end of the stream, or kHandOver when the next
  // document is not of the shape read here (or reaches input that libyaml
  // would have refused by then). After kHandOver, Fill gives libyaml the stream.
  Step Next(int max_depth, std::optional<Document>& out);

  // libyaml's read handler after kHandOver: blank lines up to where the
  // document starts (so that lines count as in the whole stream), then the
  // stream from there, in the pieces libyaml asked for at first.
  static int Fill(void* self, unsigned char* buffer, size_t size, size_t* size_read);

  // How many bytes libyaml asks for at a time.
  static size_t PieceSize();

 private:
  enum class End { kOpen, kEof, kDirty, kFailed };

  bool More();
  const char* At(size_t offset) const { return buf_.data() + (offset - base_); }
  bool FindEnd(size_t from, size_t& end, bool& eof);
  const Node* Parse(std::string_view text, size_t line, int max_depth, Document::Storage& storage);
  void Drop(size_t upto);
  int Replay(unsigned char* buffer, size_t size, size_t* size_read);

  Source source_;
  std::string buf_;             // the stream from base_ on
  size_t base_ = 0;             // stream offset of buf_[0]
  size_t clean_ = 0;            // stream offset where the pieces of printable ASCII end
  std::vector<size_t> bounds_;  // stream offsets where pieces after base_ end, ascending
  size_t first_bound_ = 0;      // the first entry of bounds_ still in use
  End end_ = End::kOpen;

  size_t start_ = 0;  // where the next document's region starts: 0, or a "---" line
  size_t line_ = 0;   // lines before start_
  bool first_ = true;
  bool ended_ = false;

  // The hand-over.
  bool replaying_ = false;
  size_t blank_lines_ = 0;
  size_t replayed_ = 0;

  // Per document, kept for their capacity.
  struct Open {
    Node* node;
    size_t first_child;
    size_t indent;
  };
  std::vector<Open> open_;
  std::vector<const Node*> pending_;
  // The storage of the last document, taken again once that document is gone.
  std::shared_ptr<Document::Storage> spare_;
  std::shared_ptr<Document::Storage> NewStorage(size_t initial);
};

}  // namespace base::yaml::internal
