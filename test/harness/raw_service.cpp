/*
 * Serves given bytes over loopback TCP from background threads. The constructor binds and listens
 * before it starts the accept thread, so Url() is usable at once. An accepted connection gets its
 * own thread, which waits for a request head, sends `head` and then whatever `more` yields. The
 * threads share `stopping`, which the waiting and sending loops check so that the destructor can
 * join them.
 */
#include "test/harness/raw_service.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace harness {

struct RawService::Impl {
  std::string head;
  std::function<std::string()> more;
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::vector<std::thread> connections;

  // Polls in 50 ms slices so that a thread on a quiet socket soon sees `stopping`; gives false
  // then, or on a poll error.
  bool WaitReadable(int fd) {
    while (!stopping) {
      pollfd p{fd, POLLIN, 0};
      int rc = ::poll(&p, 1, 50);
      if (rc > 0) return true;
      if (rc < 0 && errno != EINTR) return false;
    }
    return false;
  }

  bool SendAll(int fd, std::string_view data) {
    while (!data.empty() && !stopping) {
      // MSG_NOSIGNAL turns a client that has gone away into an error return instead of a SIGPIPE,
      // which by default ends the process.
      ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return data.empty();
  }

  void Serve(int fd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(fd)) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    if (request.find("\r\n\r\n") != std::string::npos && SendAll(fd, head) && more) {
      for (std::string next = more(); !next.empty() && SendAll(fd, next); next = more()) {
      }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  void Accept() {
    while (WaitReadable(listener)) {
      int fd = ::accept(listener, nullptr, nullptr);
      if (fd >= 0) connections.emplace_back([this, fd] { Serve(fd); });
    }
  }
};

RawService::RawService(std::string head, std::function<std::string()> more)
    : impl_(std::make_unique<Impl>()) {
  impl_->head = std::move(head);
  impl_->more = std::move(more);
  impl_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one and getsockname() reads it back for Url().
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (impl_->listener < 0 || ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      ::listen(impl_->listener, 16) != 0 ||
      ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("raw service: cannot listen on 127.0.0.1");
  }
  impl_->port = ntohs(addr.sin_port);
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->Accept(); });
}

RawService::~RawService() {
  impl_->stopping = true;
  // The acceptor is joined first: it adds to `connections`, so the vector is stable only once that
  // thread has ended.
  impl_->acceptor.join();
  for (std::thread& t : impl_->connections) t.join();
  ::close(impl_->listener);
}

std::string RawService::Url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::function<std::string()> RawService::EndlessChunks() {
  return [] {
    // The size line is hexadecimal: 0x10000 is 65536, the number of spaces that follow.
    static const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    return chunk;
  };
}

}  // namespace harness
