#include "base/http/curl_doer.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/http/check.hpp"
#include "base/http/curl_loader.hpp"
#include "base/http/status.hpp"
#include "base/io/read.hpp"
#include "base/timefmt/duration.hpp"

namespace base::http {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxRedirects = 10;
constexpr milliseconds kConnectTimeout{30000};
constexpr std::size_t kMaxIdleHandles = 16;
constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;
constexpr std::size_t kKeptHeaderLists = 4;
// The largest body that curl sends without asking to continue first.
constexpr curl_off_t kSmallBody = 1024;

// State shared with curl's callbacks during one exchange.
struct Transfer {
  CURL* handle = nullptr;
  // The answer being read, in the room of the result it is returned in.
  Response* response = nullptr;
  std::vector<HeaderField> fields;
  std::size_t max_body = 0;
  std::size_t header_bytes = 0;
  bool too_large = false;
  bool headers_too_large = false;
  const ReadFn* read = nullptr;
  std::optional<Error> read_error;
  std::stop_token stop;
  bool cancelled = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user);
size_t OnBody(char* data, size_t size, size_t count, void* user);
size_t OnRead(char* buffer, size_t size, size_t count, void* user);
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

// The value a handle was last given for an option that curl only stores:
// giving the same value again would change nothing, so it is skipped.
template <class T>
class Kept {
 public:
  bool Changes(const T& v) {
    if (value_ && *value_ == v) return false;
    value_ = v;
    return true;
  }

 private:
  std::optional<T> value_;
};

// One header line of a request, in the pieces it is spelled from.
struct Line {
  std::string_view name, separator, value;

  std::size_t size() const { return name.size() + separator.size() + value.size(); }
  bool Spells(const std::string& text) const {
    if (text.size() != size()) return false;
    // The separator is a byte or two, compared in place.
    const char* at = text.data();
    return std::memcmp(at, name.data(), name.size()) == 0 &&
           std::equal(separator.begin(), separator.end(), at + name.size()) &&
           (value.empty() ||
            std::memcmp(at + name.size() + separator.size(), value.data(), value.size()) == 0);
  }
  std::string Text() const {
    std::string text;
    text.reserve(size());
    text.append(name).append(separator).append(value);
    return text;
  }
};

// A curl handle with what it keeps from one request to the next. The options
// that never change, the callbacks and their user data are set once, when
// the handle is made; every request sets all the others itself (see
// Exchange::Configure), so that nothing of one request reaches the next.
struct Handle {
  CURL* curl = nullptr;
  Transfer transfer;
  char errbuf[CURL_ERROR_SIZE] = {};
  // Header lists already made, the last used first: a command's requests
  // mostly repeat a few sets of lines (one for reads, one for writes).
  struct Lines {
    std::vector<std::string> lines;
    curl_slist* list = nullptr;
  };
  std::vector<Lines> lists;
  // The lines of the request being configured, until it is sent.
  std::vector<Line> next_lines;
  // The last URL parsed for curl, whose path and query each request of the
  // same scheme and authority replaces (see Parsed), and that text.
  CURLU* parsed = nullptr;
  std::string parsed_origin;
  // The path that was last set in the parse ("" when not known), and
  // whether its query was last removed.
  std::string parsed_path;
  bool parsed_without_query = false;
  std::string part;
  // Options that only store what they are given (see Kept).
  Kept<curl_slist*> header_list;
  Kept<CURLU*> url_parts;
  Kept<long> no_progress;
  Kept<long> timeout_ms;
  Kept<long> connect_timeout_ms;
  Kept<std::string> method_word;  // "" for none

