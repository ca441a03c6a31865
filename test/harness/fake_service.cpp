/*
 * Runs a scripted HTTP server on top of httplib while keeping hold of the raw bytes in both
 * directions. A worker thread takes one connection and loops over its requests: RecordingStream
 * copies the head as the server reads it, Serve turns that copy into a RecordedRequest, Answer
 * picks the reply, and the stream's write puts the script's headers in place of the server's.
 * Stream and Serve meet through a thread-local Connection. The script and the records are shared
 * with the test's thread under one mutex, and an atomic flag cuts the waits short on Stop.
 */
#include "test/harness/fake_service.hpp"

#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace harness {
namespace {

using std::chrono::milliseconds;

// Waits are cut into slices of this length, so a blocked worker notices the stop flag within about
// 50 ms.
constexpr milliseconds kPollSlice{50};
constexpr milliseconds kIoTimeout{10000};
constexpr milliseconds kIdleTimeout{30000};
constexpr size_t kWorkers = 32;

// State handed between RecordingStream, which sees only bytes, and Serve, which sees only parsed
// requests. It lives on the worker's stack for as long as the connection does.
struct Connection {
  int id = 0;
  // The bytes of the current request's head as the client sent them.
  std::string head;
  bool head_done = false;
  // The headers of the reply about to be written, in the script's order.
  std::optional<base::http::Headers> reply_headers;
};

// httplib passes a handler no connection, so the worker publishes its own here. This works because
// one thread carries a connection from its first request to its last.
thread_local Connection* current_connection = nullptr;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsFraming(std::string_view name) {
  return base::http::NameEquals(name, "Content-Length") ||
         base::http::NameEquals(name, "Transfer-Encoding") || base::http::NameEquals(name, "Connection");
}

// The server sorts header fields by name and adds a content type and
// keep-alive advice of its own. The answer goes out with the script's fields
// in the script's order instead, followed by the server's framing fields.
std::string RewriteHead(std::string_view head, const base::http::Headers& fields) {
  // The caller passes only heads that end in a blank line, so a line end is found here and the
  // status line is kept as the server wrote it.
  std::size_t eol = head.find("\r\n");
  std::string out(head.substr(0, eol + 2));
  for (const auto& [name, value] : fields) {
    if (!IsFraming(name)) out += name + ": " + value + "\r\n";
  }
  for (std::string_view rest = head.substr(eol + 2); !rest.empty();) {
    std::size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    // The blank line at the end of the head comes through as an empty line, is no framing field
    // and is dropped; the return below adds it back after the last field.
    if (IsFraming(line.substr(0, line.find(':')))) out += std::string(line) + "\r\n";
  }
  return out + "\r\n";
}

// Request line and header fields from the raw head.
void ParseHead(std::string_view head, RecordedRequest& r) {
  bool first = true;
  while (!head.empty()) {
    std::size_t eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 2);
    if (line.empty()) break;
    if (first) {
      first = false;
      std::size_t a = line.find(' ');
      std::size_t b = line.rfind(' ');
      // The target is what lies between the first and the last space: in "GET /a HTTP/1.1" these
      // are at 3 and 6, which gives the 2 characters "/a". With fewer than two spaces the target
      // stays empty.
      if (a != std::string_view::npos && b > a) r.target = std::string(line.substr(a + 1, b - a - 1));
      continue;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    r.headers.Add(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
  }
}

}  // namespace

// The mutex guards entries, otherwise, requests and unexpected. The connection count and the stop
// flag are atomic because streams and workers touch them without the lock.
struct FakeService::Impl {
  struct Entry {
    std::string method;
    std::string target;
    Reply reply;
    bool once = true;
    bool used = false;
  };

  class Server;

  mutable std::mutex mu;
  std::condition_variable stopped_cv;
  std::vector<Entry> entries;
  Handler otherwise;
  std::vector<RecordedRequest> requests;
  std::vector<std::string> unexpected;
  std::atomic<int> connections{0};
  std::atomic<bool> stopping{false};
  std::unique_ptr<Server> server;
  std::thread listener;
  int port = 0;

  static bool Matches(const Entry& e, const RecordedRequest& r) {
    if (e.method != r.method) return false;
    // An entry for "/s" takes "/s" and "/s?x=1"; an entry for "/s?x=1" takes only exactly that
    // target.
    return e.target.find('?') == std::string::npos ? e.target == r.Path() : e.target == r.target;
  }

