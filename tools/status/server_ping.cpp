/*
 * Asks a game server for its status over TCP and decodes the reply into a status record. The
 * handshake and the request are sent together; the reply is then read in order as packet length,
 * packet id, text length and text. Both lengths are checked against fixed limits before the text
 * is collected, so the server cannot make the reader wait for more than those allow. Failures are
 * wrapped with the server's address on the way out.
 */
#include "server_ping.h"

#include <array>
#include <cstdint>

#include "base/text.h"
#include "ping_answer.h"

namespace tv::status {
namespace {

// Seven bits go into each byte, lowest first, and the high bit says that more follow: 300 becomes
// AC 02. The unsigned copy shifts in zeros, so -1 ends after five bytes, FF FF FF FF 0F, instead
// of looping forever.
void appendVarInt(std::string& out, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  do {
    uint8_t byte = bits & 0x7f;
    bits >>= 7;
    if (bits != 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (bits != 0);
}

// The length prefix counts the body alone, not its own bytes.
std::string packet(std::string_view body) {
  std::string out;
  appendVarInt(out, static_cast<int32_t>(body.size()));
  out += body;
  return out;
}

// The game's packet length is at most three VarInt bytes; the answer's
// packet holds its id (one byte), the text's length (at most three) and the
// text.
constexpr int kLengthBytes = 3;
constexpr size_t kLongestPacket = 1 + 3 + kLongestAnswer;

// Reads the answer from the connection as far as each step needs, never
// beyond the packet's declared length.
class AnswerReader {
 public:
  explicit AnswerReader(TcpConnection& connection) : connection_(connection) {}

  Result<uint8_t> byte() {
    // receiveMore either fails or adds at least one byte, so the index below is in range.
    if (next_ == have_.size()) TRY(receiveMore());
    return static_cast<uint8_t>(have_[next_++]);
  }

  // A VarInt of at most maxBytes bytes; longer reads as badText.
  Result<uint32_t> varInt(int maxBytes, const char* badText) {
    uint32_t value = 0;
    for (int i = 0; i < maxBytes; ++i) {
      const uint8_t b = TRY(byte());
      // Byte i supplies bits 7i and up: AC 02 gives 44 + (2 << 7) = 300.
      value |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
      if ((b & 0x80) == 0) return value;
    }
    return Error(badText);
  }

  Result<std::string> bytes(size_t count) {
    while (have_.size() - next_ < count) TRY(receiveMore());
    std::string out = have_.substr(next_, count);
    next_ += count;
    return out;
  }

  // Counts bytes handed out, not bytes received, so readAnswer can measure how much of the packet
  // its fields took.
  size_t consumed() const { return next_; }

 private:
  Status receiveMore() {
    std::array<char, 16384> chunk{};
    const size_t got = TRY(connection_.receive(chunk.data(), chunk.size()));
    // Zero bytes means the server closed the connection; the message depends on whether anything
    // had arrived before that.
    if (got == 0) {
      return Error(have_.empty() ? kClosedWithoutAnswer : "ответ сервера оборвался на середине");
    }
    have_.append(chunk.data(), got);
    return {};
  }

  TcpConnection& connection_;
  std::string have_;
  size_t next_ = 0;
};

Result<std::string> readAnswer(TcpConnection& connection) {
  AnswerReader in(connection);
  const uint32_t length = TRY(in.varInt(kLengthBytes, "неверная длина пакета в ответе сервера"));
  if (length > kLongestPacket) {
    return Error(
        format("ответ сервера слишком длинный: %u байт, больше %zu", length, kLongestPacket));
  }
  if (length == 0) return Error("неверная длина пакета в ответе сервера");
  // The packet's length counts from its id onward, so the mark is set after the length itself has
  // been read.
  const size_t start = in.consumed();
  const uint32_t id = TRY(in.varInt(5, "неверный номер пакета в ответе сервера"));
  if (id != 0) {
    return Error(format("это не ответ Minecraft-сервера на запрос статуса (пакет 0x%x)", id));
  }
  const uint32_t textLength = TRY(in.varInt(kLengthBytes, "неверная длина JSON в ответе сервера"));
  if (textLength > kLongestAnswer) {
    return Error(format("JSON в ответе сервера слишком длинный: %u байт, больше %zu", textLength,
                        kLongestAnswer));
  }
  // The id, the text length and the text must fit in the packet: with a length of 10 and one byte
  // for each field, a text of 9 makes 11 and is refused. Bytes left after a shorter text are not
  // read as part of it.
  if (in.consumed() - start + textLength > length) {
    return Error("неверная длина JSON в ответе сервера: JSON длиннее пакета");
  }
  return in.bytes(textLength);
}

}  // namespace

std::string statusRequest(const ServerAddress& address) {
  std::string handshake;
  appendVarInt(handshake, 0);   // the handshake packet
  appendVarInt(handshake, -1);  // the protocol version
  appendVarInt(handshake, static_cast<int32_t>(address.host.size()));
  handshake += address.host;
  // The port goes out high byte first: 25565 is 0x63DD, sent as 63 DD.
  handshake.push_back(static_cast<char>(address.port >> 8));
  handshake.push_back(static_cast<char>(address.port & 0xff));
  appendVarInt(handshake, 1);  // the next state: status
  std::string request;
  appendVarInt(request, 0);  // the status request, without fields
  return packet(handshake) + packet(request);
}

Result<std::string> askStatus(const ServerAddress& address) {
  // The lambda collects the early returns of opening, sending and reading, so that the address is
  // added to an error in one place.
  Result<std::string> answer = [&]() -> Result<std::string> {
    TcpConnection connection = TRY(TcpConnection::open(address, kPingBounds));
    TRY(connection.sendAll(statusRequest(address)));
    return readAnswer(connection);
  }();
  if (!answer) return answer.error().wrap(address.text());
  return answer;
}

Result<ServerStatus> pingServer(const ServerAddress& address) {
  const std::string answer = TRY(askStatus(address));
  Result<ServerStatus> status = readPingAnswer(answer);
  if (!status) return status.error().wrap(address.text() + ": ответ сервера");
  return status;
}

}  // namespace tv::status
