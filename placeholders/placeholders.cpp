/*
 * Finds "${...}" placeholders in text and replaces them with values from a flat map.
 * SubstituteInMap walks a JSON tree and passes each string to SubstituteInString, which locates
 * the placeholders and sends each one to ReplacePlaceholder. There the path is cut into segments,
 * a resources descriptor is completed from context entries, and the joined key is looked up, first
 * whole and then by ever shorter prefixes. The keys that supplied values travel back up and are
 * recorded per field path, while a failure stops the walk and is wrapped with the field's name.
 */
#include "placeholders/placeholders.hpp"

#include <span>

#include "base/json/writer.hpp"
#include "base/tmpl/strconv.hpp"
#include "base/tmpl/unicode.hpp"

namespace placeholders {
namespace {

using base::Errorf;
using base::Fail;

bool IsPathChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == '[' || c == ']' || c == '#' || c == '/' || c == '"' || c == '\'';
}

// The length of the placeholder that starts at `s[0]`, or 0.
size_t PlaceholderAt(std::string_view s) {
  // For "${a.b}x" this gives 6. An empty path, a character outside the path set or a missing "}"
  // gives 0, so "${}" and "${a b}" are plain text and not errors.
  if (!s.starts_with("${")) return 0;
  size_t i = 2;
  while (i < s.size() && IsPathChar(s[i])) ++i;
  if (i == 2 || i >= s.size() || s[i] != '}') return 0;
  return i + 1;
}

bool WholePlaceholder(std::string_view s) { return !s.empty() && PlaceholderAt(s) == s.size(); }

enum class Tok { kIdent, kString, kChar, kEnd };
struct Token {
  Tok kind;
  std::string_view text;
};

// Cuts a placeholder path into identifiers, quoted strings and single
// characters, skipping nothing.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  Token Next() {
    if (pos_ >= s_.size()) return {Tok::kEnd, {}};
    size_t start = pos_;
    auto [rune, width] = base::tmpl::unicode::DecodeRune(s_.substr(pos_));
    if (IdentRune(rune, true)) {
      pos_ += width;
      while (pos_ < s_.size()) {
        auto d = base::tmpl::unicode::DecodeRune(s_.substr(pos_));
        if (!IdentRune(d.rune, false)) break;
        pos_ += d.width;
      }
      return {Tok::kIdent, s_.substr(start, pos_ - start)};
    }
    pos_ += width;
    // A single quote is not handled here because ParsePlaceholder has already turned it into a
    // double quote.
    if (rune == '"' || rune == '`') {
      ScanQuoted(static_cast<char>(rune));
      return {Tok::kString, s_.substr(start, pos_ - start)};
    }
    return {Tok::kChar, s_.substr(start, pos_ - start)};
  }

 private:
  static bool IdentRune(char32_t r, bool first) {
    if (r == '_' || base::tmpl::unicode::IsLetter(r) || base::tmpl::unicode::IsDigit(r)) return true;
    // These three may continue an identifier but not start one: "dns#my-id" is one token, while
    // "-a" begins with a single character token.
    return !first && (r == '-' || r == '#' || r == '/');
  }

  // Up to and with the closing quote; an unclosed text ends at a line break
  // (double quotes) or at the end, and then fails to unquote.
  void ScanQuoted(char quote) {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == quote) {
        ++pos_;
        return;
      }
      if (quote == '"' && c == '\n') return;
      // A backslash in double quotes takes the next character with it, so an escaped quote does
      // not close the text. The bounds check keeps pos_ from passing the end when the backslash
      // comes last.
      pos_ += (quote == '"' && c == '\\' && pos_ + 1 < s_.size()) ? 2 : 1;
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

bool BracketContentOk(std::string_view s) {
  auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  // At least two characters are required, the first a letter or digit: "bc" passes, "b" and "-b"
  // do not.
  if (s.size() < 2 || !alnum(s[0])) return false;
  for (char c : s.substr(1)) {
    if (!alnum(c) && c != '.' && c != '-' && c != '_' && c != '#' && c != '/') return false;
  }
  return true;
}

std::string Join(const std::vector<std::string>& segs, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += '/';
    out += segs[i];
  }
  return out;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  // The search resumes after each match, so replaced text is not scanned again. `from` must not be
  // empty, or the position would stop advancing.
  for (size_t pos = 0;;) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) {
      out.append(s.substr(pos));
      return out;
    }
    out.append(s.substr(pos, hit - pos)).append(to);
    pos = hit + from.size();
  }
}

const Json* Lookup(const SubstitutionMap& subs, std::string_view key) {
  auto it = subs.find(key);
  // A null pointer means that the key is absent; a key stored with a JSON null still gives a valid
  // pointer.
  return it == subs.end() ? nullptr : &it->second;
}