  explicit Handle(CURL* h) : curl(h) {
    transfer.handle = h;
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // curl only reads a body through it when a request sends a stream; the
    // default would read from standard input.
    curl_easy_setopt(h, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  }
  ~Handle() {
    curl_easy_cleanup(curl);
    for (Lines& l : lists) curl_slist_free_all(l.list);
    if (parsed) curl_url_cleanup(parsed);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Hands curl the list of `next_lines`, made anew only when no kept list
  // has those lines.
  void UseLines() {
    // Compared piece by piece: the lines are spelled only for a list made anew.
    auto found = std::find_if(lists.begin(), lists.end(), [&](const Lines& l) {
      return std::equal(l.lines.begin(), l.lines.end(), next_lines.begin(), next_lines.end(),
                        [](const std::string& kept, const Line& line) { return line.Spells(kept); });
    });
    if (found == lists.end()) {
      if (lists.size() == kKeptHeaderLists) {
        curl_slist_free_all(lists.back().list);
        lists.pop_back();
      }
      Lines made;
      made.lines.reserve(next_lines.size());
      for (const Line& line : next_lines) {
        made.lines.push_back(line.Text());
        if (curl_slist* l = curl_slist_append(made.list, made.lines.back().c_str())) made.list = l;
      }
      lists.insert(lists.begin(), std::move(made));
    } else {
      std::rotate(lists.begin(), found, found + 1);
    }
    if (header_list.Changes(lists.front().list))
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lists.front().list);
  }

  // `url` parsed as curl parses a request's URL, or null to let curl parse
  // the text itself. curl spells the URL it parsed anew for every request,
  // which costs more than the rest of the request line: a URL whose scheme
  // and authority equal the last one's is instead that parse with its path
  // and query replaced. Setting those parts keeps them as they stand, as
  // parsing does, except percent escapes, whose case it changes: a URL with
  // a "%" after its authority, or with a fragment, is left to curl.
  CURLU* Parsed(const std::string& url) {
    std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return nullptr;
    std::size_t slash = url.find('/', scheme_end + 3);
    if (slash == std::string::npos) return nullptr;
    std::string_view rest = std::string_view(url).substr(slash);
    if (rest.find('%') != std::string_view::npos || rest.find('#') != std::string_view::npos) return nullptr;
    std::string_view origin = std::string_view(url).substr(0, slash);
    if (!parsed || origin != parsed_origin) {
      Forget();
      parsed = curl_url();
      if (!parsed) return nullptr;
      if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), kParseFlags) != CURLUE_OK) {
        Forget();
        return nullptr;
      }
      parsed_origin.assign(origin);
    }
    // A part that the parse already holds is not set again: a command's
    // requests mostly come in pairs on one resource, and without a query.
    std::size_t query = rest.find('?');
    std::string_view path = rest.substr(0, query);
    bool set = true;
    if (path != parsed_path) {
      // A path without a query ends the URL, whose own text curl can read.
      const char* text = url.c_str() + slash;
      if (query != std::string_view::npos) {
        part.assign(path);
        text = part.c_str();
      }
      set = curl_url_set(parsed, CURLUPART_PATH, text, 0) == CURLUE_OK;
      parsed_path.assign(path);
    }
    if (query == std::string_view::npos) {
      if (!parsed_without_query) {
        set = set && curl_url_set(parsed, CURLUPART_QUERY, nullptr, 0) == CURLUE_OK;
        parsed_without_query = true;
      }
    } else {
      part.assign(rest.substr(query + 1));
      set = set && curl_url_set(parsed, CURLUPART_QUERY, part.c_str(), 0) == CURLUE_OK;
      parsed_without_query = false;
    }
    if (!set) {
      Forget();
      return nullptr;
    }
    return parsed;
  }

 private:
  // The flags curl parses a request's URL with, given CURLOPT_PATH_AS_IS.
  static constexpr unsigned kParseFlags = CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS;

  void Forget() {
    if (parsed) curl_url_cleanup(parsed);
    parsed = nullptr;
    parsed_origin.clear();
    parsed_path.clear();
    parsed_without_query = false;
  }
};

// Handles keep their connections between requests, so handing back the most
// recently used handle first is what keeps one connection alive across a
// command's requests.
class HandlePool {
 public:
  HandlePool() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  Handle* Take() {
    {
      std::lock_guard lock(mu_);
      if (!idle_.empty()) {
        Handle* h = idle_.back();
        idle_.pop_back();
        return h;
      }
    }
    CURL* curl = curl_easy_init();
    return curl != nullptr ? new Handle(curl) : nullptr;
  }

  void Give(Handle* h) {
    {
      std::lock_guard lock(mu_);
      if (idle_.size() < kMaxIdleHandles) {
        idle_.push_back(h);
        return;
      }
    }
    delete h;
  }

