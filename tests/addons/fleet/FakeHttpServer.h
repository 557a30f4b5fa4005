#pragma once

// An HTTP server on the loopback interface for the tests, which answers
// every request with what its handler says: a reply, a slow one, a huge
// one, or none at all. One connection at a time, each closed after its
// reply.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeHttpServer {
public:
  struct Request {
    std::string target;  // path and query, as sent
    std::string headers; // the header lines, as sent
  };
  struct Reply {
    int status = 200;
    std::string body;
    // Before anything is sent.
    std::chrono::milliseconds delay{0};
    // Instead of body: this many bytes of blanks, as long as the client reads.
    size_t fillerBytes = 0;
    // Whether a Content-Length is sent; without it the body ends with the
    // connection.
    bool length = true;
    // Closes the connection without a word.
    bool hangUp = false;
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit FakeHttpServer(Handler handler);
  // Ends any reply under way and closes the port.
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int Port() const { return port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

  // Every request so far, oldest first.
  std::vector<Request> Requests() const;
  // How many bytes of bodies went out.
  size_t SentBytes() const { return sent.load(); }

  // The decoded value of the query parameter "query" of target.
  static std::string PromQL(const std::string& target);

private:
  void Serve();
  void Answer(int connection);
  // Waits up to delay, or until the server is ending; false when it is.
  bool Pause(std::chrono::milliseconds delay);

  Handler handler;
  int listener = -1;
  int stopper[2] = {-1, -1}; // a pipe whose end closing wakes the server
  int port = 0;
  std::atomic<size_t> sent = 0;
  mutable std::mutex lock; // guards requests
  std::vector<Request> requests;
  std::thread thread;
};