// Follows `rest` down through nested objects and returns a copy of what it reaches. A null met on
// the way is a failure here, unlike a null stored directly under the full key, which
// ReplacePlaceholder accepts.
base::Result<Json> GetNestedValue(const Json& start, std::span<const std::string> rest) {
  const Json* v = &start;
  for (const std::string& seg : rest) {
    if (!v->is_object())
      return Fail(Errorf("interface conversion error, key '%s' expected to contain map: ", seg));
    auto it = v->find(seg);
    if (it == v->end()) return Fail(Errorf("key not found: %s", seg));
    if (it->is_null()) return Fail(Errorf("key conteins null value: %s", seg));
    v = &*it;
  }
  return *v;
}

struct Resolved {
  Json value;
  std::string key;
};

base::Result<Resolved> ReplacePlaceholder(std::string_view whole, const SubstitutionMap& subs) {
  // `whole` must be a complete placeholder: dropping three characters removes the leading "${" and
  // the closing "}".
  ASSIGN_OR_RETURN(std::vector<std::string> segs, ParsePlaceholder(whole.substr(2, whole.size() - 3)));
  TRY(CompleteResourceDescriptor(segs, whole, [&](std::string_view what) -> std::optional<std::string> {
    const Json* v = Lookup(subs, what == "id" ? "context/res/id" : "context/res/class");
    // A context entry that is not a string counts as missing, which leads to the "unknown resource
    // id" or "class" failure.
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
  }));
  std::string key = Join(segs, segs.size());
  // The full key wins over any prefix and may hold a value of any kind, null included.
  if (const Json* v = Lookup(subs, key)) return Resolved{*v, key};
  // Tries the longer prefixes first: for a/b/c it looks up "a/b" and then "a". The first one
  // present decides the outcome, even if the rest of the path then fails inside it.
  for (size_t n = segs.size(); n-- > 1;) {
    std::string prefix = Join(segs, n);
    const Json* v = Lookup(subs, prefix);
    if (v == nullptr) continue;
    std::span<const std::string> rest(segs.begin() + static_cast<std::ptrdiff_t>(n), segs.end());
    if (v->is_string()) {
      std::string ref = v->get<std::string>();
      // A string is treated as a path to extend. "app" with the rest outputs, host becomes
      // "app/.outputs.host", while "app/.x" already has its "/." and only gains further dotted
      // parts.
      if (ref.find("/.") == std::string::npos) ref += '/';
      // Dots inside a segment are escaped so that they do not read as separators: a.b is added as
      // ".a\.b".
      for (const std::string& seg : rest) ref += "." + ReplaceAll(seg, ".", "\\.");
      // The recorded key is the prefix that was found in the map, not the full path asked for.
      return Resolved{Json(std::move(ref)), prefix};
    }
    if (v->is_object()) {
      base::Result<Json> nested = GetNestedValue(*v, rest);
      if (!nested) return Fail(Errorf("can not replace `%s`: %w", whole, nested.error()));
      return Resolved{std::move(*nested), prefix};
    }
    base::Result<std::string> text = base::json::Marshal(*v);
    // A value that cannot be marshalled, such as NaN, is still printed in the message through
    // Sprintf.
    return Fail(Errorf("can not replace `%s`, `%s` must be map or path", whole,
                       text ? *text : base::Sprintf("%v", *v)));
  }
  return Fail(Errorf("can not replace `%s`, not found", whole));
}

base::Result<std::string> FormatSubstitution(const Json& v, std::string_view key) {
  // Strings go in without JSON quotes; other values become their JSON text, so 8080 gives "8080"
  // and null gives "null".
  if (v.is_string()) return v.get<std::string>();
  base::Result<std::string> text = base::json::Marshal(v);
  if (!text) return Fail(Errorf("marshalling value for placeholder ${%s}: %w", key, text.error()));
  return text;
}

// Carries a failure up through the walk; `placeholder` holds the whole text of the failing string,
// not just the part that failed.
struct Failure {
  base::Error err;
  std::string placeholder;
  std::string field;
};

// Rewrites strings in place while descending the tree. It holds the map and the record of used
// keys by reference, so both must outlive the walk.
class TreeWalk {
 public:
  TreeWalk(const SubstitutionMap& subs, bool keep, KeysUsed& used) : subs_(subs), keep_(keep), used_(used) {}

