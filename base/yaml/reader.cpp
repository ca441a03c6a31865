/*
 * Turns a YAML stream into Documents, one for each successful call of Next until the stream ends.
 * A QuickReader is asked first; once it hands over, a libyaml parser takes its input from that
 * same QuickReader and reads the rest of the stream. Its events become a tree by means of a stack
 * of open collections and one shared list of children still waiting for their parent. Nodes and
 * text belong to the document's storage, which leaves with the finished Document. A failure is
 * stored, and Next returns it from then on.
 */
#include "base/yaml/reader.hpp"

#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/yaml/quick.hpp"
#include "base/yaml/storage.hpp"

namespace base::yaml {

namespace {

Mark ToMark(const yaml_mark_t& m) {
  return Mark{static_cast<int>(m.line) + 1, static_cast<int>(m.column) + 1};
}

ScalarStyle ToStyle(yaml_scalar_style_t s) {
  switch (s) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE:
      return ScalarStyle::kSingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
      return ScalarStyle::kDoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE:
      return ScalarStyle::kLiteral;
    case YAML_FOLDED_SCALAR_STYLE:
      return ScalarStyle::kFolded;
    // Plain scalars arrive here, as does a style that libyaml left open.
    default:
      return ScalarStyle::kPlain;
  }
}

// The two readers word the line of a syntax error differently: one prefers the
// problem's mark, the other the context's; scanner errors count lines from 1
// there, parser errors from 0. Both leave the line out when it comes out as 0.
Error SyntaxFailure(const yaml_parser_t& p, Rules rules) {
  bool scanner = p.error == YAML_SCANNER_ERROR;
  size_t line = 0;
  const yaml_mark_t& first = rules == Rules::kYaml11 ? p.problem_mark : p.context_mark;
  const yaml_mark_t& second = rules == Rules::kYaml11 ? p.context_mark : p.problem_mark;
  if (first.line != 0) {
    line = first.line + (scanner ? 1 : 0);
  } else if (second.line != 0) {
    line = second.line + (scanner && rules == Rules::kCore ? 1 : 0);
  }
  SyntaxError kind;
  // Both are C strings that may be null, and a std::string must not be built from null.
  kind.problem = p.problem ? p.problem : "";
  kind.context = p.context ? p.context : "";
  kind.problem_mark = ToMark(p.problem_mark);
  kind.context_mark = ToMark(p.context_mark);
  std::string message = "yaml: ";
  if (line != 0) message += "line " + std::to_string(line) + ": ";
  message += p.problem ? p.problem : "unknown problem parsing YAML content";
  return Error::OfKind(std::move(kind), std::move(message));
}

// Owns one libyaml event. Zeroing makes the destructor valid even when parsing filled in nothing,
// and copying is barred because two owners would free the same buffers. Views into an event die
// with it, so text that is kept must be copied first.
struct Event {
  yaml_event_t e;
  Event() { std::memset(&e, 0, sizeof e); }
  ~Event() { yaml_event_delete(&e); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
};

// Takes a length because a double-quoted scalar can hold a NUL through an escape. The result
// borrows the parser's memory.
std::string_view Text(const yaml_char_t* s, size_t n) {
  return s ? std::string_view(reinterpret_cast<const char*>(s), n) : std::string_view();
}
std::string_view Text(const yaml_char_t* s) {
  return s ? Text(s, std::strlen(reinterpret_cast<const char*>(s))) : "";
}

}  // namespace

struct Reader::Impl {
  // Holds nothing usable until StartParser has run, which is why the destructor looks at
  // parser_started first.
  yaml_parser_t parser;
  bool parser_started = false;
  Options options;
  std::optional<Error> failure;
  bool done = false;

