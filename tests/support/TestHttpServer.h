/*
 * Serves canned HTTP replies to tests over loopback. The constructor binds the socket and starts
 * one thread that runs Serve, and Serve hands each accepted connection to Answer before it accepts
 * the next. Answer reads up to the blank line, records the path and the request text, and replies
 * from the route table, or with 404 when no route matches. The test thread writes routes with Set
 * and reads the records under mutex_, while the serving thread is the one that fills held_; the
 * destructor reads held_ only after joining that thread.
 */
#pragma once

// A small HTTP/1.1 server for tests: it listens on an ephemeral loopback
// port, answers each request from a table of routes on a thread of its own,
// and stops (closing every connection) when destroyed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pellucid::test {

class TestHttpServer {
 public:
  // One canned reply; copied out of the table under the lock, so a later Set never changes a reply
  // already chosen.
  struct Route {
    Route(int s = 200, std::string b = {}, std::string h = {}, bool length = true, bool stalls = false)
        : status(s), body(std::move(b)), extraHeaders(std::move(h)), sendLength(length), stall(stalls) {}
    int status = 200;
    std::string body;
    std::string extraHeaders;  // "Name: value\r\n" lines
    bool sendLength = true;    // false: the body ends when the connection closes
    bool stall = false;        // accept the request and never answer
  };

  TestHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    // If socket, bind or listen fails, the constructor returns with port_ 0 and no thread, and the
    // destructor's joinable check then skips the join.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0)
      return;
    // Port 0 let the kernel pick a free port; getsockname reads back which one.
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TestHttpServer() {
    // Serve sees the flag within one 50 ms poll, but a request in progress can add up to 2 s of
    // reading before the join returns.
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void Set(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
  }
  void Set(const std::string& path, std::string body) { Set(path, Route{200, std::move(body)}); }
  // The request paths in the order they came.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The header lines of the last request.
  std::string LastHeaders() const {
    std::lock_guard lock(mutex_);
    return lastHeaders_;
  }

 private:
  void Serve() {
    while (!stop_.load()) {
      pollfd p{listener_, POLLIN, 0};
      // The short timeout exists only so that stop_ is rechecked; a timeout or an error just
      // loops.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) Answer(fd);
    }
  }

  void Answer(int fd) {
    std::string request;
    char buffer[4096];
    // Reading ends at the blank line after the headers, after 2 s of silence, or when the peer
    // closes; whatever arrived so far is then parsed.
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    const size_t start = request.find(' ') + 1;
    // The path is the text between the first and second spaces, so "GET /a?b HTTP/1.1" gives
    // "/a?b", and a route has to match that text exactly.
    const std::string path = request.substr(start, request.find(' ', start) - start);
    Route route{404, "not found"};
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(path);
      // This is everything read from the socket, which can include body bytes that arrived with
      // the headers.
      lastHeaders_ = request;
      auto it = routes_.find(path);
      if (it != routes_.end()) route = it->second;
    }
    if (route.stall) {
      // The socket stays open without a reply until the destructor closes it.
      held_.push_back(fd);
      return;
    }
    // The reason phrase is the fixed word Status, whatever the code.
    std::string response = "HTTP/1.1 " + std::to_string(route.status) + " Status\r\n" + route.extraHeaders;
    // Without a length, the client can find the end of the body only by the close below.
    if (route.sendLength) response += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n" + route.body;
    std::string_view rest = response;
    while (!rest.empty()) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE;
      // partial writes are resumed from where they stopped.
      const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<int> held_;
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  std::string lastHeaders_;
};

}  // namespace pellucid::test
