/*
 * Fills C++ values from JSON by two routes. UnmarshalText scans the text into a flat tape of
 * tokens, which a TextDecoder reads directly; UnmarshalWith parses the text into a Value tree for
 * a Decoder. The TextDecoder keeps a Decoder, tree_, for the error and the field path, and passes
 * it the pieces it cannot read itself. Only the first error is kept and reading goes on after it,
 * so both routes visit record members in key order to meet the same one first. A null leaves the
 * target as it was, except where the target is itself a Value.
 */
#include "base/json/decode.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"

namespace base::json {
namespace {

std::string_view KindName(const Value& v) {
  switch (v.type()) {
    case Value::value_t::object:
      return "object";
    case Value::value_t::array:
      return "array";
    case Value::value_t::string:
      return "string";
    case Value::value_t::boolean:
      return "bool";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
      return "number";
    default:
      return "null";
  }
}

size_t FindExactKey(std::span<const std::string_view> keys, std::string_view key) {
  // Keys of one length mostly differ in their first byte: only a key that
  // shares it is compared whole.
  for (size_t i = 0; i < keys.size(); ++i) {
    // The length test comes first, so when key is not empty keys[i][0] exists too; indexing an
    // empty view would be undefined.
    if (keys[i].size() == key.size() && (key.empty() || keys[i][0] == key[0]) && keys[i] == key) return i;
  }
  return keys.size();
}

// a < b, as keys sort: most keys of a record differ in their first byte.
bool KeyBefore(std::string_view a, std::string_view b) {
  // Must order as string comparison does, which treats bytes as unsigned: 0xC3 sorts after 'z'
  // (0x7A), though as a signed char it would be negative.
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
  }
  return a < b;
}

size_t FindFoldedKey(std::span<const std::string_view> keys, std::string_view key) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (EqualFoldAscii(keys[i], key)) return i;
  }
  return keys.size();
}

// An exact match anywhere in the list beats a folded one: with keys {"ID", "id"}, the key "id"
// gives 1 and "Id" gives 0.
size_t FindKey(std::span<const std::string_view> keys, std::string_view key) {
  const size_t i = FindExactKey(keys, key);
  return i < keys.size() ? i : FindFoldedKey(keys, key);
}

// The record's name without its package, as struct-field texts show it.
std::string_view ShortName(std::string_view type_name) {
  size_t dot = type_name.rfind('.');
  return dot == std::string_view::npos ? type_name : type_name.substr(dot + 1);
}

template <class Int>
void ReadInteger(Decoder& d, const Value& v, Int& out) {
  // Switch on the stored type: nlohmann's integer accessors also answer for unsigned values.
  switch (v.type()) {
    case Value::value_t::number_integer:
      // in_range compares across signedness without converting first: -1 is refused for uint64_t
      // and 2147483648 for int32_t, where a cast would wrap. The target keeps its old value on a
      // refusal.
      if (const auto i = *v.get_ptr<const Value::number_integer_t*>(); std::in_range<Int>(i)) {
        out = static_cast<Int>(i);
        return;
      }
      break;
    case Value::value_t::number_unsigned:
      if (const auto u = *v.get_ptr<const Value::number_unsigned_t*>(); std::in_range<Int>(u)) {
        out = static_cast<Int>(u);
        return;
      }
      break;
    case Value::value_t::number_float:
      // A number such as 1.0 is stored as a float and refused for an integer, though it is whole.
      break;
    case Value::value_t::null:
      return;
    default:
      d.TypeMismatch(v, TypeName<Int>());
      return;
  }
  d.NumberMismatch(v, TypeName<Int>());
}

}  // namespace

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

// Nothing stops at an error: readers go on and later errors are dropped here, so the order of
// reading decides which one is reported.
void Decoder::Fail(Error err) {
  if (!error_) error_ = std::move(err);
}

Status Decoder::status() const {
  // The base:: is needed because plain Fail would find the member function above, which returns
  // nothing.
  if (error_) return base::Fail(*error_);
  return Ok();
}