  // Records the request before choosing, so even one that nothing expects shows up in Requests.
  // Unused one-time entries go first, then the repeating ones, both in the order added, then the
  // fallback handler.
  Reply Answer(const RecordedRequest& r) {
    Handler fallback;
    {
      std::lock_guard lock(mu);
      requests.push_back(r);
      for (Entry& e : entries) {
        if (e.once && !e.used && Matches(e, r)) {
          e.used = true;
          return e.reply;
        }
      }
      for (const Entry& e : entries) {
        if (!e.once && Matches(e, r)) return e.reply;
      }
      fallback = otherwise;
      if (!fallback) {
        unexpected.push_back("unexpected request " + r.method + " " + r.target);
        return Reply{
            404, {{"Content-Type", "text/plain"}}, "fake service: nothing expects this request\n", {}};
      }
    }
    // Called on a copy and after the lock is released: a handler that asks the service for its
    // Requests would otherwise deadlock, and a slow one would hold up the other workers.
    return fallback(r);
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r;
    r.method = req.method;
    r.body = req.body;
    // Target and headers come from the raw head, not from httplib's request, so that encoding,
    // order and repeated names survive.
    if (current_connection) {
      r.connection = current_connection->id;
      ParseHead(current_connection->head, r);
    }
    Reply reply = Answer(r);
    if (reply.delay.count() > 0) {
      std::unique_lock lock(mu);
      // The wait gives up the mutex while it sleeps, so other requests are answered meanwhile. The
      // predicate covers a stop that came before the wait began.
      stopped_cv.wait_for(lock, reply.delay, [&] { return stopping.load(); });
    }
    res.status = reply.status;
    // Must be set before the handler returns, since the server writes the head afterwards and the
    // stream looks here for the fields to send.
    if (current_connection) current_connection->reply_headers = reply.headers;
    res.body = std::move(reply.body);
  }
};

namespace {

// Returns true once poll reports anything for the socket, including a hang-up or error, which the
// following recv or send then brings out. Returns false at the limit, on a poll failure or when
// stopping. An interrupted poll counts as a full slice, so the limit is approximate.
bool WaitFor(int fd, short events, milliseconds limit, const std::atomic<bool>& stopping) {
  for (milliseconds waited{0}; waited < limit && !stopping; waited += kPollSlice) {
    pollfd p{fd, events, 0};
    int rc = poll(&p, 1, static_cast<int>(kPollSlice.count()));
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
  return false;
}

// A socket stream that keeps a copy of each request's head. The server's
// line reader takes the head a byte at a time and never reads past the body,
// so what passes through here while the head is open is exactly that head.
class RecordingStream final : public httplib::Stream {
 public:
  RecordingStream(int sock, Connection& conn, const std::atomic<bool>& stopping)
      : sock_(sock), conn_(conn), stopping_(stopping) {}

  bool is_readable() const override {
    return offset_ < size_ || WaitFor(sock_, POLLIN, kIoTimeout, stopping_);
  }
  bool is_writable() const override { return WaitFor(sock_, POLLOUT, kIoTimeout, stopping_); }

  ssize_t read(char* ptr, size_t size) override {
    // Refills only when the buffer is used up. One recv may bring in the body or the start of the
    // next request too; those bytes stay buffered for later calls.
    if (offset_ == size_) {
      if (!is_readable()) return -1;
      ssize_t n = recv(sock_, buffer_, sizeof buffer_, 0);
      if (n <= 0) return n;
      offset_ = 0;
      size_ = static_cast<size_t>(n);
    }
    size_t n = std::min(size, size_ - offset_);
    std::memcpy(ptr, buffer_ + offset_, n);
    offset_ += n;
    if (!conn_.head_done) {
      conn_.head.append(ptr, n);
      conn_.head_done = conn_.head.ends_with("\r\n\r\n");
    }
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::string_view data(ptr, size);
    if (conn_.reply_headers && data.ends_with("\r\n\r\n")) {
      // The server writes the whole answer head at once, before any body.
      std::string head = RewriteHead(data, *conn_.reply_headers);
      // Cleared before sending so that a body which itself ends in a blank line is not taken for a
      // second head.
      conn_.reply_headers.reset();
      for (std::string_view rest = head; !rest.empty();) {
        ssize_t n = Send(rest);
        if (n < 0) return -1;
        rest.remove_prefix(static_cast<size_t>(n));
      }
      // Reports the length the server passed in, not that of the rewritten head, because the
      // server counts its own bytes. That is also why the loop above has to send the new head
      // completely.
      return static_cast<ssize_t>(size);
    }
    return Send(data);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
  socket_t socket() const override { return sock_; }

  // Tells the connection loop about a pipelined request that is already in the buffer, which poll
  // on the socket cannot see.
  bool Buffered() const { return offset_ < size_; }

 private:
  // May send less than it was given, so callers go by the returned count. MSG_NOSIGNAL turns a
  // write to a closed connection into an error instead of a SIGPIPE that would end the test
  // process.
  ssize_t Send(std::string_view data) {
    if (!is_writable()) return -1;
    return send(sock_, data.data(), data.size(), MSG_NOSIGNAL);
  }

  void Address(bool local, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int rc = local ? getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len)
                   : getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len);
    // On failure, or for an address that is not IPv4, the caller's values are left untouched.
    if (rc != 0 || addr.ss_family != AF_INET) return;
    auto* in = reinterpret_cast<sockaddr_in*>(&addr);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(in->sin_port);
  }

  int sock_;
  Connection& conn_;
  const std::atomic<bool>& stopping_;
  char buffer_[4096];
  size_t offset_ = 0;
  size_t size_ = 0;
};

}  // namespace

// Runs the server's own request handling over a RecordingStream, with a
// keep-alive loop that ends promptly when the service stops.
class FakeService::Impl::Server final : public httplib::Server {
 public:
  explicit Server(Impl& impl) : impl_(impl) {}

