// The server list ping against a stand-in game server of our own: what the
// tool sends, how it reads a good answer, and a clear message for every way
// a server can answer badly or not at all, each within its bound.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>

#include "server_address.h"
#include "server_ping.h"
#include "status/stand_in_server.h"
#include "support/full_listener.h"
#include "support/status_matchers.h"

namespace tv::status {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::StandInServer;

// A numeric host, so the tests that use it do not depend on name lookup.
ServerAddress loopback(uint16_t port) { return ServerAddress{"127.0.0.1", port}; }

// A port nothing listens on: bound once for its number, then let go.
uint16_t closedPort() {
  // The zeroed address asks for port 0, which lets the kernel choose a free one; getsockname then
  // reads the choice back. Without a call to listen, a connection to the port is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  ::close(fd);
  return ntohs(address.sin_port);
}

// 111 bytes of JSON, each Cyrillic letter taking two. Its packet is 114 bytes: one each for the
// packet length, the id and the JSON length, then the text.
const std::string kGoodAnswer =
    R"({"version":{"name":"1.21.1","protocol":767},"players":{"max":20,"online":3},)"
    R"("description":"Торвелунд"})";

TEST(ServerPing, SendsTheHandshakeWithTheNextStateStatusThenTheRequest) {
  StandInServer server(Reply{.bytes = test::answerPacket(kGoodAnswer)});
  ASSERT_OK(pingServer(loopback(server.port())));
  ASSERT_EQ(server.requests().size(), 1u);
  // High byte first: port 25565, for example, is 0x63dd and becomes the bytes 63 dd.
  const std::string port{static_cast<char>(server.port() >> 8),
                         static_cast<char>(server.port() & 0xff)};
  // Length 19; id 0; protocol -1; the host; the port, big-endian; next state 1.
  // Then the status request: length 1, id 0.
  EXPECT_EQ(server.requests()[0], std::string("\x13\x00\xff\xff\xff\xff\x0f\x09", 8) + "127.0.0.1" +
                                      port + std::string("\x01\x01\x00", 3));
}

TEST(ServerPing, ReadsTheAnswerAsTheLauncherRecord) {
  struct Case {
    const char* what;
    std::string json;
    int players, max;
    std::string motd, version;
  };
  // Fields that are absent leave zero counts and empty texts instead of failing the ping. The same
  // goes for the description nested 40000 deep: its text is given up, but the player counts after
  // it are still read. That answer is a little over 80000 bytes, so it stays under the length
  // limit of 98301 and really tests depth, not size.
  const auto cases = std::to_array<Case>({
      {"a text with the game's colour codes",
       R"({"version":{"name":"1.21.1"},"players":{"max":20,"online":3},)"
       R"("description":"§6Торвелунд §r— §lвоздушный порт"})",
       3, 20, "Торвелунд — воздушный порт", "1.21.1"},
      {"a chat component with children, styles and Cyrillic text",
       R"({"description":{"text":"","extra":[{"text":"Добро пожаловать на ","color":"gold"},)"
       R"({"text":"Торвелунд","bold":true,"extra":["!"]}]},)"
       R"("players":{"max":100,"online":0,"sample":[]},"version":{"name":"NeoForge 1.21.1",)"
       R"("protocol":767},"favicon":"data:image/png;base64,iVBORw0KGgo=","enforcesSecureChat":true})",
       0, 100, "Добро пожаловать на Торвелунд!", "NeoForge 1.21.1"},
      {"a list of components in escapes",
       R"({"description":[{"text":"\u0422\u043e\u0440"},"вел",{"extra":["унд"]}],)"
       R"("players":{"online":7,"max":50}})",
       7, 50, "Торвелунд", ""},
      {"an answer with nothing the record needs", "{}", 0, 0, "", ""},
      {"a byte that is not UTF-8",
       R"({"description":"Torvelund )"
       "\xff"
       R"("})",
       0, 0, "Torvelund \uFFFD", ""},
      {"a description nested deeper than is read",
       R"({"description":)" + std::string(40000, '[') + R"("deep")" + std::string(40000, ']') +
           R"(,"players":{"online":1,"max":2}})",
       1, 2, "", ""},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.what);
    StandInServer server(Reply{.bytes = test::answerPacket(c.json)});
    Result<ServerStatus> status = pingServer(loopback(server.port()));
    ASSERT_OK(status);
    // Online says that the server gave a readable answer, so it holds even for {}.
    EXPECT_TRUE(status->Online);
    EXPECT_EQ(status->Players, c.players);
    EXPECT_EQ(status->Max, c.max);
    EXPECT_EQ(status->MOTD, c.motd);
    EXPECT_EQ(status->Version, c.version);
  }
}