void Decoder::Mismatch(std::string found, std::string_view wanted_type) {
  if (error_) return;
  if (struct_.empty() && fields_.empty()) {
    Fail(Error(Sprintf("json: cannot unmarshal %s into Go value of type %s", found, wanted_type)));
    return;
  }
  std::string path;
  // struct_ is the innermost record while fields_ runs from the outermost: field count of record
  // Spec, held in field spec of record Job, is shown as Spec.spec.count.
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i) path += '.';
    path += fields_[i];
  }
  Fail(Error(Sprintf("json: cannot unmarshal %s into Go struct field %s.%s of type %s", found, struct_, path,
                     wanted_type)));
}

void Decoder::TypeMismatch(const Value& found, std::string_view wanted_type) {
  Mismatch(std::string(KindName(found)), wanted_type);
}

void Decoder::NumberMismatch(const Value& found, std::string_view wanted_type) {
  if (error_) return;
  std::string text = "number ";
  Writer w(text, {.escape_html = false});
  w.Json(found);
  Mismatch(std::move(text), wanted_type);
}

void Decoder::ReadObject(const Value& v, std::string_view type_name, std::span<const std::string_view> keys,
                         FunctionRef<void(size_t, const Value&)> field) {
  const auto* object = v.get_ptr<const Value::object_t*>();
  if (!object) {
    if (!v.is_null()) TypeMismatch(v, type_name);
    return;
  }
  const std::string_view record = ShortName(type_name);
  for (const auto& [key, item] : *object) Member(record, keys, key, [&](size_t i) { field(i, item); });
}

void Decoder::Member(std::string_view record, std::span<const std::string_view> keys, std::string_view key,
                     FunctionRef<void(size_t)> field) {
  const size_t i = FindKey(keys, key);
  if (i == keys.size()) {
    if (opts_.disallow_unknown_fields) Fail(Error(Sprintf("json: unknown field %q", key)));
    return;
  }
  const std::string_view outer = struct_;
  // The listed spelling goes on the path, so a key matched by folding is reported under its listed
  // name. Path and record are put back after the call, since field may read records inside and the
  // next member must start from the outer state.
  fields_.push_back(keys[i]);
  struct_ = record;
  field(i);
  fields_.pop_back();
  struct_ = outer;
}

void Decoder::ReadArray(const Value& v, FunctionRef<std::string()> type_name,
                        FunctionRef<void(size_t)> resize, FunctionRef<void(size_t, const Value&)> element) {
  const auto* array = v.get_ptr<const Value::array_t*>();
  if (!array) {
    if (!v.is_null()) TypeMismatch(v, type_name());
    return;
  }
  // Called before the elements, so that the callback can make room for them. An empty array still
  // gets resize(0), while null has returned above.
  resize(array->size());
  for (size_t i = 0; i < array->size(); ++i) element(i, (*array)[i]);
}

// type_name is a function so that the name is built only for an error. Keys are not added to the
// field path here, unlike those of a record.
void Decoder::ReadMap(const Value& v, FunctionRef<std::string()> type_name,
                      FunctionRef<void(const std::string&, const Value&)> entry) {
  const auto* object = v.get_ptr<const Value::object_t*>();
  if (!object) {
    if (!v.is_null()) TypeMismatch(v, type_name());
    return;
  }
  for (const auto& [key, item] : *object) entry(key, item);
}

void ReadJson(Decoder& d, const Value& v, std::string& out) {
  if (const auto* s = v.get_ptr<const Value::string_t*>()) {
    // A copy made to size: assigning into a short string would round its
    // buffer up, and records read from documents are kept until applied.
    out = Value::string_t(*s);
  } else if (!v.is_null()) {
    d.TypeMismatch(v, "string");
  }
}

void ReadJson(Decoder& d, const Value& v, bool& out) {
  if (const auto* b = v.get_ptr<const Value::boolean_t*>()) {
    out = *b;
  } else if (!v.is_null()) {
    d.TypeMismatch(v, "bool");
  }
}

void ReadJson(Decoder& d, const Value& v, int32_t& out) { ReadInteger(d, v, out); }
void ReadJson(Decoder& d, const Value& v, int64_t& out) { ReadInteger(d, v, out); }
void ReadJson(Decoder& d, const Value& v, uint64_t& out) { ReadInteger(d, v, out); }

