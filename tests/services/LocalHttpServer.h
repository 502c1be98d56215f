/*
 * Runs the server on its own thread and handles one connection at a time. The constructor binds an
 * ephemeral loopback port and starts Serve. Serve polls the listening socket, reads one request
 * per connection, records it under mutex_, sends the handler's answer and closes. The destructor
 * sets stop_ and joins, so it waits for a handler in progress to return. Requests and Connections
 * may be read from the test thread while the server runs.
 */
#pragma once
// A small HTTP server for the tests: listens on 127.0.0.1 on a free port
// and answers every connection with the response of a handler, recording
// each request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

class LocalHttpServer {
 public:
  // Gets the request (head and body) and returns the whole response.
  using THandler = std::function<std::string(const std::string& request)>;

  explicit LocalHttpServer(THandler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port zero is left in addr, so bind picks a free port and getsockname reads it back into
    // addr.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    // The thread starts only after port_ is set, so Url is valid as soon as the constructor
    // returns.
    thread_ = std::thread([this] { Serve(); });
  }
  ~LocalHttpServer() {
    // Serve sees stop_ within 50 ms while idle, but a handler that blocks delays the join until it
    // returns.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  // A response with a status line, a body and optional extra header lines.
  static std::string Response(int status, const std::string& body, const std::string& headers = "") {
    // Content-Length and Connection: close tell the client where the body ends. The reason phrase
    // is always a fixed X.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + headers + "\r\n" + body;
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/latest.json") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // The counter is atomic, so it can be read while Serve increments it on its own thread.
  int Connections() const { return connections_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms timeout bounds how long an idle loop takes to notice stop_.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections_;
      const std::string request = ReadRequest(c);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      // The handler runs outside the lock, so Requests can still be read while a slow handler
      // waits.
      const std::string response = handler_(request);
      size_t done = 0;
      while (done < response.size()) {
        // MSG_NOSIGNAL stops a client that has gone away from raising SIGPIPE. A failed send drops
        // the rest of the answer.
        const ssize_t n = ::send(c, response.data() + done, response.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }

  static std::string ReadRequest(int c) {
    std::string data;
    char buf[4096];
    // want stays npos until the head is complete. It then becomes the offset of the blank line
    // plus 4 plus Content-Length: a blank line at offset 96 with Content-Length: 42 gives 142.
    size_t want = std::string::npos;
    while (data.size() < want) {
      pollfd p{c, POLLIN, 0};
      // Two seconds of silence, or the peer closing, ends the read with whatever has arrived.
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
      const size_t end = data.find("\r\n\r\n");
      if (end != std::string::npos && want == std::string::npos) {
        size_t length = 0;
        const size_t cl = data.find("Content-Length: ");
        // The header name is matched case-sensitively and only inside the head. Without it, the
        // body is taken as empty.
        if (cl != std::string::npos && cl < end) length = std::stoul(data.substr(cl + 16));
        want = end + 4 + length;
      }
    }
    return data;
  }

  THandler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace qm::test
