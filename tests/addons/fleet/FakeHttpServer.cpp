/*
 * Serves HTTP on loopback from a single thread. The constructor opens the port and starts Serve,
 * which passes each connection to Answer and then closes it; Answer reads the request head,
 * records it, asks the handler and sends the reply. The polls also watch the stopper pipe, through
 * which the destructor ends them early. The handler runs on the server's thread, so what it shares
 * with the test needs a lock of its own.
 */
#include "FakeHttpServer.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FakeHttpServer::FakeHttpServer(Handler handler) : handler(std::move(handler))
{
  listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, which lets the kernel pick a free one; getsockname then reads it back into
  // address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
      || listen(listener, 16) != 0
      || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0
      || pipe2(stopper, O_CLOEXEC) != 0)
    throw std::runtime_error("no loopback port for the fake server");
  port = ntohs(address.sin_port);
  // Started last, as Serve uses the listener and the pipe at once.
  thread = std::thread(&FakeHttpServer::Serve, this);
}

// Closing the write end makes the read end report a hang-up in each poll. The descriptors the
// thread polls are closed only after the join.
FakeHttpServer::~FakeHttpServer()
{
  close(stopper[1]);
  thread.join();
  close(stopper[0]);
  close(listener);
}

std::vector<FakeHttpServer::Request> FakeHttpServer::Requests() const
{
  std::scoped_lock hold(lock);
  return requests;
}

// Empty without a "query=". For example "?query=a%2Bb+c&time=1" gives "a+b c": %2B becomes a plus,
// a bare plus a blank, and the ampersand ends the value.
std::string FakeHttpServer::PromQL(const std::string& target)
{
  const size_t start = target.find("query=");
  if (start == std::string::npos)
    return {};
  std::string decoded;
  for (size_t i = start + 6; i < target.size() && target[i] != '&'; ++i) {
    if (target[i] == '%' && i + 2 < target.size()) {
      decoded += static_cast<char>(std::strtol(target.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      decoded += target[i] == '+' ? ' ' : target[i];
    }
  }
  return decoded;
}

bool FakeHttpServer::Pause(std::chrono::milliseconds delay)
{
  pollfd stop{stopper[0], POLLIN, 0};
  // A result of 0 means the time ran out with the pipe still open; a delay of 0 only looks and
  // does not wait.
  return poll(&stop, 1, static_cast<int>(delay.count())) == 0;
}

void FakeHttpServer::Serve()
{
  while (true) {
    pollfd waits[2] = {{listener, POLLIN, 0}, {stopper[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 || waits[1].revents != 0)
      return;
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
      continue;
    Answer(connection);
    close(connection);
  }
}

void FakeHttpServer::Answer(int connection)
{
  std::string text;
  char chunk[4096];
  while (text.find("\r\n\r\n") == std::string::npos && text.size() < 65536) {
    pollfd waits[2] = {{connection, POLLIN, 0}, {stopper[0], POLLIN, 0}};
    if (poll(waits, 2, 2000) <= 0 || waits[1].revents != 0)
      return;
    const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0)
      return;
    text.append(chunk, static_cast<size_t>(got));
  }
  Request request;
  const size_t lineEnd = text.find("\r\n");
  // In "GET /a?b HTTP/1.1" the target starts at 4 and the next blank is at 8, which leaves "/a?b".
  const size_t targetStart = text.find(' ') + 1;
  request.target = text.substr(targetStart, text.find(' ', targetStart) - targetStart);
  request.headers = text.substr(lineEnd + 2);
  {
    // Held for the push alone, so the test can call Requests while the handler or a delay is under
    // way.
    std::scoped_lock hold(lock);
    requests.push_back(request);
  }
  const Reply reply = handler(request);
  if (!Pause(reply.delay) || reply.hangUp)
    return;
  const size_t bodySize = reply.fillerBytes > 0 ? reply.fillerBytes : reply.body.size();
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Fake\r\n"
                     "Content-Type: application/json\r\nConnection: close\r\n";
  if (reply.length)
    head += "Content-Length: " + std::to_string(bodySize) + "\r\n";
  head += "\r\n";
  // MSG_NOSIGNAL turns a client that has left into an error here, where SIGPIPE would end the test
  // process.
  if (send(connection, head.data(), head.size(), MSG_NOSIGNAL) < 0)
    return;
  if (reply.fillerBytes == 0) {
    if (send(connection, reply.body.data(), reply.body.size(), MSG_NOSIGNAL) > 0)
      sent += reply.body.size();
    return;
  }
  const std::string filler(65536, ' ');
  for (size_t left = reply.fillerBytes; left > 0;) {
    // Waits for room in the socket, so a client that stops reading for two seconds ends the reply.
    pollfd waits[2] = {{connection, POLLOUT, 0}, {stopper[0], POLLIN, 0}};
    if (poll(waits, 2, 2000) <= 0 || waits[1].revents != 0)
      return;
    const ssize_t put = send(connection, filler.data(), std::min(left, filler.size()), MSG_NOSIGNAL);
    if (put <= 0)
      return;
    sent += static_cast<size_t>(put);
    left -= static_cast<size_t>(put);
  }
}