  // Per document.
  std::shared_ptr<Document::Storage> storage;
  // Maps a name to the latest node that bears it. The keys are views into the current document's
  // storage, so entries must not be carried over to the next document.
  std::unordered_map<std::string_view, const Node*> anchors;
  // Open collections, each with where its children start in `pending`.
  struct Open {
    Node* node;
    size_t first_child;
  };
  std::vector<Open> open;
  // Serves all open collections at once, the innermost one's children last. In [a, [b, c]] it
  // holds a, b, c, with the outer list starting at 0 and the inner at 1; closing the inner leaves
  // a and the inner list.
  std::vector<const Node*> pending;

  // Reads the documents it can; libyaml reads on from the first it cannot.
  internal::QuickReader quick;

  static internal::QuickReader::Source TextSource(std::string_view text) {
    return [text, at = size_t{0}](char* buffer, size_t size) mutable -> std::optional<size_t> {
      // Ten bytes read through a buffer of four come out as 4, 4, 2 and then 0, which marks the
      // end.
      size_t n = std::min(size, text.size() - at);
      if (n > 0) std::memcpy(buffer, text.data() + at, n);
      at += n;
      return n;
    };
  }

  Impl(std::string_view text, const Options& o) : options(o), quick(TextSource(text)) {}
  Impl(Reader::Source s, const Options& o) : options(o), quick(std::move(s)) {}
  ~Impl() {
    if (parser_started) yaml_parser_delete(&parser);
  }

  // Runs at most once for each Impl. The parser keeps the address of `quick`, so the Impl must
  // stay where it is, as it does behind the reader's unique_ptr.
  void StartParser() {
    yaml_parser_initialize(&parser);
    yaml_parser_set_input(&parser, &internal::QuickReader::Fill, &quick);
    parser_started = true;
  }

  std::string_view Copy(std::string_view s) { return storage->Copy(s); }

  Node* NewNode(NodeKind kind, const yaml_mark_t& mark, const yaml_char_t* anchor, const yaml_char_t* tag) {
    Node* n = storage->NewNode();
    n->kind = kind;
    n->mark = ToMark(mark);
    // The node needs its own copy, since the event's text is gone after this round of the loop and
    // the anchor table is keyed by this view.
    n->anchor = Copy(Text(anchor));
    n->tag = Copy(Text(tag));
    // A later anchor of the same name hides the earlier one from then on.
    if (!n->anchor.empty()) anchors[n->anchor] = n;
    return n;
  }

  std::span<const Node* const> TakeChildren(size_t first) { return storage->TakeChildren(pending, first); }

  Error Fail(Error e) {
    failure = e;
    return e;
  }

