// The hand-written half of every generated operation: building requests,
// reading answers, the JSON rules of times, unions and records that keep
// unknown keys. Only generated sources include it (it pulls in the JSON
// library); the generated code calls these and decides nothing itself.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/client/types.hpp"
#include "base/json/json.hpp"
#include "base/url/escape.hpp"

namespace apiclient::client::rt {

// One request of one operation: path pieces, query pairs, header
// parameters and the body, put together by Build.
class RequestBuilder {
 public:
  RequestBuilder(std::string_view method, std::string_view server);

  // A piece of the path template, as it stands.
  RequestBuilder& Literal(std::string_view s);
  // A path parameter in the "simple" style, escaped as one segment.
  RequestBuilder& Segment(std::string_view s);
  RequestBuilder& Segment(int64_t v);
  RequestBuilder& Segment(const Uuid& v);

  // Query parameters in the "form" style with explode; an absent value adds
  // nothing, a present list one pair per element (one empty pair when empty).
  void Query(std::string_view name, const std::optional<std::string>& v);
  void Query(std::string_view name, const std::optional<int64_t>& v);
  void Query(std::string_view name, const std::optional<bool>& v);
  void Query(std::string_view name, const std::optional<base::timefmt::Time>& v);
  void Query(std::string_view name, const std::optional<std::vector<std::string>>& v);
  // "deepObject": one pair name[key]=value per entry.
  void DeepObject(std::string_view name, const std::optional<std::map<std::string, std::string>>& v);
  // A header parameter in the "simple" style; replaces an earlier value.
  void Header(std::string_view name, const std::optional<std::string>& v);

  // The raw body and its content type (added to the request's headers);
  // the type is read when the request is built.
  void Body(std::string_view content_type, base::http::Body body);

  // Resolves the path against the server (keeping its base path), encodes
  // the query with its names sorted, and makes the request.
  base::Result<base::http::Request> Build();

 private:
  static constexpr size_t kPathRoom = 96;
  // The path as it is put together: right behind the server's part of the
  // URL where joining the two is appending (the usual case, so that the URL
  // is spelled in place), else alone.
  std::string_view Path() const { return std::string_view(url_).substr(path_start_); }

  std::string method_;
  std::string_view server_;
  std::string url_;
  size_t path_start_ = 0;
  base::url::Values query_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<std::string_view> content_type_;
  base::http::Body body_;
};

// Compact JSON of a body (the models' own encodings included), written
// into room for the usual body at once rather than grown a few times.
template <class T>
base::Result<std::string> EncodeBody(const T& body) {
  constexpr std::size_t kBodyRoom = 256;
  base::Result<std::string> out(std::in_place);
  out->reserve(kBodyRoom);
  base::json::Writer w(*out);
  w.Write(body);
  if (base::Status written = w.Finish(); !written) out = base::Fail(std::move(written).error());
  return out;
}

// The typed answer's share of an HTTP response: the body moves to `body`,
// the rest to `http`; the tests below pick the documented answer.
class Answer {
 public:
  Answer(base::http::Response&& rsp, std::string& body, std::optional<base::http::Response>& http);

  // The content type contains "json" and the status is `code`.
  bool Json(int code) const;
  // The content type is exactly `media` and the status is `code`.
  bool Media(int code, std::string_view media) const;
  // The content type contains "yaml" and the status is `code`.
  bool Yaml(int code) const;

  template <class T>
  base::Status Decode(std::optional<T>& out) const {
    if (NothingToRead()) return base::Ok();
    if (!out) {
      // Read in place: a failed read leaves no answer, as it found none.
      base::Status read = base::json::Unmarshal(body_, out.emplace());
      if (!read) out.reset();
      return read;
    }
    T value{};
    TRY(base::json::Unmarshal(body_, value));
    out = std::move(value);
    return base::Ok();
  }

  template <class T>
  base::Status DecodeYaml(std::optional<T>& out) const {
    if (NothingToRead()) return base::Ok();
    ASSIGN_OR_RETURN(base::json::Value doc, YamlDocument());
    T value{};
    TRY(base::json::Decode(doc, value));
    out = std::move(value);
    return base::Ok();
  }

 private:
  // A 204 carries no body by definition: an empty one is no answer to decode.
  bool NothingToRead() const { return status_ == 204 && body_.empty(); }
  base::Result<base::json::Value> YamlDocument() const;