void ReadJson(Decoder& d, const Value& v, double& out) {
  if (v.is_number()) {
    out = v.get<double>();
  } else if (!v.is_null()) {
    d.TypeMismatch(v, "float64");
  }
}

void ReadJson(Decoder& /*d*/, const Value& v, Value& out) { out = v; }

// --- reading from text ---

namespace {

using Kind = internal::Token::Kind;

std::string_view KindName(Kind k) {
  switch (k) {
    case Kind::kObject:
      return "object";
    case Kind::kArray:
      return "array";
    case Kind::kString:
      return "string";
    case Kind::kFalse:
    case Kind::kTrue:
      return "bool";
    case Kind::kInteger:
    case Kind::kFloat:
      return "number";
    default:
      return "null";
  }
}

template <class Int>
void ReadInteger(TextDecoder& d, Node n, Int& out) {
  // Integers within range are the common case; every other value takes the
  // route through a Value, which says what is wrong with it.
  if (const std::optional<std::string_view> text = d.IntegerText(n)) {
    Int v{};
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    // The whole text must be used up. "2147483648" is out of range for int32_t and "-1" fails for
    // uint64_t at its sign; both go on to ReadTree, which words the error.
    if (ec == std::errc() && end == text->data() + text->size()) {
      out = v;
      return;
    }
  }
  if (!d.IsNull(n)) d.ReadTree(n, out);
}

}  // namespace

// Index of the next sibling. In [[2,3],4] the token after the inner array's own is the 2 inside
// it, so a container has to jump by t.next to reach the 4.
uint32_t TextDecoder::After(uint32_t index) const {
  const internal::Token& t = tape_[index];
  return t.kind == Kind::kArray || t.kind == Kind::kObject ? t.next : index + 1;
}

void TextDecoder::Mismatch(Node n, std::string_view wanted_type) {
  tree_.Mismatch(std::string(KindName(token(n).kind)), wanted_type);
}

// Gives a view into the text without a copy, valid only as long as the text is. An escaped string
// gets nullopt, because its raw bytes are not its value.
std::optional<std::string_view> TextDecoder::PlainString(Node n) const {
  const internal::Token& t = token(n);
  if (t.kind != Kind::kString || t.escaped) return std::nullopt;
  return text_.substr(t.begin, t.end - t.begin);
}

std::optional<std::string_view> TextDecoder::IntegerText(Node n) const {
  const internal::Token& t = token(n);
  if (t.kind != Kind::kInteger) return std::nullopt;
  return text_.substr(t.begin, t.end - t.begin);
}

void TextDecoder::ReadTree(Node n, FunctionRef<void(Decoder&, const Value&)> read) {
  // A string token's range leaves out the quotes, which the parser needs: for "ab" at offset 10,
  // begin is 11 and end is 13, and the piece taken is 4 bytes from 10.
  const internal::Token& t = token(n);
  // The scan has checked the text, so it parses as it does inside the whole;
  // should it not, that is an error rather than an exception.
  const Result<Value> v = t.kind == Kind::kString ? Parse(text_.substr(t.begin - 1, t.end - t.begin + 2))
                                                  : Parse(text_.substr(t.begin, t.end - t.begin));
  if (!v) return tree_.Fail(v.error());
  read(tree_, *v);
}

// members_ serves as a stack: each call sorts its own stretch from first on and cuts it off at the
// end, so nested objects share one buffer. Tokens alternate key and value, and After skips a
// value's contents to reach the next key.
void TextDecoder::Members(const internal::Token& object, uint32_t index,
                          FunctionRef<void(std::string_view, Node)> each) {
  // A Value holds its members sorted by key, the last of equal keys
  // winning, and is read in that order: so is this.
  const size_t first = members_.size();
  members_.reserve(first + object.count);
  for (uint32_t i = index + 1, left = object.count; left > 0; --left) {
    const internal::Token& key = tape_[i];
    const Member m{text_.substr(key.begin, key.end - key.begin), i + 1};
    size_t at = members_.size();
    members_.push_back(m);
    // An insertion sort that moves only past greater keys, so equal keys stay in text order.
    // {"b":1,"a":2,"b":3} becomes a:2, b:1, b:3, and the loop below skips b:1 for its equal
    // neighbour.
    for (; at > first && members_[at - 1].key > m.key; --at) members_[at] = members_[at - 1];
    members_[at] = m;
    i = After(i + 1);
  }
  const size_t last = members_.size();
  // `each` may read objects inside, which add to members_ and drop them again.
  for (size_t i = first; i < last; ++i) {
    if (i + 1 < last && members_[i + 1].key == members_[i].key) continue;
    // A copy, not a reference: a nested read may grow members_ and move its storage.
    const Member m = members_[i];
    each(m.key, Node{m.value});
  }
  members_.resize(first);
}

