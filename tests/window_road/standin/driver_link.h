#pragma once
// The stand-in's line to the test driver on loopback: one JSON object per
// line each way. Sending works from any thread; what the driver sends is read
// on a thread of its own and handed to `on_message`.
#include <winsock2.h>

#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace standin {

class DriverLink {
 public:
  using Handler = std::function<void(nlohmann::json message)>;

  // Connects to 127.0.0.1:`port`; the Winsock error code on failure.
  int connect(int port);
  bool connected() const { return socket_ != INVALID_SOCKET; }
  void send(const nlohmann::json& message);
  // Starts the reading thread; `on_closed` runs once when the driver goes away.
  void start_reading(Handler on_message, std::function<void()> on_closed);

 private:
  SOCKET socket_ = INVALID_SOCKET;
  std::mutex sending_;
};

}  // namespace standin
