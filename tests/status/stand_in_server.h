// A game server of our own on loopback that speaks the server list ping:
// it reads each connection's handshake and status request, then answers as
// its reply says, well or badly. One thread serves the connections in turn.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tv::test {

struct Reply {
  enum class Way {
    Whole,        // reads the request, sends the bytes, closes
    InPieces,     // the same, piece bytes at a time, pause apart
    Silent,       // reads the request and never answers, holding the connection
    CloseAtOnce,  // closes the connection before reading anything
  };
  Way way = Way::Whole;
  std::string bytes;
  size_t piece = 1;
  std::chrono::milliseconds pause{0};
};

// The status answer's packet for a JSON text, framed as the game frames it.
std::string answerPacket(std::string_view json);
// The game's VarInt.
std::string varInt(uint32_t value);

class StandInServer {
 public:
  // The reply for each connection, by its number from 0.
  explicit StandInServer(std::function<Reply(int connection)> reply);
  explicit StandInServer(Reply reply);
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  uint16_t port() const { return port_; }
  // The bytes each connection sent before the answer: its handshake and
  // status request.
  std::vector<std::string> requests() const;

 private:
  void serve() noexcept;
  void answer(int fd, const Reply& reply);
  // Waits until fd is readable or the server stops; false when it stops.
  bool waitReadable(int fd) const;
  // Sleeps, or less when the server stops; false when it stops.
  bool pause(std::chrono::milliseconds time) const;

  std::function<Reply(int)> reply_;
  int listener_ = -1;
  int stopRead_ = -1;
  int stopWrite_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mu_;  // guards requests_
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace tv::test