 private:
  std::mutex mu_;
  std::vector<Handle*> idle_;
};

HandlePool& Pool() {
  // Never destroyed: a request may still be running on another thread while
  // the process exits.
  static HandlePool* pool = new HandlePool();
  return *pool;
}

class Lease {
 public:
  Lease() : h_(Pool().Take()) {}
  ~Lease() {
    if (h_) Pool().Give(h_);
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Handle* get() const { return h_; }

 private:
  Handle* h_;
};

inline std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "HTTP/1.1 404 Not Found", "HTTP/2 200"
void ParseStatusLine(std::string_view line, Response& r) {
  r.status_code = 0;
  r.reason.clear();
  std::size_t sp = line.find(' ');
  if (sp == std::string_view::npos) return;
  std::string_view rest = line.substr(sp + 1);
  int code = 0;
  std::size_t i = 0;
  for (; i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9'; ++i)
    code = code * 10 + (rest[i] - '0');
  if (i != 3) return;
  r.status_code = code;
  r.reason.assign(TrimSpace(rest.substr(3)));
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  t->header_bytes += n;
  if (t->header_bytes > kMaxHeaderBytes) {
    t->headers_too_large = true;
    return 0;
  }
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // Every status line starts a new answer: interim 1xx answers come first.
    t->fields.clear();
    ParseStatusLine(line, *t->response);
    t->header_bytes = n;
  } else if (line.empty()) {
    // end of the header block
  } else if (line.front() == ' ' || line.front() == '\t') {
    // A folded line continues the previous field.
    if (!t->fields.empty()) t->fields.back().second += " " + std::string(TrimSpace(line));
  } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    // Made in place: no temporary texts to move.
    const std::string_view name = TrimSpace(line.substr(0, colon));
    const std::string_view value = TrimSpace(line.substr(colon + 1));
    t->fields.emplace_back(std::piecewise_construct, std::forward_as_tuple(name.data(), name.size()),
                           std::forward_as_tuple(value.data(), value.size()));
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string& body = t->response->body;
  if (body.empty()) {
    // An announced length beyond the limit fails before anything is kept;
    // one within it is allocated once.
    curl_off_t length = -1;
    curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && static_cast<std::uint64_t>(length) > t->max_body) {
      t->too_large = true;
      return 0;
    }
    if (length > 0) body.reserve(static_cast<std::size_t>(length));
  }
  if (!io::AppendBounded(body, std::string_view(data, n), t->max_body)) {
    t->too_large = true;
    return 0;
  }
  return n;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t room = size * count;
  if (t->read == nullptr) return 0;
  try {
    Result<std::size_t> n = (*t->read)(buffer, room);
    if (!n) {
      t->read_error = n.error();
      return CURL_READFUNC_ABORT;
    }
    if (*n > room) {
      t->read_error = NewError("body reader returned more bytes than asked for");
      return CURL_READFUNC_ABORT;
    }
    return *n;
  } catch (const std::exception& e) {
    t->read_error = NewError(e.what());
  } catch (...) {
    t->read_error = NewError("body reader failed");
  }
  return CURL_READFUNC_ABORT;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->stop.stop_requested()) {
    t->cancelled = true;
    return 1;
  }
  return 0;
}

// Messages start in lower case, but an acronym ("SSL", "URL") keeps its
// capitals.
std::string LowerFirst(std::string s) {
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (!s.empty() && upper(s[0]) && !(s.size() > 1 && upper(s[1]))) s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// One part of `url`, lower-cased ("" when it has none); `flags` as for
// curl_url_get.
std::string PartOf(const std::string& url, CURLUPart part, unsigned flags = 0) {
  std::string out;
  if (CURLU* u = curl_url()) {
    char* p = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, part, &p, flags) == CURLUE_OK) {
      out = p;
      curl_free(p);
    }
    curl_url_cleanup(u);
  }
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string HostOf(const std::string& url) { return PartOf(url, CURLUPART_HOST); }