TEST(ServerPing, PutsTogetherAnAnswerThatArrivesInPieces) {
  // The 114 bytes go out in 17 pieces. The first ends four bytes into the JSON, and the cut at
  // byte 105 splits a Cyrillic letter, so decoding must wait for the whole text. The pauses add up
  // to about 170 ms, far from the time bounds.
  StandInServer server(Reply{.way = Reply::Way::InPieces,
                             .bytes = test::answerPacket(kGoodAnswer),
                             .piece = 7,
                             .pause = 10ms});
  Result<ServerStatus> status = pingServer(loopback(server.port()));
  ASSERT_OK(status);
  EXPECT_EQ(status->MOTD, "Торвелунд");
}

TEST(ServerPing, TriesEachAddressOfTheName) {
  // localhost may name ::1 first, where nothing listens, before 127.0.0.1.
  StandInServer server(Reply{.bytes = test::answerPacket(kGoodAnswer)});
  ASSERT_OK(pingServer(ServerAddress{"localhost", server.port()}));
}

TEST(ServerPing, AWrongAnswerGetsAClearMessage) {
  struct Case {
    const char* what;
    Reply reply;
    std::string error;  // after "127.0.0.1:<port>: "
  };
  // The first 20 bytes of this packet promise 113 bytes after the length and deliver 19, which
  // makes the case cut off halfway.
  const std::string good = test::answerPacket(kGoodAnswer);
  // The order of the checks shows in these messages. The web answer reads as length 72 ('H') and
  // id 0x54 ('T'); it has only 47 bytes, so the id must be judged before the rest is awaited. The
  // packet limit 98305 is the JSON limit 98301 plus one byte of id and three of JSON length. A
  // JSON length of 200000 in a packet of 100 breaks two rules, and the size limit is reported
  // first; 50 in a packet of 10 breaks only the second.
  const auto cases = std::to_array<Case>({
      {"closes at once", Reply{.way = Reply::Way::CloseAtOnce},
       "сервер закрыл соединение, не ответив"},
      {"closes halfway through the answer", Reply{.bytes = good.substr(0, 20)},
       "ответ сервера оборвался на середине"},
      {"a web server's answer",
       Reply{.bytes = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"},
       "это не ответ Minecraft-сервера на запрос статуса (пакет 0x54)"},
      {"a packet longer than any answer", Reply{.bytes = test::varInt(1 << 20)},
       "ответ сервера слишком длинный: 1048576 байт, больше 98305"},
      {"a length of more than three bytes", Reply{.bytes = "\xff\xff\xff\xff\x0f"},
       "неверная длина пакета в ответе сервера"},
      {"an empty packet", Reply{.bytes = std::string(1, '\0')},
       "неверная длина пакета в ответе сервера"},
      {"a JSON text longer than the game reads",
       Reply{.bytes = test::varInt(100) + std::string(1, '\0') + test::varInt(200000)},
       "JSON в ответе сервера слишком длинный: 200000 байт, больше 98301"},
      {"a JSON text longer than its packet",
       Reply{.bytes = test::varInt(10) + std::string(1, '\0') + test::varInt(50) + "{}"},
       "неверная длина JSON в ответе сервера: JSON длиннее пакета"},
      {"not JSON", Reply{.bytes = test::answerPacket("<html>нет</html>")},
       "ответ сервера: неверный JSON: parse error at line 1, column 1: syntax error while "
       "parsing value - invalid literal; last read: '<'"},
      {"JSON that is no object", Reply{.bytes = test::answerPacket("[1, 2]")},
       "ответ сервера: неверный JSON: ожидается объект, а пришло: массив"},
      {"a count that is text",
       Reply{.bytes = test::answerPacket(R"({"players":{"online":"три","max":20}})")},
       "ответ сервера: неверный JSON: поле \"online\": ожидается целое число, а пришло: строка"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.what);
    StandInServer server(c.reply);
    EXPECT_ERROR(pingServer(loopback(server.port())), ErrorKind::Other,
                 "127.0.0.1:" + std::to_string(server.port()) + ": " + c.error);
  }
  const uint16_t closed = closedPort();
  EXPECT_ERROR(
      pingServer(loopback(closed)), ErrorKind::Other,
      "127.0.0.1:" + std::to_string(closed) + ": сервер не принимает соединения (порт закрыт)");
}

TEST(ServerPing, AServerThatStallsIsLeftAtItsBound) {
  struct Case {
    const char* what;
    Reply reply;
    std::string error;  // after "127.0.0.1:<port>: "
  };
  // The packet comes to 254 bytes, so a byte every 100 ms would take about 25 s. The gaps never
  // reach the 5 s bound on silence, which leaves the 10 s bound on the whole exchange to end it.
  std::string longAnswer = test::answerPacket(R"({"description":")" + std::string(200, 'x') +
                                              R"(","players":{"online":1,"max":2}})");
  const auto cases = std::to_array<Case>({
      {"accepts and never answers", Reply{.way = Reply::Way::Silent}, "сервер молчит дольше 5 с"},
      // A byte every 100 ms: never idle for long, and never done.
      {"answers a byte at a time",
       Reply{.way = Reply::Way::InPieces, .bytes = longAnswer, .piece = 1, .pause = 100ms},
       "обмен с сервером не закончился за 10 с"},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.what);
    StandInServer server(c.reply);
    EXPECT_ERROR(pingServer(loopback(server.port())), ErrorKind::Other,
                 "127.0.0.1:" + std::to_string(server.port()) + ": " + c.error);
  }
  // Here the connection itself does not come about, which has a bound and a message of its own,
  // apart from a server that accepts and then stays silent.
  test::FullListener dead;
  EXPECT_ERROR(pingServer(loopback(dead.port())), ErrorKind::Other,
               "127.0.0.1:" + std::to_string(dead.port()) + ": сервер не принял соединение за 5 с");
}

