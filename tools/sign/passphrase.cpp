/*
 * Puts passphrase questions to the operator on /dev/tty and hands back the typed line or an error.
 * A question opens its own terminal object: the constructor saves the settings and silences the
 * echo, the destructor puts them back, so early returns restore the echo too. A new passphrase is
 * asked for by two such questions, with the length check between them.
 */
#include "passphrase.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace tv::sign {
namespace {

// The controlling terminal, its echo off while the object lives.
class SilentTerminal {
 public:
  SilentTerminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0 || tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the newline, so later output starts on a fresh line though the text
    // stays hidden.
    quiet.c_lflag |= ECHONL;
    // TCSAFLUSH discards input typed but not yet read, so keys pressed before the prompt do not
    // slip into the passphrase.
    silenced_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~SilentTerminal() {
    if (silenced_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    if (fd_ >= 0) ::close(fd_);
  }
  SilentTerminal(const SilentTerminal&) = delete;
  SilentTerminal& operator=(const SilentTerminal&) = delete;

  bool usable() const { return silenced_; }
  void write(const std::string& text) const {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // A line without its end; false when the terminal closed first.
  bool readLine(std::string& line) const {
    line.clear();
    char c = 0;
    while (true) {
      const ssize_t n = ::read(fd_, &c, 1);
      if (n <= 0) return false;
      if (c == '\n') return true;
      if (c != '\r') line += c;
    }
  }

 private:
  int fd_;
  termios saved_{};
  bool silenced_ = false;
};

// Characters, not bytes: a Cyrillic letter is one.
size_t characters(const std::string& text) {
  size_t n = 0;
  for (char c : text) {
    // UTF-8 continuation bytes look like 10xxxxxx and are not counted: "пароль" is 12 bytes but 6
    // characters, under the minimum of 8.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

Result<std::string> askPassphrase(const std::string& prompt) {
  const SilentTerminal terminal;
  if (!terminal.usable()) {
    return Error("пароль не задан: нет терминала, задайте TORVELUND_SIGN_PASSPHRASE");
  }
  terminal.write(prompt);
  std::string line;
  if (!terminal.readLine(line)) return Error("пароль не введён");
  return line;
}

Result<std::string> askNewPassphrase() {
  {
    const SilentTerminal terminal;
    if (terminal.usable()) terminal.write(std::string(kPassphraseRule) + "\n");
  }
  std::string first = TRY(askPassphrase("Пароль для нового ключа: "));
  if (characters(first) < kMinPassphrase) {
    return Error("пароль короче 8 символов, ключ не создан");
  }
  std::string again = TRY(askPassphrase("Повторите пароль: "));
  if (again != first) return Error("пароли не совпали, ключ не создан");
  return first;
}

}  // namespace tv::sign