  // Reads the events of one document, its start already consumed.
  Result<Document> ReadDocument() {
    storage = std::make_shared<Document::Storage>();
    anchors.clear();
    open.clear();
    pending.clear();
    const Node* root = nullptr;
    for (;;) {
      Event ev;
      if (!yaml_parser_parse(&parser, &ev.e))
        return std::unexpected(Fail(SyntaxFailure(parser, options.rules)));
      const yaml_event_t& e = ev.e;
      Node* made = nullptr;
      switch (e.type) {
        case YAML_DOCUMENT_END_EVENT: {
          // The storage goes with the document, so its nodes stay valid after the reader moves on
          // or is destroyed.
          auto doc = Document(std::move(storage), root);
          storage.reset();
          return doc;
        }
        case YAML_SCALAR_EVENT:
          made = NewNode(NodeKind::kScalar, e.start_mark, e.data.scalar.anchor, e.data.scalar.tag);
          made->style = ToStyle(e.data.scalar.style);
          made->value = Copy(Text(e.data.scalar.value, e.data.scalar.length));
          break;
        case YAML_ALIAS_EVENT: {
          std::string_view name = Text(e.data.alias.anchor);
          auto it = anchors.find(name);
          if (it == anchors.end()) {
            return std::unexpected(
                Fail(Error("yaml: unknown anchor '" + std::string(name) + "' referenced")));
          }
          made = NewNode(NodeKind::kAlias, e.start_mark, nullptr, nullptr);
          // Taken from the target's stored name rather than from the event, so it lasts as long as
          // the document does.
          made->value = it->second->anchor;
          made->target = it->second;
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          bool seq = e.type == YAML_SEQUENCE_START_EVENT;
          // Counts the collections already open: with a limit of 50, the fiftieth opens while 49
          // are open and the next is refused.
          if (open.size() >= static_cast<size_t>(options.max_depth)) {
            return std::unexpected(
                Fail(Error("yaml: line " + std::to_string(e.start_mark.line + 1) +
                           ": exceeded max depth of " + std::to_string(options.max_depth))));
          }
          // The anchor is registered before the contents are read, so in `&a [*a]` the alias finds
          // the list around it. Following targets can therefore run in a circle.
          Node* n = seq ? NewNode(NodeKind::kSequence, e.start_mark, e.data.sequence_start.anchor,
                                  e.data.sequence_start.tag)
                        : NewNode(NodeKind::kMapping, e.start_mark, e.data.mapping_start.anchor,
                                  e.data.mapping_start.tag);
          n->flow = seq ? e.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                        : e.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
          // The collection joins its own parent at its end event, not here, hence the `continue`.
          open.push_back(Open{n, pending.size()});
          continue;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
          Open top = open.back();
          open.pop_back();
          top.node->children = TakeChildren(top.first_child);
          made = top.node;
          break;
        }
        default:
          continue;
      }
      // With nothing left open, the finished node is the root. Otherwise it waits for its parent,
      // and mapping keys and values are queued alike, which gives their alternating order.
      if (open.empty()) {
        root = made;
      } else {
        pending.push_back(made);
      }
    }
  }
};

Reader::Reader(std::string_view text, const Options& options)
    : impl_(std::make_unique<Impl>(text, options)) {}
Reader::Reader(Source source, const Options& options)
    : impl_(std::make_unique<Impl>(std::move(source), options)) {}
Reader::Reader(Source source, const Options& options, internal::LibyamlOnly)
    : impl_(std::make_unique<Impl>(std::move(source), options)) {
  // With the parser started, Next passes over the quick reader, which now merely supplies the
  // bytes.
  impl_->StartParser();
}
Reader::~Reader() = default;

Result<std::optional<Document>> Reader::Next() {
  Impl& m = *impl_;
  if (m.failure) return std::unexpected(*m.failure);
  if (!m.parser_started) {
    if (m.done) return std::optional<Document>();
    std::optional<Document> doc;
    switch (m.quick.Next(m.options.max_depth, doc)) {
      case internal::QuickReader::Step::kDocument:
        return doc;
      case internal::QuickReader::Step::kEnd:
        m.done = true;
        return doc;
      case internal::QuickReader::Step::kHandOver:
        // From here on parser_started keeps the quick reader's Next from being asked again, so
        // later documents come from libyaml as well.
        m.StartParser();
        break;
    }
  }
  while (!m.done) {
    Event ev;
    if (!yaml_parser_parse(&m.parser, &ev.e))
      return std::unexpected(m.Fail(SyntaxFailure(m.parser, m.options.rules)));
    switch (ev.e.type) {
      case YAML_STREAM_END_EVENT:
        m.done = true;
        break;
      case YAML_DOCUMENT_START_EVENT: {
        // Consumes events up to the document's end, so the next call resumes between documents. On
        // an error, ReadDocument has already stored the failure.
        ASSIGN_OR_RETURN(Document doc, m.ReadDocument());
        return std::optional<Document>(std::move(doc));
      }
      default:
        break;
    }
  }
  return std::optional<Document>();
}

Result<std::vector<Document>> ReadAll(std::string_view text, const Options& options) {
  Reader reader(text, options);
  std::vector<Document> docs;
  for (;;) {
    ASSIGN_OR_RETURN(std::optional<Document> doc, reader.Next());
    if (!doc) return docs;
    docs.push_back(std::move(*doc));
  }
}

}  // namespace base::yaml
