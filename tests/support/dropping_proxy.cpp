/*
 * Relays whole HTTP messages between clients and a server on the loopback interface, each client
 * connection on a thread of its own with its own server connection. An acceptor thread registers
 * every client socket and starts its relay, which alternates one request and one answer until
 * either side ends, a wait runs out or an answer is to be lost. The mutex guards the drop order,
 * the open sockets and the relay threads, which the destructor uses to wake and join everything.
 */
#include "support/dropping_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <regex>
#include <stdexcept>
#include <utility>

namespace vanguard {
namespace {

void SetTimeouts(int socket) {
  // Ten seconds for each wait; a recv or send that runs out of time returns -1, which the callers
  // treat like a closed connection.
  const timeval timeout{10, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// One whole message (head and Content-Length body) from the socket, after what `pending`
// already holds; empty when the peer closes or stalls first. What follows it stays in
// `pending`.
std::string ReadMessage(int socket, std::string& pending) {
  // The leading line break ties the match to the start of a header line, so "x-content-length"
  // does not count.
  static const std::regex length("\r\ncontent-length: *(\\d+)", std::regex::icase);
  std::array<char, 16 * 1024> chunk{};
  for (;;) {
    const size_t head_end = pending.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::smatch found;
      const std::string head = pending.substr(0, head_end + 2);
      const size_t body = std::regex_search(head, found, length) ? std::stoul(found[1]) : 0;
      // The 4 is the blank line's "\r\n\r\n": with it found at 60 and a Content-Length of 5, the
      // message is complete at 69 bytes.
      const size_t total = head_end + 4 + body;
      if (pending.size() >= total) {
        std::string message = pending.substr(0, total);
        pending.erase(0, total);
        return message;
      }
    }
    const ssize_t n = ::recv(socket, chunk.data(), chunk.size(), 0);
    if (n <= 0) return {};
    pending.append(chunk.data(), static_cast<size_t>(n));
  }
}

bool SendAll(int socket, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and end the test
    // process.
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

DroppingProxy::DroppingProxy(uint16_t server_port) : server_port_(server_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel pick a free one, which getsockname then reads back.
  sockaddr_in address = LoopbackAddress(0);
  socklen_t size = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("the proxy cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

DroppingProxy::~DroppingProxy() {
  stopping_ = true;
  // Joined first, so that no relay or client socket can be added once the lists below are taken.
  acceptor_.join();
  ::close(listener_);
  std::vector<std::thread> relays;
  {
    const std::lock_guard lock(mutex_);
    // Wakes every relay from its wait; each closes its own sockets on the way out.
    for (int socket : open_) ::shutdown(socket, SHUT_RDWR);
    // The threads are moved out and joined without the lock, because each relay needs it in Forget
    // before it can end.
    relays.swap(relays_);
  }
  for (std::thread& relay : relays) relay.join();
}

void DroppingProxy::DropAnswers(std::string path, int count) {
  const std::lock_guard lock(mutex_);
  drop_path_ = std::move(path);
  drops_left_ = count;
}

void DroppingProxy::Accept() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // Waking every 50 ms lets the loop notice stopping_ when nobody connects.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    const std::lock_guard lock(mutex_);
    open_.push_back(client);
    relays_.emplace_back([this, client] { Relay(client); });
  }
}

bool DroppingProxy::ShouldDrop(const std::string& request) {
  const std::lock_guard lock(mutex_);
  const std::string line = request.substr(0, request.find("\r\n"));
  // The spaces make the whole request target match: "/login" is found in "POST /login HTTP/1.1",
  // but not in "POST /login2 HTTP/1.1".
  if (drops_left_ == 0 || line.find(" " + drop_path_ + " ") == std::string::npos) return false;
  --drops_left_;
  return true;
}

void DroppingProxy::Forget(int socket) {
  {
    // Off the list before the close, or the destructor could shut down an unrelated socket that
    // was given the same number.
    const std::lock_guard lock(mutex_);
    open_.erase(std::remove(open_.begin(), open_.end(), socket), open_.end());
  }
  ::close(socket);
}

void DroppingProxy::Relay(int client) {
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  {
    const std::lock_guard lock(mutex_);
    open_.push_back(server);
  }
  SetTimeouts(client);
  SetTimeouts(server);
  const sockaddr_in address = LoopbackAddress(server_port_);
  if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    std::string from_client;
    std::string from_server;
    // stopping_ is set before the destructor wakes the listed sockets, so a relay that lists its
    // server socket too late for that still ends here.
    while (!stopping_) {
      const std::string request = ReadMessage(client, from_client);
      if (request.empty() || !SendAll(server, request)) break;
      const std::string answer = ReadMessage(server, from_server);
      if (answer.empty()) break;
      if (ShouldDrop(request)) {
        ++dropped_;
        break;
      }
      if (!SendAll(client, answer)) break;
    }
  }
  Forget(server);
  Forget(client);
}

}  // namespace vanguard
