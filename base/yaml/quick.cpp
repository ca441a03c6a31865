#include "base/yaml/quick.hpp"

#include <yaml.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "base/yaml/storage.hpp"

namespace base::yaml::internal {

namespace {

// Bytes that libyaml's reader takes as they are, one character each, and that
// need no care here: a piece holding any other byte goes to libyaml whole.
bool Printable(const char* s, size_t n) {
  // Without early exits, blocks of the loop run as vector steps.
  unsigned bad = 0;
  for (size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    bad |= static_cast<unsigned>((c < 0x20 && c != '\n') || c > 0x7e);
  }
  return bad == 0;
}

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A plain scalar may start here, in block context: no indicator, and a "-"
// only when text follows it.
bool PlainStart(const char* p, const char* end) {
  char c = *p;
  if (IsAlnum(c)) return true;
  if (c == '-') return p + 1 < end && p[1] != ' ';
  return std::string_view(" ?:,[]{}#&*!|>'\"%@`").find(c) == std::string_view::npos;
}

// The first `c` in [from, end) that acts as an indicator there: a ":"
// followed by a blank or the end of the line, a "#" after a blank; `end`
// when there is none. `from` holds no such character itself.
const char* Indicator(const char* from, const char* end, char c) {
  for (const char* p = from; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
    if (!p) break;
    if (c == ':' ? p + 1 == end || p[1] == ' ' : p[-1] == ' ') return p;
  }
  return end;
}

// A "---" line: the start of a document.
bool IsMarker(const char* s, size_t len) {
  return len >= 3 && s[0] == '-' && s[1] == '-' && s[2] == '-' && (len == 3 || s[3] == ' ');
}

}  // namespace

QuickReader::QuickReader(Source source) : source_(std::move(source)) {}

size_t QuickReader::PieceSize() {
  static const size_t size = [] {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    size_t asked = 0;
    yaml_parser_set_input(
        &parser,
        [](void* data, unsigned char*, size_t size, size_t* size_read) {
          *static_cast<size_t*>(data) = size;
          *size_read = 0;
          return 1;
        },
        &asked);
    yaml_event_t event;
    if (yaml_parser_parse(&parser, &event)) yaml_event_delete(&event);
    yaml_parser_delete(&parser);
    return asked > 0 ? asked : size_t{16384};
  }();
  return size;
}

// Reads one more piece, of the size libyaml asks for, so that pieces end
// where they would have ended for libyaml.
bool QuickReader::More() {
  if (end_ != End::kOpen) return false;
  size_t piece = PieceSize();
  size_t old = buf_.size();
  std::optional<size_t> n;
  buf_.resize_and_overwrite(old + piece, [&](char* data, size_t) {
    n = source_(data + old, piece);
    return old + (n ? std::min(*n, piece) : 0);
  });
  if (!n) {
    end_ = End::kFailed;
    return false;
  }
  if (*n == 0) {
    end_ = End::kEof;
    return false;
  }
  if (!Printable(At(clean_), *n)) {
    end_ = End::kDirty;
    return false;
  }
  clean_ += *n;
  bounds_.push_back(clean_);
  return true;
}

// The end of the line at `from`: its "\n", or the end of the stream (`eof`).
// False when the line reaches input not known to be printable.
bool QuickReader::FindEnd(size_t from, size_t& end, bool& eof) {
  for (;;) {
    const char* s = At(from);
    if (const void* nl = std::memchr(s, '\n', clean_ - from)) {
      end = from + static_cast<size_t>(static_cast<const char*>(nl) - s);
      eof = false;
      return true;
    }
    if (!More() && end_ != End::kEof) return false;
    if (end_ == End::kEof) {
      end = clean_;
      eof = true;
      return true;
    }
  }
}

void QuickReader::Drop(size_t upto) {
  size_t n = upto - base_;
  if (n >= PieceSize() && n >= buf_.size() / 2) {
    buf_.erase(0, n);
    base_ = upto;
  }
  while (first_bound_ < bounds_.size() && bounds_[first_bound_] <= upto) ++first_bound_;
  if (first_bound_ >= 64) {
    bounds_.erase(bounds_.begin(), bounds_.begin() + static_cast<std::ptrdiff_t>(first_bound_));
    first_bound_ = 0;
  }
}

QuickReader::Step QuickReader::Next(int max_depth, std::optional<Document>& out) {
  if (ended_) return Step::kEnd;
  size_t p = start_;
  size_t line = line_;
  size_t end = 0;
  bool eof = false;
  bool explicit_start = false;
  if (!first_) {
    // start_ is a "---" line; only the bare marker is read here.
    if (!FindEnd(p, end, eof) || end != p + 3 || eof) return Step::kHandOver;
    explicit_start = true;
    p = end + 1;
    ++line;
  }
  size_t content = std::string::npos, content_line = 0;
  size_t region_end = 0;
  bool at_eof = false;
  for (;;) {
    if (!FindEnd(p, end, eof)) return Step::kHandOver;
    const char* s = At(p);
    size_t len = end - p;
    if (IsMarker(s, len)) {
      if (explicit_start || content != std::string::npos) {
        region_end = p;
        break;
      }
      // The first document's marker, after blank lines and comments.
      if (len != 3 || eof) return Step::kHandOver;
      explicit_start = true;
    } else if (len > 0 && (s[0] == '%' || (len >= 3 && s[0] == '.' && s[1] == '.' && s[2] == '.'))) {
      return Step::kHandOver;
    } else if (content == std::string::npos) {
      size_t i = 0;
      while (i < len && s[i] == ' ') ++i;
      if (i < len && s[i] != '#') {
        content = p;
        content_line = line;
      }
    }
    if (eof) {
      region_end = end;
      at_eof = true;
      break;
    }
    p = end + 1;
    ++line;
  }
  if (content == std::string::npos) {
    // An explicit document without content is a null one: libyaml's to make.
    if (explicit_start) return Step::kHandOver;
    return Step::kEnd;
  }
  size_t bytes = region_end - content;
  std::shared_ptr<Document::Storage> storage =
      NewStorage(std::clamp<size_t>(bytes * 12 + 256, 1024, 64 * 1024));
  // The document's text is copied once; its scalars are views into the copy.
  std::string_view text = storage->Copy(std::string_view(At(content), bytes));
  const Node* root = Parse(text, content_line, max_depth, *storage);
  if (!root) return Step::kHandOver;
  out.emplace(std::move(storage), root);
  first_ = false;
  start_ = region_end;
  line_ = line;
  ended_ = at_eof;
  Drop(start_);
  return Step::kDocument;
}

std::shared_ptr<Document::Storage> QuickReader::NewStorage(size_t initial) {
  // Documents are most often read and dropped one after another: the last
  // one's storage serves again when nothing else holds it and it is large
  // enough, which saves two allocations a document.
  if (spare_ && spare_.use_count() == 1 && spare_->first_size >= initial) {
    // Whoever dropped the last other hold on it is done with its contents.
    std::atomic_thread_fence(std::memory_order_acquire);
    spare_->arena.release();
    return spare_;
  }
  spare_ = std::make_shared<Document::Storage>(initial);
  return spare_;
}

// Lines of `key: value` and `key:` (a nested mapping on the lines below), each
// key at its mapping's indentation; blank lines and comments between them.
const Node* QuickReader::Parse(std::string_view text, size_t line, int max_depth,
                               Document::Storage& storage) {
  open_.clear();
  pending_.clear();
  const Node* root = nullptr;
  auto mark = [](size_t line_no, size_t column) {
    return Mark{static_cast<int>(line_no), static_cast<int>(column)};
  };
  auto open = [&](size_t indent, size_t line_no) {
    if (open_.size() >= static_cast<size_t>(max_depth)) return false;
    Node* n = storage.NewNode();
    n->kind = NodeKind::kMapping;
    n->mark = mark(line_no, indent + 1);
    open_.push_back(Open{n, pending_.size(), indent});
    return true;
  };
  auto close = [&] {
    Open top = open_.back();
    open_.pop_back();
    top.node->children = storage.TakeChildren(pending_, top.first_child);
    if (open_.empty()) {
      root = top.node;
    } else {
      pending_.push_back(top.node);
    }
  };
  auto scalar = [&](const char* from, const char* to, ScalarStyle style, size_t line_no, size_t column) {
    Node* n = storage.NewNode();
    n->kind = NodeKind::kScalar;
    n->style = style;
    n->mark = mark(line_no, column);
    if (to > from) n->value = std::string_view(from, static_cast<size_t>(to - from));
    pending_.push_back(n);
  };
  bool want_child = false;
  const char* end = text.data() + text.size();
  for (const char *s = text.data(), *next = nullptr; s < end; s = next) {
    const char* le = static_cast<const char*>(std::memchr(s, '\n', static_cast<size_t>(end - s)));
    if (!le) le = end;
    next = le + 1;
    ++line;
    size_t len = static_cast<size_t>(le - s);
    size_t indent = 0;
    while (indent < len && s[indent] == ' ') ++indent;
    if (indent == len || s[indent] == '#') continue;
    if (want_child) {
      if (indent <= open_.back().indent || !open(indent, line)) return nullptr;
      want_child = false;
    } else if (open_.empty()) {
      if (root || !open(indent, line)) return nullptr;
    } else {
      if (indent > open_.back().indent) return nullptr;  // would continue the value above
      while (indent < open_.back().indent) {
        close();
        if (open_.empty()) return nullptr;
      }
      if (indent != open_.back().indent) return nullptr;
    }
    const char* k = s + indent;
    if (*k == '-' || !PlainStart(k, le)) return nullptr;
    const char* c = Indicator(k, le, ':');
    // A key must be short, as libyaml's simple keys are, and hold no comment.
    if (c == le || c[-1] == ' ' || c - k > 512 || Indicator(k, c, '#') != c) return nullptr;
    scalar(k, c, ScalarStyle::kPlain, line, indent + 1);
    const char* v = c + 1;
    while (v < le && *v == ' ') ++v;
    if (v == le || *v == '#') {
      want_child = true;
      continue;
    }
    size_t column = static_cast<size_t>(v - s) + 1;
    if (*v == '"' || *v == '\'') {
      char quote = *v;
      const char* t = v + 1;
      while (t < le && *t != quote) {
        if (quote == '"' && *t == '\\') return nullptr;
        ++t;
      }
      if (t == le) return nullptr;
      const char* after = t + 1;
      if (quote == '\'' && after < le && *after == '\'') return nullptr;
      const char* r = after;
      while (r < le && *r == ' ') ++r;
      if (r < le && !(*r == '#' && r > after)) return nullptr;
      scalar(v + 1, t, quote == '"' ? ScalarStyle::kDoubleQuoted : ScalarStyle::kSingleQuoted, line, column);
      continue;
    }
    if (!PlainStart(v, le)) return nullptr;
    const char* last = Indicator(v, le, '#');
    if (Indicator(v, last, ':') != last) return nullptr;
    while (last[-1] == ' ') --last;
    scalar(v, last, ScalarStyle::kPlain, line, column);
  }
  // A key without a value is a null one: libyaml's to place.
  if (want_child || open_.empty()) return nullptr;
  while (!open_.empty()) close();
  return root;
}

int QuickReader::Fill(void* self, unsigned char* buffer, size_t size, size_t* size_read) {
  return static_cast<QuickReader*>(self)->Replay(buffer, size, size_read);
}

int QuickReader::Replay(unsigned char* buffer, size_t size, size_t* size_read) {
  if (!replaying_) {
    replaying_ = true;
    blank_lines_ = line_;
    replayed_ = start_;
  }
  if (blank_lines_ > 0) {
    size_t n = std::min(size, blank_lines_);
    std::memset(buffer, '\n', n);
    blank_lines_ -= n;
    *size_read = n;
    return 1;
  }
  size_t held = base_ + buf_.size();
  if (replayed_ < held) {
    // Never across the end of a piece that libyaml would have read whole.
    size_t limit = held;
    if (replayed_ < clean_) {
      while (bounds_[first_bound_] <= replayed_) ++first_bound_;
      limit = bounds_[first_bound_];
    }
    size_t n = std::min(size, limit - replayed_);
    std::memcpy(buffer, At(replayed_), n);
    replayed_ += n;
    *size_read = n;
    return 1;
  }
  switch (end_) {
    case End::kFailed:
      return 0;
    case End::kEof:
      *size_read = 0;
      return 1;
    default:
      break;
  }
  std::optional<size_t> n = source_(reinterpret_cast<char*>(buffer), size);
  if (!n) return 0;
  *size_read = *n;
  return 1;
}

}  // namespace base::yaml::internal
