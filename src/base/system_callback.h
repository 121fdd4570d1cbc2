// What a function the system calls back (a window procedure, a thread body,
// a status callback) does with an exception: it must not let one out, since
// unwinding through the system's frames ends the process. Such a function is
// noexcept, catches everything, fails only its own operation and logs why.
#pragma once

#include <string_view>

namespace tv {

// Logs the exception being handled as "<where>: непредвиденная ошибка:
// <what>". Call it only inside a catch block.
void logCaughtException(std::string_view where) noexcept;

// Runs body, for a thread body: an exception ends the body and is logged.
template <class Body>
void runCaught(std::string_view where, const Body& body) noexcept {
  try {
    body();
  } catch (...) {
    logCaughtException(where);
  }
}

}  // namespace tv