void TextDecoder::ReadObject(Node n, std::string_view type_name, std::span<const std::string_view> keys,
                             FunctionRef<void(size_t, Node)> field) {
  const internal::Token& t = token(n);
  if (t.kind != Kind::kObject) {
    if (t.kind != Kind::kNull) Mismatch(n, type_name);
    return;
  }
  const std::string_view record = ShortName(type_name);
  // FieldsInKeyOrder makes up its mind before it calls field at all, so false means that nothing
  // has been read and the sorting walk can start afresh.
  if (FieldsInKeyOrder(t, n.index, record, keys, field)) return;
  Members(t, n.index, [&](std::string_view key, Node item) {
    tree_.Member(record, keys, key, [&](size_t i) { field(i, item); });
  });
}

bool TextDecoder::FieldsInKeyOrder(const internal::Token& object, uint32_t index, std::string_view record,
                                   std::span<const std::string_view> keys,
                                   FunctionRef<void(size_t, Node)> field) {
  // The value read into each field; 0, the text's first token, for none.
  constexpr size_t kMaxFields = 32;
  if (keys.size() > kMaxFields) return false;
  uint32_t values[kMaxFields];
  std::fill_n(values, keys.size(), 0);
  for (uint32_t i = index + 1, left = object.count; left > 0; --left) {
    const internal::Token& key = tape_[i];
    const std::string_view name = text_.substr(key.begin, key.end - key.begin);
    const size_t f = FindExactKey(keys, name);
    if (f < keys.size()) {
      // Of keys that repeat, the last is read.
      values[f] = i + 1;
    } else if (tree_.opts_.disallow_unknown_fields || FindFoldedKey(keys, name) < keys.size()) {
      // An unknown key needs Member to report it, and a folded match needs the sorted order. For
      // the field "name", {"name":1,"NAME":2} sorts NAME first and ends with 1, while taking the
      // last in the text would give 2.
      return false;
    }
    i = After(i + 1);
  }
  // Members are read in the order of their keys: fields listed in another
  // order take the sorting walk.
  uint8_t read[kMaxFields];
  size_t count = 0;
  for (size_t f = 0; f < keys.size(); ++f) {
    if (values[f] == 0) continue;
    // With fields listed as b, a and both present, the test fails at a; if only one of them is
    // present, there is no order to break.
    if (count > 0 && !KeyBefore(keys[read[count - 1]], keys[f])) return false;
    read[count++] = static_cast<uint8_t>(f);
  }
  const std::string_view outer = tree_.struct_;
  internal::FieldPath& path = tree_.fields_;
  for (size_t i = 0; i < count; ++i) {
    const size_t f = read[i];
    path.push_back(keys[f]);
    tree_.struct_ = record;
    field(f, Node{values[f]});
    path.pop_back();
    tree_.struct_ = outer;
  }
  return true;
}

void TextDecoder::ReadArray(Node n, FunctionRef<std::string()> type_name, FunctionRef<void(size_t)> resize,
                            FunctionRef<void(size_t, Node)> element) {
  const internal::Token& t = token(n);
  if (t.kind != Kind::kArray) {
    if (t.kind != Kind::kNull) Mismatch(n, type_name());
    return;
  }
  resize(t.count);
  uint32_t item = n.index + 1;
  for (size_t i = 0; i < t.count; ++i, item = After(item)) element(i, Node{item});
}

