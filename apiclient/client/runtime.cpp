/*
 * Spells an operation's parameters into an HTTP request and turns responses, times, unions and
 * open-ended records into typed values or an error. The builder writes path pieces straight into
 * the URL text and gathers query and headers aside, until Build joins path and server and moves
 * the parts out. An Answer goes the other way: it hands the response to the caller's storage, then
 * tests and decodes it through references into that storage. The union functions work on JSON text
 * in an optional string, overlaying base fields on writing and reading them back afterwards. The
 * record reader and writer stop at their first error.
 */
#include "apiclient/client/runtime.hpp"

#include "base/timefmt/rfc3339.hpp"
#include "base/url/url.hpp"
#include "base/yaml/convert.hpp"

namespace apiclient::client::rt {

// The server text is held as a view, so it must stay alive until Build has run.
RequestBuilder::RequestBuilder(std::string_view method, std::string_view server)
    : method_(method), server_(server) {
  // Room for the usual URL, which the path's pieces then fill without regrowing.
  url_.reserve(server.size() + kPathRoom);
  // A non-zero path_start_ marks that the path is written right behind the server's part.
  // Otherwise it stays zero, Path() covers the whole of url_, and Build has to join the two
  // itself.
  if (base::url::AppendJoinPrefix(url_, server)) path_start_ = url_.size();
}

RequestBuilder& RequestBuilder::Literal(std::string_view s) {
  url_ += s;
  return *this;
}

RequestBuilder& RequestBuilder::Segment(std::string_view s) {
  base::url::AppendEscapedPathSegment(url_, s);
  return *this;
}

// Digits and a minus sign need no escaping in a path, so the number is appended as it is.
RequestBuilder& RequestBuilder::Segment(int64_t v) {
  url_ += std::to_string(v);
  return *this;
}

RequestBuilder& RequestBuilder::Segment(const Uuid& v) {
  url_ += v.String();
  return *this;
}

void RequestBuilder::Query(std::string_view name, const std::optional<std::string>& v) {
  if (v) query_[std::string(name)].push_back(*v);
}

void RequestBuilder::Query(std::string_view name, const std::optional<int64_t>& v) {
  if (v) query_[std::string(name)].push_back(std::to_string(*v));
}

void RequestBuilder::Query(std::string_view name, const std::optional<bool>& v) {
  if (v) query_[std::string(name)].push_back(*v ? "true" : "false");
}

void RequestBuilder::Query(std::string_view name, const std::optional<base::timefmt::Time>& v) {
  if (v) query_[std::string(name)].push_back(base::timefmt::FormatRFC3339(*v));
}

void RequestBuilder::Query(std::string_view name, const std::optional<std::vector<std::string>>& v) {
  if (!v) return;
  // The lookup creates the entry, so a second call under the same name adds to the values of the
  // first instead of replacing them.
  std::vector<std::string>& values = query_[std::string(name)];
  // A present but empty list still names the parameter.
  if (v->empty()) values.emplace_back();
  values.insert(values.end(), v->begin(), v->end());
}

void RequestBuilder::DeepObject(std::string_view name,
                                const std::optional<std::map<std::string, std::string>>& v) {
  if (!v) return;
  // The bracketed text is the whole query key: name "filter" with the entry state=open is stored
  // under "filter[state]" with the value "open". An empty map adds nothing, unlike an empty list.
  for (const auto& [key, value] : *v) query_[std::string(name) + "[" + key + "]"].push_back(value);
}

void RequestBuilder::Header(std::string_view name, const std::optional<std::string>& v) {
  if (!v) return;
  // Names are compared byte for byte, so spellings that differ in case stay separate entries here.
  // An absent value has already returned and leaves an earlier one in place.
  for (auto& [n, value] : headers_) {
    if (n == name) {
      value = *v;
      return;
    }
  }
  headers_.emplace_back(std::string(name), *v);
}

void RequestBuilder::Body(std::string_view content_type, base::http::Body body) {
  content_type_ = content_type;
  body_ = std::move(body);
}

// Meant to be called once per builder: the method, headers and body are moved out, and so is the
// URL when it was spelled in place.
base::Result<base::http::Request> RequestBuilder::Build() {
  std::optional<std::string> query;
  if (!query_.empty()) query = base::url::EncodeQuery(query_);
  base::Result<std::string> url;
  // Both conditions are needed to finish in place: the server's part is already in url_, and this
  // particular path may simply be appended to it. Otherwise the path is resolved against the
  // server from its text, which can fail.
  if (path_start_ > 0 && base::url::PathAppends(Path())) {
    if (query) url_.append("?").append(*query);
    url = std::move(url_);
  } else {
    url = base::url::JoinPathText(server_, Path(), query);
  }
  // The request is made in its result's room, which is the one way out.
  base::Result<base::http::Request> out(std::in_place);
  if (!url) {
    out = base::Fail(std::move(url).error());
    return out;
  }
  base::http::Request& req = *out;
  req.url = std::move(*url);
  req.method = std::move(method_);
  // Room for the client's own headers too (credentials, user agent), which
  // its editors add next.
  std::vector<base::http::HeaderField> fields;
  fields.reserve(headers_.size() + 3);
  req.headers = base::http::Headers(std::move(fields));
  if (content_type_) req.headers.Append("Content-Type", *content_type_);
  for (auto& [name, value] : headers_) req.headers.Set(std::move(name), std::move(value));
  req.body = std::move(body_);
  return out;
}

// The order matters. The status is copied first, the body goes to the caller's string, and the
// rest of the response moves into `http`. The content type is then viewed in `http`, not in `rsp`,
// whose headers have been moved away. Both `body` and `http` must outlive this object and stay
// unchanged while it is used.
Answer::Answer(base::http::Response&& rsp, std::string& body, std::optional<base::http::Response>& http)
    : body_(body), status_(rsp.status_code) {
  body = std::move(rsp.body);
  // A moved-from string has unspecified contents, so it is cleared to keep leftovers out of
  // `http`.
  rsp.body.clear();
  http = std::move(rsp);
  if (const std::string* type = http->headers.Find("Content-Type")) content_type_ = *type;
}

bool Answer::Json(int code) const {
  // A substring test, so "application/problem+json" and "application/json; charset=utf-8" both
  // match. It is case-sensitive.
  return status_ == code && content_type_.find("json") != std::string_view::npos;
}

bool Answer::Media(int code, std::string_view media) const {
  // Parameters count here: "text/plain; charset=utf-8" does not match "text/plain".
  return status_ == code && content_type_ == media;
}

bool Answer::Yaml(int code) const {
  return status_ == code && content_type_.find("yaml") != std::string_view::npos;
}

base::Result<base::json::Value> Answer::YamlDocument() const {
  // Converting to a JSON value lets DecodeYaml use the same decoding rules as JSON answers.
  return base::yaml::FirstDocumentToJson(body_);
}

void TimeField(base::json::Writer& w, std::string_view key, const base::timefmt::Time& v) {
  w.Key(key);
  w.String(base::timefmt::FormatRFC3339(v));
}

void TimeField(base::json::Writer& w, std::string_view key, const std::optional<base::timefmt::Time>& v) {
  if (v) return TimeField(w, key, *v);
  w.Key(key);
  w.Null();
}

void TimeFieldOmitEmpty(base::json::Writer& w, std::string_view key,
                        const std::optional<base::timefmt::Time>& v) {
  if (v) TimeField(w, key, *v);
}

void ReadTime(base::json::Decoder& d, const base::json::Value& x, base::timefmt::Time& out) {
  // Null leaves `out` as it was, so the result is the zero time only if the caller passed in a
  // fresh one.
  if (x.is_null()) return;
  const auto* text = x.get_ptr<const base::json::Value::string_t*>();
  if (!text) return d.TypeMismatch(x, "time.Time");
  base::Result<base::timefmt::Time> t = base::timefmt::ParseRFC3339(*text);
  if (!t) return d.Fail(t.error());
  out = *t;
}

void ReadTime(base::json::Decoder& d, const base::json::Value& x, std::optional<base::timefmt::Time>& out) {
  if (x.is_null()) {
    out.reset();
    return;
  }
  // Reading goes through a local, so after a failed read `out` holds a default time, not its
  // earlier value. Callers must go by the decoder's status.
  base::timefmt::Time t;
  ReadTime(d, x, t);
  out = t;
}

void ReadTime(base::json::TextDecoder& d, base::json::Node x, base::timefmt::Time& out) {
  if (d.IsNull(x)) return;
  // The quick path parses the string's view directly. When there is no plain view, the node is
  // read as a tree and the Decoder overload supplies the time or the type error.
  const std::optional<std::string_view> text = d.PlainString(x);
  if (!text)
    return d.ReadTree(x, [&](base::json::Decoder& td, const base::json::Value& v) { ReadTime(td, v, out); });
  base::Result<base::timefmt::Time> t = base::timefmt::ParseRFC3339(*text);
  if (!t) return d.Fail(t.error());
  out = *t;
}

void ReadTime(base::json::TextDecoder& d, base::json::Node x, std::optional<base::timefmt::Time>& out) {
  if (d.IsNull(x)) {
    out.reset();
    return;
  }
  base::timefmt::Time t;
  ReadTime(d, x, t);
  out = t;
}

namespace {

// What a union keeps, read as an object; null (or nothing kept) is an object
// without members. Anything else fails with the reader's own error.
base::Result<base::json::Value> KeptObject(const base::json::Value& v) {
  if (v.is_null()) return base::json::Value::object();
  if (!v.is_object()) {
    base::json::Decoder d;
    d.TypeMismatch(v, "map[string]json.RawMessage");
    return base::Fail(d.status().error());
  }
  return v;
}

// Reads the base fields present in `object`; the first failure stops.
base::Status ReadBase(const base::json::Value& object, BaseFields<std::string> base) {
  // An absent key leaves its field alone, and fields read before a failure keep their new values.
  for (const auto& [key, field] : base) {
    auto it = object.find(key);
    if (it == object.end()) continue;
    base::Status s = base::json::Decode(*it, *field);
    if (!s) return base::Fail(base::Errorf("error reading '%s': %w", key, s.error()));
  }
  return base::Ok();
}

}  // namespace

// An absent union starts as an empty object. If the kept text can't be parsed or the result can't
// be encoded, `raw` is cleared; if the patch can't be parsed, it is left untouched.
base::Status MergeInto(std::optional<std::string>& raw, std::string_view patch) {
  base::json::Value held = base::json::Value::object();
  if (raw) {
    base::Result<base::json::Value> parsed = base::json::Parse(*raw);
    if (!parsed) {
      raw.reset();
      return base::Fail(parsed.error());
    }
    held = std::move(*parsed);
  }
  ASSIGN_OR_RETURN(base::json::Value update, base::json::Parse(patch));
  // Follows JSON Merge Patch: null removes a key, objects merge and other values replace. Merging
  // {"b":null,"c":3} into {"a":1,"b":2} gives {"a":1,"c":3}.
  held.merge_patch(update);
  base::Result<std::string> merged = base::json::Marshal(held);
  if (!merged) {
    raw.reset();
    return base::Fail(merged.error());
  }
  raw = std::move(*merged);
  return base::Ok();
}

base::Result<std::string> UnionDiscriminator(const std::optional<std::string>& raw, std::string_view key) {
  ASSIGN_OR_RETURN(base::json::Value v, base::json::Parse(raw ? std::string_view(*raw) : std::string_view()));
  // Stays empty if the key is not found, so a missing discriminator is no error at this point.
  std::string out;
  const std::string_view keys[] = {key};
  base::json::Decoder d;
  d.ReadObject(v, "struct { Discriminator string }", keys,
               [&](size_t, const base::json::Value& x) { d.Read(x, out); });
  TRY(d.status());
  return out;
}

base::Result<std::string> UnionMarshal(const std::optional<std::string>& raw,
                                       BaseFields<const std::string> base) {
  base::json::Value object = base::json::Value::object();
  if (raw) {
    ASSIGN_OR_RETURN(base::json::Value kept, base::json::Parse(*raw));
    ASSIGN_OR_RETURN(object, KeptObject(kept));
  }
  // Base fields win over kept members: kept {"type":"a","x":1} with the base field type set to "b"
  // becomes {"type":"b","x":1}. Encoding each field on its own first lets an error name its key.
  for (const auto& [key, field] : base) {
    base::Result<std::string> encoded = base::json::Marshal(*field);
    if (!encoded) return base::Fail(base::Errorf("error marshaling '%s': %w", key, encoded.error()));
    object[std::string(key)] = *field;
  }
  return base::json::Marshal(object);
}

base::Status UnionUnmarshal(std::string_view data, std::optional<std::string>& raw,
                            BaseFields<std::string> base) {
  // The text is kept verbatim before it is parsed, so it remains in `raw` even if a later step
  // fails.
  raw = std::string(data);
  ASSIGN_OR_RETURN(base::json::Value v, base::json::Parse(data));
  ASSIGN_OR_RETURN(base::json::Value object, KeptObject(v));
  return ReadBase(object, base);
}

void UnionRead(base::json::Decoder& d, const base::json::Value& x, std::optional<std::string>& raw,
               BaseFields<std::string> base) {
  // Here there is a parsed value and no source text, so the kept JSON is a fresh encoding of it.
  base::Result<std::string> kept = base::json::Marshal(x);
  if (!kept) return d.Fail(kept.error());
  raw = std::move(*kept);
  base::Result<base::json::Value> object = KeptObject(x);
  if (!object) return d.Fail(object.error());
  base::Status s = ReadBase(*object, base);
  if (!s) d.Fail(s.error());
}

base::Error UnknownDiscriminator(std::string_view value) {
  return base::NewError("unknown discriminator value: " + std::string(value));
}

void WriteMarshaled(base::json::Writer& w, const base::Result<std::string>& json) {
  if (!json) return w.Fail(json.error());
  w.Raw(*json);
}

void AdditionalWriter::Encoded(std::string_view key, base::Result<std::string> json) {
  // The first error sticks until Finish reports it.
  if (error_) return;
  if (!json) {
    error_ = base::Errorf("error marshaling '%s': %w", key, json.error());
    return;
  }
  // A later member replaces an earlier one with the same key, so Rest must follow the named fields
  // for kept keys to win.
  members_.insert_or_assign(std::string(key), std::move(*json));
}

void AdditionalWriter::Finish(base::json::Writer& w) {
  // Checked before the object is opened, so a failed record writes no partial object.
  if (error_) return w.Fail(*error_);
  w.BeginObject();
  for (const auto& [key, json] : members_) {
    w.Key(key);
    w.Raw(json);
  }
  w.EndObject();
}

// Keeps a pointer into `x`, which must outlive the reader. For null the pointer stays unset, and
// Field and Rest then do nothing.
AdditionalReader::AdditionalReader(base::json::Decoder& d, const base::json::Value& x) : d_(d) {
  if (x.is_null()) return;
  object_ = x.get_ptr<const base::json::Value::object_t*>();
  if (!object_) {
    d_.TypeMismatch(x, "map[string]json.RawMessage");
    failed_ = true;
  }
}

const base::json::Value* AdditionalReader::Take(std::string_view key) {
  if (!object_ || failed_) return nullptr;
  auto it = object_->find(std::string(key));
  if (it == object_->end()) return nullptr;
  // Just the keys that were found are recorded, so Rest can compare counts: three members with
  // three taken means nothing is left, and its map stays absent. Named fields must therefore be
  // read before Rest.
  taken_.insert(it->first);
  return &it->second;
}

void AdditionalReader::Fail(base::Error err) {
  // The flag makes later Field and Rest calls return early.
  failed_ = true;
  d_.Fail(std::move(err));
}

}  // namespace apiclient::client::rt
