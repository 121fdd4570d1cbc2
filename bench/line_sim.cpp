// line_sim: a loopback TCP proxy that behaves like a player's line, for the
// benchmarks that time an install over a long link.
//
//   line_sim --upstream <port> [--port n] [--rtt-ms 50] [--mbit 100]
//            [--loss 0] [--seed 1] [--lifetime-s 1800]
//
// Every connection made to it (127.0.0.1, --port or a free one, written as
// "port=<n>" on the first line of its output) is passed on to 127.0.0.1:
// <upstream>. Each direction is delayed by half the round trip; all
// connections share one bandwidth in each direction (a token bucket over
// all of them, served in turns); a new connection pays one round trip, its
// handshake, before its first bytes go out. With --loss, that fraction of
// the connections is reset after a random share of its first MiB down. It
// stops by itself after --lifetime-s seconds, or when sent SIGTERM.
//
// TCP's own slow start is not modelled: a connection gets its share of the
// line from its first byte.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::nanoseconds;

// Bytes a direction takes from its source before the line has passed them
// on: what a sender's socket buffer would hold.
constexpr size_t kWaitingCap = 256 * 1024;
// A turn at the token bucket: small enough that the connections share the
// line evenly, large enough to keep the loop's work per byte small.
constexpr size_t kTurnBytes = 16 * 1024;
constexpr size_t kReadBytes = 64 * 1024;

struct Settings {
  int upstream = 0;
  int port = 0;
  double rttMs = 50;
  double mbit = 100;
  double loss = 0;
  unsigned seed = 1;
  double lifetimeS = 1800;
};

// Bytes that have passed the line and arrive at `at`; an empty chunk is the end of the stream.
struct Chunk {
  Clock::time_point at;
  std::string bytes;
  bool fin = false;
};

struct Direction {
  int from = -1, to = -1;
  std::string waiting;          // read from the source, not yet through the bucket
  std::deque<Chunk> inFlight;   // through the bucket, on their way
  size_t writtenOfFront = 0;    // of inFlight.front()
  Clock::time_point notBefore;  // a new connection's handshake
  bool sourceEnded = false;     // read EOF
  bool finQueued = false;
  bool finSent = false;
  bool blocked = false;  // the destination would not take more
  bool hup = false;      // the source hung up: polled again only to be read
};

struct Connection {
  int client = -1, server = -1;
  Direction up, down;  // client to server, server to client
  int64_t downBytes = 0;
  int64_t cutAt = -1;  // reset once this many bytes went down; -1: never
  bool dead = false;
};

// One bandwidth in one direction, shared by every connection.
class TokenBucket {
 public:
  explicit TokenBucket(double bytesPerSecond)
      : rate_(bytesPerSecond), burst_(std::max(kTurnBytes * 2.0, bytesPerSecond / 1000)) {}
  void refill(Clock::time_point now) {
    const double s = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    tokens_ = std::min(burst_, tokens_ + s * rate_);
  }
  size_t available() const { return tokens_ > 0 ? static_cast<size_t>(tokens_) : 0; }
  void take(size_t n) { tokens_ -= static_cast<double>(n); }
  // When at least n tokens will be there.
  Clock::time_point readyFor(size_t n) const {
    const double lack = static_cast<double>(n) - tokens_;
    if (lack <= 0) return last_;
    return last_ + duration_cast<Clock::duration>(std::chrono::duration<double>(lack / rate_));
  }

 private:
  double rate_;
  double burst_;
  double tokens_ = 0;
  Clock::time_point last_ = Clock::now();
};

volatile sig_atomic_t stopped = 0;

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "line_sim: %s\nusage: line_sim --upstream <port> [--port n] [--rtt-ms 50] "
               "[--mbit 100] [--loss 0] [--seed 1] [--lifetime-s 1800]\n",
               why);
  std::exit(2);
}

Settings parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) usage("an option needs a value");
    const char* v = argv[++i];
    if (name == "--upstream")
      s.upstream = std::atoi(v);
    else if (name == "--port")
      s.port = std::atoi(v);
    else if (name == "--rtt-ms")
      s.rttMs = std::atof(v);
    else if (name == "--mbit")
      s.mbit = std::atof(v);
    else if (name == "--loss")
      s.loss = std::atof(v);
    else if (name == "--seed")
      s.seed = static_cast<unsigned>(std::atoi(v));
    else if (name == "--lifetime-s")
      s.lifetimeS = std::atof(v);
    else
      usage("unknown option");
  }
  if (s.upstream <= 0) usage("--upstream is needed");
  if (s.mbit <= 0 || s.rttMs < 0 || s.loss < 0 || s.loss > 1) usage("a setting is out of range");
  return s;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