void TextDecoder::ReadMap(Node n, FunctionRef<std::string()> type_name,
                          FunctionRef<void(std::string_view, Node)> entry) {
  const internal::Token& t = token(n);
  if (t.kind != Kind::kObject) {
    if (t.kind != Kind::kNull) Mismatch(n, type_name());
    return;
  }
  // Each distinct key reaches entry once, in key order, with its last value.
  Members(t, n.index, entry);
}

namespace {
// A string with escapes, or a value of another kind, read through a Value.
[[gnu::noinline]] void ReadOtherString(TextDecoder& d, Node n, std::string& out) {
  if (!d.IsNull(n)) d.ReadTree(n, out);
}
}  // namespace

void ReadJson(TextDecoder& d, Node n, std::string& out) {
  if (const std::optional<std::string_view> s = d.PlainString(n)) {
    out.assign(*s);
  } else {
    ReadOtherString(d, n, out);
  }
}

void ReadJson(TextDecoder& d, Node n, bool& out) {
  switch (d.token(n).kind) {
    case Kind::kTrue:
      out = true;
      break;
    case Kind::kFalse:
      out = false;
      break;
    case Kind::kNull:
      break;
    default:
      // Neither bool nor null: the Decoder's reader refuses the value and words the error.
      d.ReadTree(n, out);
  }
}

void ReadJson(TextDecoder& d, Node n, int32_t& out) { ReadInteger(d, n, out); }
void ReadJson(TextDecoder& d, Node n, int64_t& out) { ReadInteger(d, n, out); }
void ReadJson(TextDecoder& d, Node n, uint64_t& out) { ReadInteger(d, n, out); }

void ReadJson(TextDecoder& d, Node n, double& out) {
  if (!d.IsNull(n)) d.ReadTree(n, out);
}

void ReadJson(TextDecoder& d, Node n, Value& out) {
  // There is no test for null here: a null is stored in the target like other values.
  d.ReadTree(n, [&](Decoder&, const Value& v) { out = v; });
}

namespace internal {

namespace {
constexpr size_t kKeptTokens = 4096;
}  // namespace

Status UnmarshalText(std::string_view text, const DecodeOptions& opts,
                     FunctionRef<void(TextDecoder&, Node)> text_read,
                     FunctionRef<void(Decoder&, const Value&)> read) {
  // Each answer's tokens and lists go into the room the last one used; a
  // reader that unmarshals again while reading gets room of its own.
  struct Room {
    std::vector<Token> tape;
    std::vector<TextDecoder::Member> members;
    bool busy = false;
  };
  thread_local Room kept;
  Room own;
  Room& room = kept.busy ? own : kept;
  struct Release {
    Room& room;
    ~Release() {
      room.busy = false;
      room.members.clear();
      // A large answer does not keep its room for the rest of the process.
      if (room.tape.capacity() > kKeptTokens) std::vector<Token>().swap(room.tape);
      // clear() keeps the capacity; the swap with an empty vector is what gives the memory back.
      if (room.members.capacity() > kKeptTokens) std::vector<TextDecoder::Member>().swap(room.members);
    }
  } release{room};
  // Set only once release exists, so every way out, an exception included, clears it again.
  // release is declared after own and is therefore destroyed first, while the room it refers to
  // still exists.
  room.busy = true;
  // Text that the scan does not accept is parsed whole instead, and that outcome, value or error,
  // is the answer.
  if (!Scan(text, room.tape)) return UnmarshalWith(text, opts, read);
  TextDecoder d(text, room.tape, opts);
  d.SwapRoom(room.members);
  text_read(d, Node{0});
  Status status = d.status();
  d.SwapRoom(room.members);
  return status;
}

Status UnmarshalWith(std::string_view text, const DecodeOptions& opts,
                     FunctionRef<void(Decoder&, const Value&)> read) {
  // A syntax error returns before read runs, so the target is untouched; after a mismatch, fields
  // already read keep their new values.
  ASSIGN_OR_RETURN(const Value v, Parse(text));
  Decoder d(opts);
  read(d, v);
  return d.status();
}

}  // namespace internal
}  // namespace base::json
