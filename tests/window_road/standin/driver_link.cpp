/*
 * Carries JSON messages between this process and a driver listening on the loopback interface, one
 * message per line over TCP. A successful connect stores the socket that send and the reading
 * thread share, so it has to come first. Sending happens on the caller's thread under a lock,
 * while incoming messages are handed over on a thread of their own.
 */
#include "driver_link.h"

#include <ws2tcpip.h>

#include <thread>

namespace standin {

int DriverLink::connect(int port) {
  WSADATA data;
  if (const int started = WSAStartup(MAKEWORD(2, 2), &data); started != 0) return started;
  // Not inherited: a program the setup starts must not keep the driver's line open.
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return WSAGetLastError();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Fetched before closesocket, which may replace the thread's last error.
    const int error = WSAGetLastError();
    closesocket(s);
    return error;
  }
  const BOOL no_delay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  socket_ = s;
  return 0;
}

void DriverLink::send(const nlohmann::json& message) {
  if (socket_ == INVALID_SOCKET) return;
  // Replacement characters for ill-formed text: a page's bytes are not always UTF-8.
  const std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const std::lock_guard lock(sending_);
  // One send may take only part of the line; the lock is held until the rest follows, so lines
  // from two threads cannot mix.
  for (size_t sent = 0; sent < line.size();) {
    const int n = ::send(socket_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// The detached thread uses this object and runs both callbacks, so the object must outlive it.
void DriverLink::start_reading(Handler on_message, std::function<void()> on_closed) {
  std::thread([this, on_message = std::move(on_message), on_closed = std::move(on_closed)] {
    std::string pending;
    char buffer[65536];
    for (;;) {
      const int n = recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      // A read may end mid-line or hold several lines; an unfinished tail waits in pending for
      // more bytes.
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        auto message = nlohmann::json::parse(pending.substr(0, end), nullptr, false);
        pending.erase(0, end + 1);
        if (!message.is_discarded()) on_message(std::move(message));
      }
    }
    on_closed();
  }).detach();
}

}  // namespace standin
