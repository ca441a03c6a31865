/*
 * Lays out JSON text straight into the caller's string, with a stack of open objects and arrays
 * deciding where commas, line ends and indentation go. A value first passes through BeforeValue,
 * which either uses up a pending key or starts a new item. Json walks a value tree through the
 * public calls, and Raw feeds checked text through the same steps token by token, so both take the
 * same layout. Text keeps coming after an error, so the output counts only once Finish, called
 * last, has succeeded.
 */
#include "base/json/writer.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace base::json {

// Needs an open level. The depth already includes that level, so members of the outermost object
// are indented by two spaces.
void Writer::NextItem() {
  Level& level = stack_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  if (opts_.indent) {
    out_ += '\n';
    out_.append(2 * stack_.size(), ' ');
  }
}

// After a key the comma and the line start are already out, so only the flag is cleared. With
// nothing open, no separator is written.
void Writer::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
  } else if (!stack_.empty()) {
    if (stack_.back().object) Fail(Error("json: writer: value in an object without a key"));
    NextItem();
  }
}

void Writer::Open(char c, bool object) {
  BeforeValue();
  out_ += c;
  stack_.push_back({object, true});
}

// A key still waiting for its value also counts as unbalanced. On a mismatch nothing is written
// and the stack stays as it was.
void Writer::Close(char c, bool object) {
  if (stack_.empty() || stack_.back().object != object || after_key_) {
    Fail(Error("json: writer: unbalanced end of object or array"));
    return;
  }
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  // The level is popped first, so the bracket lines up with the line that opened it; an empty
  // object or array closes on the same line as "{}" or "[]".
  if (opts_.indent && !empty) {
    out_ += '\n';
    out_.append(2 * stack_.size(), ' ');
  }
  out_ += c;
}

void Writer::BeginObject() { Open('{', true); }
void Writer::EndObject() { Close('}', true); }
void Writer::BeginArray() { Open('[', false); }
void Writer::EndArray() { Close(']', false); }

void Writer::Key(std::string_view key) {
  if (stack_.empty() || !stack_.back().object || after_key_) {
    Fail(Error("json: writer: key outside an object"));
    return;
  }
  NextItem();
  AppendString(out_, key, opts_.escape_html);
  out_ += opts_.indent ? ": " : ":";
  after_key_ = true;
}

void Writer::String(std::string_view s) {
  BeforeValue();
  AppendString(out_, s, opts_.escape_html);
}

void Writer::Int(int64_t v) {
  BeforeValue();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::Uint(uint64_t v) {
  BeforeValue();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::Double(double v) {
  BeforeValue();
  if (!AppendFloat(out_, v)) {
    Fail(Error(std::string("json: unsupported value: ") + (std::isnan(v) ? "NaN" : v > 0 ? "+Inf" : "-Inf")));
    // A placeholder keeps the text well formed after the error, so later calls can go on laying
    // out members.
    out_ += "null";
  }
}

void Writer::Bool(bool v) {
  BeforeValue();
  out_ += v ? "true" : "false";
}

void Writer::Null() {
  BeforeValue();
  out_ += "null";
}

void Writer::Json(const Value& v) {
  using Type = Value::value_t;
  switch (v.type()) {
    case Type::null:
      Null();
      return;
    case Type::boolean:
      Bool(*v.get_ptr<const Value::boolean_t*>());
      return;
    case Type::number_integer:
      Int(*v.get_ptr<const Value::number_integer_t*>());
      return;
    case Type::number_unsigned:
      Uint(*v.get_ptr<const Value::number_unsigned_t*>());
      return;
    case Type::number_float:
      Double(*v.get_ptr<const Value::number_float_t*>());
      return;
    case Type::string:
      String(*v.get_ptr<const Value::string_t*>());
      return;
    case Type::object:
      BeginObject();
      for (const auto& [key, item] : *v.get_ptr<const Value::object_t*>()) {
        Key(key);
        Json(item);
      }
      EndObject();
      return;
    case Type::array:
      BeginArray();
      for (const auto& item : *v.get_ptr<const Value::array_t*>()) Json(item);
      EndArray();
      return;
    case Type::binary:
    case Type::discarded:
      break;
  }
  // Binary and discarded values have no JSON form; null takes their place in the text.
  Fail(Error(Sprintf("json: unsupported type: %s", v.type_name())));
  Null();
}

// Copies a string token of checked JSON text, applying the HTML escapes (the
// other escapes of the token stay as they were written).
void Writer::RawString(std::string_view token) {
  if (!opts_.escape_html) {
    out_.append(token);
    return;
  }
  size_t start = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    const char c = token[i];
    const char* esc = nullptr;
    size_t len = 1;
    if (c == '<') {
      esc = "\\u003c";
    } else if (c == '>') {
      esc = "\\u003e";
    } else if (c == '&') {
      esc = "\\u0026";
    } else if (c == '\xE2' && i + 2 < token.size() && token[i + 1] == '\x80' &&
               (token[i + 2] == '\xA8' || token[i + 2] == '\xA9')) {
      esc = token[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      len = 3;
    }
    if (!esc) continue;
    out_.append(token.substr(start, i - start));
    out_ += esc;
    // The loop adds one more to i: for the three bytes of U+2028, i moves by 2 here and start
    // lands just after them.
    i += len - 1;
    start = i + 1;
  }
  out_.append(token.substr(start));
}

// The whole text is checked before a byte of it is written, and the scan below relies on that: it
// looks for closing quotes without a bounds check.
void Writer::Raw(std::string_view json) {
  bool valid = false;
  try {
    valid = Value::accept(json.begin(), json.end());
  } catch (const std::exception& e) {
    Fail(Error(Sprintf("json: %s", e.what())));
  }
  if (!valid) {
    Fail(Error("json: invalid raw JSON value"));
    Null();
    return;
  }
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (size_t i = 0; i < json.size();) {
    const char c = json[i];
    // The input's own spacing and separators are dropped, since the layout calls write theirs.
    if (blank(c) || c == ',' || c == ':') {
      ++i;
    } else if (c == '{' || c == '[') {
      Open(c, c == '{');
      ++i;
    } else if (c == '}' || c == ']') {
      Close(c, c == '}');
      ++i;
    } else if (c == '"') {
      // A backslash skips two characters, so an escaped quote does not end the token.
      size_t j = i + 1;
      while (json[j] != '"') j += json[j] == '\\' ? 2 : 1;
      const std::string_view token = json.substr(i, j + 1 - i);
      // In an open object with no key pending, a string can only be a member name.
      if (!stack_.empty() && stack_.back().object && !after_key_) {
        NextItem();
        RawString(token);
        out_ += opts_.indent ? ": " : ":";
        after_key_ = true;
      } else {
        BeforeValue();
        RawString(token);
      }
      i = j + 1;
    } else {
      size_t j = i;
      while (j < json.size() && !blank(json[j]) && json[j] != ',' && json[j] != '}' && json[j] != ']') ++j;
      BeforeValue();
      // Numbers and literals are copied as written: -1.5e3 stays "-1.5e3".
      out_.append(json.substr(i, j - i));
      i = j;
    }
  }
}

void Writer::Fail(Error err) {
  if (!error_) error_ = std::move(err);
}

Status Writer::Finish() {
  // An earlier error is more telling than the open levels it may have left behind, so the balance
  // is checked only without one.
  if (!error_ && (!stack_.empty() || after_key_)) Fail(Error("json: writer: unclosed object or array"));
  if (error_) return base::Fail(*error_);
  if (opts_.trailing_newline) out_ += '\n';
  return Ok();
}

}  // namespace base::json