  // The server listens with a backlog of 5: a burst of parallel connections
  // would lose SYNs and wait a second for their retransmission.
  void WidenBacklog() { ::listen(svr_sock_, 128); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    Connection conn;
    // The atomic increment gives each connection its own number, starting at 1, even when workers
    // start at the same time.
    conn.id = ++impl_.connections;
    RecordingStream stream(sock, conn, impl_.stopping);
    current_connection = &conn;
    bool ok = true;
    while (stream.Buffered() || WaitFor(sock, POLLIN, kIdleTimeout, impl_.stopping)) {
      // Without this reset the next head would be appended to the last one, and ParseHead would
      // read the earlier request line again.
      conn.head.clear();
      conn.head_done = false;
      bool closed = false;
      ok = process_request(stream, false, closed, nullptr);
      if (!ok || closed) break;
    }
    // The pool thread lives on and conn does not, so the pointer must not outlast this call.
    current_connection = nullptr;
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
  }

  Impl& impl_;
};

std::string RecordedRequest::Path() const { return target.substr(0, target.find('?')); }

std::string RecordedRequest::Query() const {
  std::size_t q = target.find('?');
  return q == std::string::npos ? "" : target.substr(q + 1);
}

Reply Reply::Json(int status, std::string body) {
  return Reply{status, {{"Content-Type", "application/json"}}, std::move(body), {}};
}

// The order matters: options and handlers are set before the listener thread starts, the backlog
// can be widened only once the socket is bound, and a failed bind throws while there is still no
// thread to join.
FakeService::FakeService() : impl_(std::make_unique<Impl>()) {
  impl_->server = std::make_unique<Impl::Server>(*impl_);
  // Without it, an answer written in two pieces waits for a delayed ACK.
  impl_->server->set_tcp_nodelay(true);
  // Enough workers that a client's own limit on parallel requests, not the
  // machine's core count, decides how many are in flight.
  impl_->server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // The plain pointer stays valid because the destructor runs Stop, which joins the listener,
  // before impl_ is released.
  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->Serve(req, res);
  };
  impl_->server->Get(".*", handler)
      .Post(".*", handler)
      .Put(".*", handler)
      .Patch(".*", handler)
      .Delete(".*", handler)
      .Options(".*", handler);
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("fake service: cannot listen on 127.0.0.1");
  impl_->server->WidenBacklog();
  impl_->listener = std::thread([server = impl_->server.get()] { server->listen_after_bind(); });
  // stop() only reaches a server that is already running.
  for (int i = 0; i < 5000 && !impl_->server->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FakeService::~FakeService() { Stop(); }

// Wakes delayed replies first, then stops the server and joins the listener. After the join the
// thread is no longer joinable, so a later call, such as the destructor's, returns at once.
void FakeService::Stop() {
  if (!impl_->listener.joinable()) return;
  {
    std::lock_guard lock(impl_->mu);
    // Set under the mutex although it is atomic: otherwise the change could fall between a waiting
    // Serve's check and its sleep, and the notification would be lost.
    impl_->stopping = true;
  }
  impl_->stopped_cv.notify_all();
  impl_->server->stop();
  impl_->listener.join();
}

FakeService& FakeService::Expect(std::string method, std::string target, Reply reply) {
  std::lock_guard lock(impl_->mu);
  // The last two values are once and used; Answer sets used when it serves the entry.
  impl_->entries.push_back({std::move(method), std::move(target), std::move(reply), true, false});
  return *this;
}

FakeService& FakeService::Always(std::string method, std::string target, Reply reply) {
  std::lock_guard lock(impl_->mu);
  impl_->entries.push_back({std::move(method), std::move(target), std::move(reply), false, false});
  return *this;
}

FakeService& FakeService::Otherwise(Handler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->otherwise = std::move(handler);
  return *this;
}

std::string FakeService::Url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

int FakeService::Port() const { return impl_->port; }

// Returns a copy taken under the lock, so a test can go through it while workers add more.
std::vector<RecordedRequest> FakeService::Requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

int FakeService::ConnectionCount() const { return impl_->connections; }

// Lists unserved one-time entries in script order, then unexpected requests in order of arrival. A
// repeating entry that was never asked for is not reported.
std::vector<std::string> FakeService::Unmet() const {
  std::lock_guard lock(impl_->mu);
  std::vector<std::string> out;
  for (const auto& e : impl_->entries) {
    if (e.once && !e.used) out.push_back("expected request never came: " + e.method + " " + e.target);
  }
  out.insert(out.end(), impl_->unexpected.begin(), impl_->unexpected.end());
  return out;
}

}  // namespace harness