int connectUpstream(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setNonBlocking(fd);
  return fd;
}

// Closes both sides; with reset, the client sees a connection reset.
void kill(Connection& c, bool reset) {
  if (c.dead) return;
  if (reset) {
    const linger hard{1, 0};
    ::setsockopt(c.client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  ::close(c.client);
  ::close(c.server);
  c.dead = true;
}

bool wantsRead(const Direction& d) {
  return !d.sourceEnded && d.waiting.size() < kWaitingCap && d.inFlight.size() < 4096;
}

// Reads what the source has; false when the connection broke.
bool readSource(Direction& d) {
  char buf[kReadBytes];
  while (wantsRead(d)) {
    const ssize_t n = ::read(d.from, buf, sizeof buf);
    if (n > 0) {
      d.waiting.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) {
      d.sourceEnded = true;
      return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    if (errno == EINTR) continue;
    return false;
  }
  return true;
}

// Writes the chunks that have arrived; false when the connection broke.
bool writeArrived(Direction& d, Clock::time_point now) {
  d.blocked = false;
  while (!d.inFlight.empty() && d.inFlight.front().at <= now) {
    Chunk& front = d.inFlight.front();
    if (front.fin) {
      ::shutdown(d.to, SHUT_WR);
      d.finSent = true;
      d.inFlight.pop_front();
      continue;
    }
    const ssize_t n = ::send(d.to, front.bytes.data() + d.writtenOfFront,
                             front.bytes.size() - d.writtenOfFront, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        d.blocked = true;
        return true;
      }
      if (errno == EINTR) continue;
      return false;
    }
    d.writtenOfFront += static_cast<size_t>(n);
    if (d.writtenOfFront == front.bytes.size()) {
      d.inFlight.pop_front();
      d.writtenOfFront = 0;
    }
  }
  return true;
}

// Passes waiting bytes of every connection through the bucket in turns.
void serveBucket(std::vector<std::unique_ptr<Connection>>& conns, bool downward,
                 TokenBucket& bucket, Clock::time_point now, Clock::duration half, size_t& turn) {
  bucket.refill(now);
  const size_t count = conns.size();
  bool moved = true;
  while (moved && bucket.available() > 0) {
    moved = false;
    for (size_t k = 0; k < count && bucket.available() > 0; ++k) {
      Connection& c = *conns[(turn + k) % count];
      if (c.dead) continue;
      Direction& d = downward ? c.down : c.up;
      if (now < d.notBefore) continue;
      if (!d.waiting.empty()) {
        size_t n = std::min({d.waiting.size(), kTurnBytes, bucket.available()});
        if (downward && c.cutAt >= 0)
          n = static_cast<size_t>(
              std::clamp<int64_t>(c.cutAt - c.downBytes, 0, static_cast<int64_t>(n)));
        if (n == 0 && downward && c.cutAt >= 0) continue;
        bucket.take(n);
        if (downward) c.downBytes += static_cast<int64_t>(n);
        d.inFlight.push_back(Chunk{now + half, d.waiting.substr(0, n)});
        d.waiting.erase(0, n);
        moved = true;
      }
      if (d.waiting.empty() && d.sourceEnded && !d.finQueued) {
        d.inFlight.push_back(Chunk{now + half, {}, true});
        d.finQueued = true;
      }
    }
  }
  if (count > 0) turn = (turn + 1) % count;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings s = parse(argc, argv);
  ::signal(SIGTERM, [](int) { stopped = 1; });
  ::signal(SIGINT, [](int) { stopped = 1; });
  ::signal(SIGPIPE, SIG_IGN);

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(s.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 512) != 0) {
    std::perror("line_sim: listen");
    return 1;
  }
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  setNonBlocking(listener);
  std::printf("port=%d\n", ntohs(addr.sin_port));
  std::fflush(stdout);

  const auto rtt =
      duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(s.rttMs));
  const auto half = rtt / 2;
  const double bytesPerSecond = s.mbit * 1e6 / 8;
  TokenBucket upBucket(bytesPerSecond), downBucket(bytesPerSecond);
  std::mt19937 random(s.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto deadline =
      Clock::now() + duration_cast<Clock::duration>(std::chrono::duration<double>(s.lifetimeS));

  std::vector<std::unique_ptr<Connection>> conns;
  size_t upTurn = 0, downTurn = 0;
  std::vector<pollfd> fds;
  std::vector<std::pair<Connection*, bool>> owners;  // per pollfd past the listener: its side
  while (!stopped && Clock::now() < deadline) {
    const auto now = Clock::now();
    serveBucket(conns, false, upBucket, now, half, upTurn);
    serveBucket(conns, true, downBucket, now, half, downTurn);

    // The next moment something is due: a chunk's arrival, a handshake's end, tokens.
    auto next = now + std::chrono::milliseconds(200);
    for (const auto& c : conns) {
      if (c->dead) continue;
      for (const Direction* d : {&c->up, &c->down}) {
        if (!d->inFlight.empty() && !d->blocked) next = std::min(next, d->inFlight.front().at);
        if (!d->waiting.empty() || (d->sourceEnded && !d->finQueued)) {
          if (now < d->notBefore) {
            next = std::min(next, d->notBefore);
          } else {
            TokenBucket& b = d == &c->up ? upBucket : downBucket;
            next = std::min(next, b.readyFor(std::min(d->waiting.size(), kTurnBytes)));
          }
        }
      }
    }

    fds.clear();
    owners.clear();
    fds.push_back(pollfd{listener, POLLIN, 0});
    for (const auto& c : conns) {
      if (c->dead) continue;
      for (bool clientSide : {true, false}) {
        // The client's socket is the source going up and the destination going down.
        Direction& source = clientSide ? c->up : c->down;
        Direction& dest = clientSide ? c->down : c->up;
        short events = 0;
        if (wantsRead(source)) events |= POLLIN;
        if (dest.blocked) events |= POLLOUT;
        int fd = clientSide ? c->client : c->server;
        if (events == 0 && source.hup) fd = -1;  // a hung-up socket would wake the poll at once
        fds.push_back(pollfd{fd, events, 0});
        owners.emplace_back(c.get(), clientSide);
      }
    }
    const auto wait = std::max<Clock::duration>(next - Clock::now(), Clock::duration::zero());
    const timespec ts{static_cast<time_t>(duration_cast<std::chrono::seconds>(wait).count()),
                      static_cast<long>(duration_cast<nanoseconds>(wait).count() % 1000000000)};
    if (::ppoll(fds.data(), fds.size(), &ts, nullptr) < 0 && errno != EINTR) {
      std::perror("line_sim: poll");
      return 1;
    }

    const auto after = Clock::now();
    if (fds[0].revents & POLLIN) {
      for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) break;
        const int server = connectUpstream(s.upstream);
        if (server < 0) {
          ::close(client);
          continue;
        }
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setNonBlocking(client);
        auto c = std::make_unique<Connection>();
        c->client = client;
        c->server = server;
        c->up.from = c->down.to = client;
        c->up.to = c->down.from = server;
        c->up.notBefore = c->down.notBefore = after + rtt;
        if (s.loss > 0 && unit(random) < s.loss)
          c->cutAt = static_cast<int64_t>(unit(random) * 1024 * 1024);
        conns.push_back(std::move(c));
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      auto [c, clientSide] = owners[i - 1];
      if (c->dead) continue;
      Direction& source = clientSide ? c->up : c->down;
      if (fds[i].revents & POLLERR) {
        kill(*c, false);
        continue;
      }
      if (fds[i].revents & POLLHUP) source.hup = true;
      if (fds[i].revents & (POLLIN | POLLHUP)) {
        if (!readSource(source)) kill(*c, false);
      }
    }
    for (auto& c : conns) {
      if (c->dead) continue;
      if (!writeArrived(c->up, after) || !writeArrived(c->down, after)) {
        kill(*c, false);
        continue;
      }
      if (c->cutAt >= 0 && c->downBytes >= c->cutAt && c->down.inFlight.empty()) {
        kill(*c, true);
        continue;
      }
      if (c->up.finSent && c->down.finSent) kill(*c, false);
    }
    std::erase_if(conns, [](const auto& c) { return c->dead; });
  }
  for (auto& c : conns) kill(*c, false);
  return 0;
}