  const std::string& body_;
  int status_ = 0;
  // Into the answer's own headers, which `http` keeps.
  std::string_view content_type_;
};

// The typed answer `R` of an operation, built in its result's own room:
// `read` picks the documented answer and decodes it, and a failure to
// decode leaves only the error. Nothing is moved on the way out.
template <class R, class Read>
base::Result<R> ParseAnswer(base::http::Response&& rsp, Read read) {
  base::Result<R> result(std::in_place);
  base::Status status = [&] {
    const Answer a(std::move(rsp), result->Body, result->HTTPResponse);
    return read(a, *result);
  }();
  if (!status) result = base::Fail(std::move(status).error());
  return result;
}

// Sends and parses: a sending error comes back as it is; the answer is
// read by `read` as ParseAnswer reads it, straight from the result.
template <class R>
base::Result<R> Parsed(base::Result<base::http::Response>&& rsp, base::Status (*read)(const Answer&, R&)) {
  if (!rsp) return base::Fail(std::move(rsp).error());
  return ParseAnswer<R>(std::move(*rsp), read);
}

// Times in JSON: RFC 3339 text with the fraction of the second as far as it
// goes; a required time reads null as the zero time.
void TimeField(base::json::Writer& w, std::string_view key, const base::timefmt::Time& v);
// Null when absent.
void TimeField(base::json::Writer& w, std::string_view key, const std::optional<base::timefmt::Time>& v);
// Left out when absent.
void TimeFieldOmitEmpty(base::json::Writer& w, std::string_view key,
                        const std::optional<base::timefmt::Time>& v);
void ReadTime(base::json::Decoder& d, const base::json::Value& x, base::timefmt::Time& out);
void ReadTime(base::json::Decoder& d, const base::json::Value& x, std::optional<base::timefmt::Time>& out);
void ReadTime(base::json::TextDecoder& d, base::json::Node x, base::timefmt::Time& out);
void ReadTime(base::json::TextDecoder& d, base::json::Node x, std::optional<base::timefmt::Time>& out);

// --- one-of unions ---

// A base field of a union: its JSON key and the record's member.
template <class S>
using BaseFields = std::initializer_list<std::pair<std::string_view, S*>>;

template <class V>
base::Result<V> UnionAs(const std::optional<std::string>& raw) {
  V v{};
  TRY(base::json::Unmarshal(raw ? std::string_view(*raw) : std::string_view(), v));
  return v;
}

template <class V>
base::Status UnionFrom(std::optional<std::string>& raw, const V& v) {
  base::Result<std::string> encoded = base::json::Marshal(v);
  if (!encoded) {
    raw.reset();
    return base::Fail(encoded.error());
  }
  raw = std::move(*encoded);
  return base::Ok();
}

// Merges `patch` (a variant's encoding) into the kept JSON.
base::Status MergeInto(std::optional<std::string>& raw, std::string_view patch);

template <class V>
base::Status UnionMerge(std::optional<std::string>& raw, const V& v) {
  ASSIGN_OR_RETURN(std::string encoded, base::json::Marshal(v));
  return MergeInto(raw, encoded);
}

base::Result<std::string> UnionDiscriminator(const std::optional<std::string>& raw, std::string_view key);
base::Result<std::string> UnionMarshal(const std::optional<std::string>& raw,
                                       BaseFields<const std::string> base);
base::Status UnionUnmarshal(std::string_view data, std::optional<std::string>& raw,
                            BaseFields<std::string> base);
void UnionRead(base::json::Decoder& d, const base::json::Value& x, std::optional<std::string>& raw,
               BaseFields<std::string> base);
base::Error UnknownDiscriminator(std::string_view value);
// Lays out JSON that a record's own encoding made, or records its error.
void WriteMarshaled(base::json::Writer& w, const base::Result<std::string>& json);

// --- records that keep the keys they do not name ---

template <class T>
std::pair<T, bool> AdditionalGet(const std::optional<std::map<std::string, T>>& props,
                                 std::string_view name) {
  if (props) {
    if (auto it = props->find(std::string(name)); it != props->end()) return {it->second, true};
  }
  return {T{}, false};
}

template <class T>
void AdditionalSet(std::optional<std::map<std::string, T>>& props, std::string name, T value) {
  if (!props) props.emplace();
  props->insert_or_assign(std::move(name), std::move(value));
}

// Collects the members of such a record and writes them with their keys in
// ascending order; a kept key that equals a named one replaces it.
class AdditionalWriter {
 public:
  template <class T>
  void Field(std::string_view key, const T& v) {
    Encoded(key, base::json::Marshal(v));
  }
  template <class T>
  void Rest(const std::optional<std::map<std::string, T>>& props) {
    if (!props) return;
    for (const auto& [key, value] : *props) Field(key, value);
  }
  void Finish(base::json::Writer& w);

 private:
  void Encoded(std::string_view key, base::Result<std::string> json);

  std::map<std::string, std::string> members_;
  std::optional<base::Error> error_;
};

// Reads such a record: named keys match exactly and are taken out; the rest
// are kept.
class AdditionalReader {
 public:
  AdditionalReader(base::json::Decoder& d, const base::json::Value& x);

  template <class T>
  void Field(std::string_view key, T& out) {
    const base::json::Value* member = Take(key);
    if (!member) return;
    base::json::Decoder sub(d_.options());
    sub.Read(*member, out);
    if (!sub.ok()) Fail(base::Errorf("error reading '%s': %w", key, sub.status().error()));
  }

  template <class T>
  void Rest(std::optional<std::map<std::string, T>>& out) {
    if (!object_ || failed_ || taken_.size() == object_->size()) return;
    out.emplace();
    for (const auto& [key, member] : *object_) {
      if (taken_.count(key)) continue;
      base::json::Decoder sub(d_.options());
      T value{};
      sub.Read(member, value);
      if (!sub.ok()) return Fail(base::Errorf("error unmarshaling field %s: %w", key, sub.status().error()));
      out->insert_or_assign(key, std::move(value));
    }
  }

 private:
  const base::json::Value* Take(std::string_view key);
  void Fail(base::Error err);

  base::json::Decoder& d_;
  const base::json::Value::object_t* object_ = nullptr;
  std::set<std::string, std::less<>> taken_;
  bool failed_ = false;
};

}  // namespace apiclient::client::rt