// Scheme, host and port, the port filled in where the URL leaves it out.
std::string OriginOf(const std::string& url) {
  return PartOf(url, CURLUPART_SCHEME) + "://" + HostOf(url) + ":" +
         PartOf(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// The limit that ends an exchange first. Its text is spelled only when it
// ends one.
struct Deadline {
  std::optional<Clock::time_point> at;
  // The time-out that set `at`; none for the caller's deadline.
  std::optional<milliseconds> limit;

  void Consider(Clock::time_point when, std::optional<milliseconds> from) {
    if (!at || when < *at) {
      at = when;
      limit = from;
    }
  }

  std::string Message() const {
    return limit ? "timed out after " + timefmt::FormatDuration(*limit) : "deadline exceeded";
  }
};

const std::string kGet = "GET";

// One request as it goes out; redirects change it. It refers to the
// request's own method, URL and headers until a redirect replaces them.
struct Hop {
  const std::string* method;
  const std::string* url;
  const Headers* headers;
  bool send_body = true;
};

class Exchange {
 public:
  Exchange(Handle& h, Request& request, const CurlOptions& options, Deadline deadline)
      : handle_(h), h_(h.curl), request_(request), options_(options), deadline_(deadline) {}

  Result<Response> Run() {
    Hop hop{&request_.method, &request_.url, &request_.headers, request_.body.present()};
    std::string url;
    std::optional<Headers> kept;
    // Credentials follow a redirect only to the origin they were given for:
    // not to another port or a subdomain, and never from https to http. The
    // origin is worked out at the first redirect: most requests have none.
    std::optional<std::string> origin;
    bool strip_credentials = false;
    for (int redirects = 0;; ++redirects) {
      // Every way out returns this result, so that the answer in it is
      // never moved.
      Result<Response> sent = Send(hop);
      if (!sent) return sent;
      const Response& response = *sent;
      int code = response.status_code;
      bool redirect = code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
      if (!redirect || response.headers.Get("Location").empty()) return sent;
      if (code >= 307 && hop.send_body && !request_.body.in_memory()) {
        // A stream cannot be sent twice: the caller gets the redirect itself.
        return sent;
      }
      if (redirects == kMaxRedirects) {
        sent = Fail(Failure(hop, Sprintf("stopped after %d redirects", kMaxRedirects)));
        return sent;
      }
      char* next = nullptr;
      if (curl_easy_getinfo(h_, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || next == nullptr ||
          !IsCleanUrl(next)) {
        Error invalid =
            Failure(hop, Sprintf("invalid redirect location %q", response.headers.Get("Location")));
        sent = Fail(std::move(invalid));
        return sent;
      }
      url = next;
      hop.url = &url;
      if (code <= 303) {
        if (*hop.method != "HEAD") hop.method = &kGet;
        hop.send_body = false;
      }
      if (!origin) origin = OriginOf(request_.url);
      if (!strip_credentials && OriginOf(url) != *origin) strip_credentials = true;
      if (strip_credentials && !kept) {
        kept = request_.headers;
        for (const char* name : {"Authorization", "Www-Authenticate", "Cookie", "Cookie2"}) kept->Del(name);
        hop.headers = &*kept;
      }
    }
  }

 private:
  Error Failure(const Hop& hop, std::string detail, std::optional<Error> cause = std::nullopt,
                TransportError kind = {}) const {
    std::string message = Sprintf("%s %s: %s", *hop.method, RedactUrl(*hop.url), detail);
    std::vector<Error> causes;
    if (cause) causes.push_back(*cause);
    return Error::OfKind(kind, std::move(message), std::move(causes));
  }

  Result<Response> Send(const Hop& hop) {
    // Every way out returns this result: the answer is read into it and
    // leaves without a move.
    Result<Response> out(std::in_place);
    if (request_.context.stop.stop_requested()) {
      out = Fail(Failure(hop, "request cancelled", std::nullopt, {.cancelled = true}));
      return out;
    }
    std::optional<milliseconds> remaining;
    if (deadline_.at) {
      remaining = std::chrono::ceil<milliseconds>(*deadline_.at - Clock::now());
      if (remaining->count() <= 0) {
        out = Fail(Failure(hop, deadline_.Message(), std::nullopt, {.timeout = true}));
        return out;
      }
    }

    Transfer& t = handle_.transfer;
    t.response = &*out;
    // Room for the fields of a usual answer, which then arrive without
    // regrowing the list (it leaves with each answer).
    t.fields.clear();
    t.fields.reserve(8);
    t.max_body = options_.max_response_bytes;
    t.header_bytes = 0;
    t.too_large = false;
    t.headers_too_large = false;
    t.read = nullptr;
    t.read_error.reset();
    t.stop = request_.context.stop;
    t.cancelled = false;
    handle_.errbuf[0] = '\0';
    Configure(hop, t, remaining);

    CURLcode rc = curl_easy_perform(h_);
    t.stop = {};
    t.response = nullptr;
    if (rc != CURLE_OK) {
      out = Fail(Explain(hop, rc, t, handle_.errbuf));
      return out;
    }
    out->headers = Headers(std::move(t.fields));
    return out;
  }

  // Sets every option that a request may change, whatever the handle's
  // previous request set.
  void Configure(const Hop& hop, Transfer& t, std::optional<milliseconds> remaining) {
    CURL* h = h_;
    // The text stays the request's URL (as curl reports it); the parsed form,
    // when there is one, is what curl reads the parts from.
    curl_easy_setopt(h, CURLOPT_URL, hop.url->c_str());
    CURLU* parts = handle_.Parsed(*hop.url);
    if (handle_.url_parts.Changes(parts)) curl_easy_setopt(h, CURLOPT_CURLU, parts);
    // The progress callback only watches for a stop request; curl's progress
    // book-keeping costs a share of every exchange, so a request that cannot
    // be stopped goes without it.
    const long no_progress = t.stop.stop_possible() ? 0L : 1L;
    if (handle_.no_progress.Changes(no_progress)) curl_easy_setopt(h, CURLOPT_NOPROGRESS, no_progress);
    milliseconds connect = kConnectTimeout;
    if (remaining) connect = std::min(connect, *remaining);
    const long timeout = remaining ? static_cast<long>(remaining->count()) : 0L;
    if (handle_.timeout_ms.Changes(timeout)) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout);
    const long connect_timeout = static_cast<long>(connect.count());
    if (handle_.connect_timeout_ms.Changes(connect_timeout)) {
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout);
    }

    const std::string& method = *hop.method;
    bool with_body = hop.send_body && request_.body.present();
    bool post_mode = with_body || method == "POST" || method == "PUT" || method == "PATCH";
    bool head = method == "HEAD";
    if (head) post_mode = false;
    // The body's options first: setting the fields makes curl's method a
    // POST, which the method's own option below then settles.
    const char* fields = nullptr;
    curl_off_t size = -1;
    if (post_mode && !with_body) {
      fields = "";
      size = 0;
    } else if (post_mode && request_.body.in_memory()) {
      fields = request_.body.bytes().data();
      size = static_cast<curl_off_t>(request_.body.bytes().size());
    } else if (post_mode) {
      t.read = &request_.body.stream();
      std::optional<std::uint64_t> length = request_.body.length();
      if (length) size = static_cast<curl_off_t>(*length);
    }
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, fields);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, size);
    if (head) {
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (post_mode) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    bool own_word = post_mode ? method != "POST" : !head && method != "GET";
    if (handle_.method_word.Changes(own_word ? method : std::string())) {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, own_word ? method.c_str() : nullptr);
    }

    std::vector<Line>& lines = handle_.next_lines;
    lines.clear();
    bool has_expect = false, has_accept = false, has_content_type = false;
    for (const auto& [name, value] : *hop.headers) {
      // One look at each name: its length tells which of the names below it can be.
      switch (name.size()) {
        case 6:
          has_expect = has_expect || NameEquals(name, "Expect");
          has_accept = has_accept || NameEquals(name, "Accept");
          break;
        case 12:
          has_content_type = has_content_type || NameEquals(name, "Content-Type");
          break;
        case 14:
        case 17:
          // The body alone decides the framing.
          if (NameEquals(name, "Content-Length") || NameEquals(name, "Transfer-Encoding")) continue;
          break;
        default:
          break;
      }
      // curl drops a header given as "Name:"; "Name;" sends it with an empty value.
      lines.push_back({name, value.empty() ? ";" : ": ", value});
    }
    // Empty values remove curl's own defaults: no 100-continue wait before a
    // body, no form content type, no "Accept: */*" the caller did not ask for.
    // curl only asks to continue before a body of unknown length or one of
    // more than a kilobyte (a megabyte in later versions); a shorter one
    // needs no line against it, and every line costs curl a look at each of
    // the fields it may add.
    if (post_mode && (size < 0 || size > kSmallBody) && !has_expect) lines.push_back({"Expect:", {}, {}});
    if (!has_accept) lines.push_back({"Accept:", {}, {}});
    if (post_mode && !has_content_type) lines.push_back({"Content-Type:", {}, {}});
    handle_.UseLines();
    // The pieces point into this request's headers.
    lines.clear();
  }

  Error Explain(const Hop& hop, CURLcode rc, const Transfer& t, const char* errbuf) const {
    long os_errno = 0;
    curl_easy_getinfo(h_, CURLINFO_OS_ERRNO, &os_errno);
    std::string curl_text = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (t.cancelled) return Failure(hop, "request cancelled", std::nullopt, {.cancelled = true});
    if (t.read_error) return Failure(hop, "reading request body: " + t.read_error->Message(), t.read_error);
    if (t.too_large)
      return Failure(hop, Sprintf("response body exceeds %d bytes", options_.max_response_bytes));
    if (t.headers_too_large)
      return Failure(hop, Sprintf("response headers exceed %d bytes", kMaxHeaderBytes));
    switch (rc) {
      case CURLE_OPERATION_TIMEDOUT:
        if (deadline_.at && Clock::now() + milliseconds(5) >= *deadline_.at) {
          return Failure(hop, deadline_.Message(), std::nullopt, {.timeout = true});
        }
        return Failure(hop, "connection timed out", std::nullopt, {.timeout = true});
      case CURLE_COULDNT_RESOLVE_HOST:
        return Failure(hop, "cannot resolve host " + HostOf(*hop.url));
      case CURLE_COULDNT_RESOLVE_PROXY:
        return Failure(hop, "cannot resolve proxy");
      case CURLE_COULDNT_CONNECT:
      case CURLE_SEND_ERROR:
      case CURLE_RECV_ERROR:
        if (os_errno == ECONNREFUSED) return Failure(hop, "connection refused");
        if (os_errno == ECONNRESET) return Failure(hop, "connection reset by peer");
        if (os_errno == ENETUNREACH) return Failure(hop, "network is unreachable");
        if (os_errno == EHOSTUNREACH) return Failure(hop, "no route to host");
        return Failure(hop, LowerFirst(curl_text));
      case CURLE_GOT_NOTHING:
        return Failure(hop, "empty reply from server");
      case CURLE_UNSUPPORTED_PROTOCOL:
        return Failure(hop, "unsupported protocol scheme");
      case CURLE_URL_MALFORMAT:
        return Failure(hop, "malformed url");
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_CIPHER:
      case CURLE_SSL_CACERT_BADFILE:
        // The TLS library's own words, names and acronyms as it writes them.
        return Failure(hop, "tls: " + curl_text);
      default:
        return Failure(hop, LowerFirst(curl_text));
    }
  }

  Handle& handle_;
  CURL* h_;
  Request& request_;
  const CurlOptions& options_;
  Deadline deadline_;
};

}  // namespace

CurlDoer::CurlDoer(CurlOptions options) : options_(options) {}

Result<Response> CurlDoer::Do(Request& request) {
  // The one way out, so that the answer leaves without a move.
  Result<Response> response = Perform(request);
  if (response && response->reason.empty()) response->reason = std::string(StatusText(response->status_code));
  return response;
}

Result<Response> CurlDoer::Perform(Request& request) {
  TRY(CheckRequest(request));
  TRY(LoadCurl());
  Deadline deadline;
  if (options_.timeout || request.timeout) {
    Clock::time_point start = Clock::now();
    for (const auto& limit : {options_.timeout, request.timeout}) {
      if (limit) deadline.Consider(start + *limit, *limit);
    }
  }
  if (request.context.deadline) deadline.Consider(*request.context.deadline, std::nullopt);

  Lease lease;
  if (!lease.get()) return Fail(Error::OfKind(TransportError{}, "cannot create a curl handle"));
  Exchange exchange(*lease.get(), request, options_, deadline);
  return exchange.Run();
}

}  // namespace base::http