  std::optional<Failure> Map(Json& m, const std::string& path) {
    for (auto& [key, value] : m.items()) {
      std::string field = path.empty() ? key : path + "/" + key;
      if (value.is_string()) {
        if (auto f = String(value, field, key, true)) return f;
      } else if (value.is_object()) {
        if (auto f = Map(value, field)) return f;
      } else if (value.is_array()) {
        if (auto f = List(value, field)) {
          // A list has no key of its own, so a failure inside it is reported under the key that
          // holds the list. The renaming repeats on the way up, and the outermost list on the path
          // gives the final name.
          f->field = key;
          return f;
        }
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<Failure> List(Json& l, const std::string& path) {
    for (size_t i = 0; i < l.size(); ++i) {
      Json& value = l[i];
      std::string field = path + "/" + base::Sprintf("[%d]", i);
      if (value.is_string()) {
        if (auto f = String(value, field, "", false)) return f;
      } else if (value.is_object()) {
        if (auto f = Map(value, field)) return f;
      } else if (value.is_array()) {
        if (auto f = List(value, field)) return f;
      }
    }
    return std::nullopt;
  }

  std::optional<Failure> String(Json& value, const std::string& field, std::string key,
                                bool unescape_braces) {
    // `text` refers to storage inside `value`, so `value` may be overwritten only after the last
    // use of `text`.
    const std::string& text = value.get_ref<const std::string&>();
    base::Result<Substituted> r = SubstituteInString(text, subs_, keep_);
    if (!r) return Failure{r.error(), text, std::move(key)};
    // Unescaping comes after substitution, otherwise "$\{x}" would turn into "${x}" in time to be
    // taken for a placeholder. Strings that are direct list elements keep the backslash.
    if (unescape_braces && r->value.is_string()) {
      r->value = ReplaceAll(r->value.get_ref<const std::string&>(), "\\{", "{");
    }
    value = std::move(r->value);
    // A field gets an entry only if something was substituted in it; indexing used_ earlier would
    // leave empty entries.
    if (!r->keys.empty()) {
      auto& record = used_[field];
      for (const std::string& k : r->keys) record[k] = true;
    }
    return std::nullopt;
  }

  const SubstitutionMap& subs_;
  bool keep_;
  KeysUsed& used_;
};

}  // namespace

std::string PlaceholderReplaceError::Message() const {
  std::string out = base::Sprintf("placeholder `%s` for field `%s`", Placeholder, Field);
  if (Err) out += ": " + Err->Message();
  return out;
}

base::Error NewPlaceholderParsingError(std::optional<base::Error> err, std::string placeholder,
                                       std::string field) {
  return base::Error::OfKind(PlaceholderReplaceError{
      .Err = std::move(err), .Placeholder = std::move(placeholder), .Field = std::move(field)});
}

base::Result<std::vector<std::string>> ParsePlaceholder(std::string_view text) {
  // Single quotes become double quotes so that one quoting rule serves both forms; failure texts
  // therefore show double quotes.
  std::string path = ReplaceAll(text, "'", "\"");
  Scanner scan(path);
  std::vector<std::string> segs;
  for (;;) {
    Token t = scan.Next();
    switch (t.kind) {
      case Tok::kEnd:
        return segs;
      case Tok::kIdent:
        // Tokens are views into the local `path`, so segments must be copied out. No dot is
        // demanded before an identifier: "a['b-c']d" gives a, b-c, d.
        segs.emplace_back(t.text);
        continue;
      case Tok::kString:
        return Fail(Errorf("unacceptable placeholder format: %s", t.text));
      case Tok::kChar:
        break;
    }
    if (t.text == ".") {
      Token next = scan.Next();
      // At the end of the input the token text is empty, so "a." is reported as "." and "a..b" as
      // "..".
      if (next.kind != Tok::kIdent) return Fail(Errorf("unacceptable placeholder format: .%s", next.text));
      segs.emplace_back(next.text);
    } else if (t.text == "[") {
      Token quoted = scan.Next();
      std::optional<std::string> content;
      if (quoted.kind == Tok::kString) content = base::tmpl::Unquote(quoted.text);
      // Covers both a token that is not a quoted string and a quoted text that does not unquote,
      // such as an unclosed one.
      if (!content) return Fail(Errorf("bracketed string should be quoted: %s", quoted.text));
      if (!BracketContentOk(*content)) {
        return Fail(Errorf("bracketed string contains unacceptable characters: %s", quoted.text));
      }
      segs.push_back(std::move(*content));
      Token close = scan.Next();
      if (close.kind != Tok::kChar || close.text != "]") {
        return Fail(Errorf("bracket must be closed: %s", close.text));
      }
    } else {
      return Fail(Errorf("unacceptable placeholder format: %s", t.text));
    }
  }
}

bool IsPlaceholder(const Json& v) {
  return v.is_string() && WholePlaceholder(v.get_ref<const std::string&>());
}

bool ContainsPlaceholder(const Json& v) {
  return v.is_string() && !FindPlaceholders(v.get_ref<const std::string&>()).empty();
}

std::vector<std::string_view> FindPlaceholders(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t pos = text.find("${"); pos != std::string_view::npos; pos = text.find("${", pos)) {
    size_t len = PlaceholderAt(text.substr(pos));
    if (len == 0) {
      // Steps on by one character only, since a real placeholder may start inside the failed one:
      // in "${${a}}" the outer attempt stops at the second "$", and "${a}" is then found.
      ++pos;
      continue;
    }
    // The results are views into `text`, which must outlive them; SubstituteInString relies on
    // this to work out their offsets.
    out.push_back(text.substr(pos, len));
    pos += len;
  }
  return out;
}

base::Status CompleteResourceDescriptor(
    std::vector<std::string>& segments, std::string_view whole,
    const std::function<std::optional<std::string>(std::string_view what)>& context) {
  if (segments.size() < 2 || segments[0] != "resources") return base::Ok();
  std::string_view desc = segments[1];
  std::string id;
  // The id is cut off before the class is sought, so that a dot in the id, as in "dns#my.id", is
  // not taken for the start of a class.
  size_t hash = desc.find('#');
  if (hash != std::string_view::npos) {
    id = std::string(desc.substr(hash + 1));
    desc = desc.substr(0, hash);
  } else {
    std::optional<std::string> ctx = context("id");
    if (!ctx) return Fail(Errorf("can not replace `%s`, unknown resource id", whole));
    id = std::move(*ctx);
  }
  std::string type;
  std::string cls;
  // The first dot ends the type, so any further dots belong to the class.
  size_t dot = desc.find('.');
  if (dot != std::string_view::npos) {
    type = std::string(desc.substr(0, dot));
    cls = std::string(desc.substr(dot + 1));
  } else {
    type = std::string(desc);
    std::optional<std::string> ctx = context("class");
    if (!ctx) return Fail(Errorf("can not replace `%s`, unknown resource class", whole));
    cls = std::move(*ctx);
  }
  // With class "default" and id "x" from the context, "dns" becomes "dns.default#x". A slash in
  // the type is escaped because Join uses slashes between segments: "a/b.c#i" becomes "a\/b.c#i".
  segments[1] = ReplaceAll(type, "/", "\\/") + "." + cls + "#" + id;
  return base::Ok();
}

base::Result<Substituted> SubstituteInString(std::string_view text, const SubstitutionMap& subs,
                                             bool keepUnresolved) {
  if (WholePlaceholder(text)) {
    base::Result<Resolved> r = ReplacePlaceholder(text, subs);
    if (!r) {
      // Applies to every failure of ReplacePlaceholder, a malformed path included, and records no
      // key.
      if (keepUnresolved) return Substituted{Json(text), {}};
      return Fail(r.error());
    }
    Substituted out;
    out.keys.insert(r->key);
    // Numbers, booleans and null fall to the other branch and become strings, so "${port}" gives
    // "8080" and not 8080.
    if (r->value.is_string() || r->value.is_array() || r->value.is_object()) {
      out.value = std::move(r->value);
    } else {
      ASSIGN_OR_RETURN(std::string s, FormatSubstitution(r->value, r->key));
      out.value = std::move(s);
    }
    return out;
  }
  // One pass over the text as written: a substituted value is never searched
  // for placeholders again, so a value holding "${...}" stays as it is.
  Substituted out;
  std::string result;
  size_t pos = 0;
  for (std::string_view ph : FindPlaceholders(text)) {
    // The view points into `text`, so the pointer difference is its offset. In "x-${a}-y" it is 2:
    // "x-" is copied, `pos` moves to 6, and "-y" is left for the append after the loop.
    size_t at = static_cast<size_t>(ph.data() - text.data());
    result.append(text.substr(pos, at - pos));
    pos = at + ph.size();
    base::Result<Resolved> r = ReplacePlaceholder(ph, subs);
    if (!r) {
      if (!keepUnresolved) return Fail(r.error());
      result.append(ph);
      continue;
    }
    ASSIGN_OR_RETURN(std::string s, FormatSubstitution(r->value, r->key));
    result.append(s);
    out.keys.insert(r->key);
  }
  result.append(text.substr(pos));
  out.value = std::move(result);
  return out;
}

base::Result<KeysUsed> SubstituteInMap(Json& tree, const SubstitutionMap& subs, bool keepUnresolved) {
  KeysUsed used;
  // A tree that is not an object is left untouched and reports no keys, even if it is a string
  // holding a placeholder.
  if (!tree.is_object()) return used;
  TreeWalk walk(subs, keepUnresolved, used);
  if (std::optional<Failure> f = walk.Map(tree, "")) {
    return Fail(
        NewPlaceholderParsingError(std::move(f->err), std::move(f->placeholder), std::move(f->field)));
  }
  return used;
}

}  // namespace placeholders