TEST(GameServerAddress, ReadsWhatTheOperatorWrites) {
  struct Case {
    const char* text;
    std::string host;
    uint16_t port;
  };
  // Without a port the game's usual 25565 is filled in. Brackets set an IPv6 host apart from its
  // port; a bare ::1 has several colons and is taken as a host as a whole.
  const auto cases = std::to_array<Case>({
      {"play.torvelund.ru", "play.torvelund.ru", 25565},
      {"127.0.0.1:25570", "127.0.0.1", 25570},
      {"[::1]:25566", "::1", 25566},
      {"[::1]", "::1", 25565},
      {"::1", "::1", 25565},
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i << ": " << cases[i].text);
    Result<ServerAddress> address = parseServerAddress(cases[i].text);
    ASSERT_OK(address);
    EXPECT_EQ(address->host, cases[i].host);
    EXPECT_EQ(address->port, cases[i].port);
  }
  // The brackets come back in the text, since ::1:25566 would be ambiguous. The outer parentheses
  // keep the macro from splitting its argument at the comma inside the braces.
  EXPECT_EQ((ServerAddress{"::1", 25566}.text()), "[::1]:25566");
  EXPECT_ERROR(parseServerAddress("play:0"), ErrorKind::Other,
               "неверный адрес сервера «play:0»: порт должен быть числом от 1 до 65535");
  EXPECT_ERROR(parseServerAddress("play:"), ErrorKind::Other,
               "неверный адрес сервера «play:»: пустой порт");
  EXPECT_ERROR(parseServerAddress(":25565"), ErrorKind::Other,
               "неверный адрес сервера «:25565»: нет имени хоста");
  EXPECT_ERROR(parseServerAddress("[::1"), ErrorKind::Other,
               "неверный адрес сервера «[::1»: нет закрывающей «]»");
}

}  // namespace
}  // namespace tv::status
