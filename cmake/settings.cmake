# Build settings of the launcher. They reach the code through one generated
# header, build_settings.h; nothing else in the sources hard-codes them.
set(TORVELUND_SITE "https://torvelund.ru" CACHE STRING "Default site origin (HTTPS)")
set(TORVELUND_SERVER "play.torvelund.ru" CACHE STRING "Default server host")
set(TORVELUND_DISCORD "https://discord.gg/torvelund" CACHE STRING "Built-in Discord invite link (HTTPS)")
set(TORVELUND_PRISM_URL
  "https://github.com/PrismLauncher/PrismLauncher/releases/download/12.0.0/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip"
  CACHE STRING "Default Prism Launcher download address")
set(TORVELUND_PRISM_SHA256 "" CACHE STRING "SHA-256 of the pinned Prism Launcher archive (64 hex digits)")
set(TORVELUND_SIGNING_KEY "" CACHE STRING
  "Public key(s) that sign packs and releases: base64 of a P-256 SubjectPublicKeyInfo, at most two, separated by , or ;")
set(TORVELUND_CURSEFORGE_KEY "" CACHE STRING
  "The operator's CurseForge API key, for packs whose mods come from CurseForge; empty: such packs cannot be installed")
set(TORVELUND_CURSEFORGE_API "https://api.curseforge.com" CACHE STRING "CurseForge API origin (HTTPS)")
set(TORVELUND_CURSEFORGE_CDN "edge.forgecdn.net,mediafilez.forgecdn.net" CACHE STRING
  "Download hosts that are sent the CurseForge key, separated by ,")
# The demo build resolves CurseForge files against the stand-in beside the
# demo site: a made-up key (never a real one) unless the operator gave one,
# and the stand-in's download host, localhost, among those sent the key. Both
# are plain variables over the cache's, so a later build without the demo
# keeps its own settings.
if(TORVELUND_DEMO AND WIN32)
  if(TORVELUND_CURSEFORGE_KEY STREQUAL "")
    set(TORVELUND_CURSEFORGE_KEY "demo-key-not-secret")
  endif()
  set(TORVELUND_CURSEFORGE_CDN "${TORVELUND_CURSEFORGE_CDN},localhost")
endif()
set(TORVELUND_VERSION "1.0.0" CACHE STRING "Launcher version (tests build other versions for self-update)")
option(TORVELUND_TESTS "Build the tests" ON)
option(TORVELUND_BENCH "Build the benchmarks" OFF)
option(TORVELUND_FUZZ "Build the libFuzzer targets (clang)" OFF)
option(TORVELUND_RELEASE "A release build of the .exe (preset release): TORVELUND_PRISM_SHA256 is required" OFF)
set(TORVELUND_SANITIZE "" CACHE STRING "Sanitizers for -fsanitize= (native builds)")

foreach(var TORVELUND_SITE TORVELUND_DISCORD TORVELUND_CURSEFORGE_API)
  if(NOT ${var} MATCHES "^https://")
    message(FATAL_ERROR "${var} must be an https:// address, got '${${var}}'")
  endif()
endforeach()

# The key stands in a C++ string literal and in a request header as it is.
string(FIND "${TORVELUND_CURSEFORGE_KEY}" "\"" key_quote)
string(FIND "${TORVELUND_CURSEFORGE_KEY}" "\\" key_backslash)
if(NOT TORVELUND_CURSEFORGE_KEY MATCHES "^[!-~]*$" OR key_quote GREATER -1 OR key_backslash GREATER -1)
  message(FATAL_ERROR "TORVELUND_CURSEFORGE_KEY may hold only printable ASCII without blanks, quotes and backslashes")
endif()
if(NOT TORVELUND_CURSEFORGE_CDN MATCHES "^[-A-Za-z0-9.,: ]*$")
  message(FATAL_ERROR "TORVELUND_CURSEFORGE_CDN must be host names separated by ,")
endif()
if(TORVELUND_CURSEFORGE_KEY STREQUAL "")
  message(STATUS "TORVELUND_CURSEFORGE_KEY is empty: this build cannot install mods that a pack takes from CurseForge")
endif()

string(TOLOWER "${TORVELUND_PRISM_SHA256}" TORVELUND_PRISM_SHA256)
if(TORVELUND_RELEASE AND TORVELUND_DEMO)
  message(FATAL_ERROR "A release build cannot be a demo build: its Prism digest is the demo stand-in's")
endif()
if(TORVELUND_RELEASE AND TORVELUND_PRISM_SHA256 STREQUAL "")
  message(FATAL_ERROR
    "A release build needs TORVELUND_PRISM_SHA256: without it the launcher refuses every Prism archive. "
    "Set it to the SHA-256 of the official PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip "
    "(-DTORVELUND_PRISM_SHA256=<64 hex digits>).")
elseif(TORVELUND_PRISM_SHA256 STREQUAL "")
  # Only the Windows build makes a launcher for players: the tools and the
  # tests of a native build do not need the digest.
  if(WIN32)
    message(WARNING
      "TORVELUND_PRISM_SHA256 is empty: this build cannot install Prism Launcher, "
      "every archive will fail its digest test. A release build must set it to the "
      "SHA-256 of the official PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip.")
  endif()
elseif(NOT TORVELUND_PRISM_SHA256 MATCHES "^[0-9a-f]+$" OR NOT TORVELUND_PRISM_SHA256 MATCHES "^................................................................$")
  message(FATAL_ERROR "TORVELUND_PRISM_SHA256 must be 64 hexadecimal digits")
endif()

# Each key is the base64 of the 91 bytes of a P-256 SubjectPublicKeyInfo:
# the same 27 bytes of algorithm and point tag (36 characters), then the
# point. The launcher reads it again strictly; a key it would refuse stops
# the build here instead.
string(REGEX REPLACE "[ \t\r\n]" "" signing_keys "${TORVELUND_SIGNING_KEY}")
string(REPLACE "," ";" signing_keys "${signing_keys}")
list(REMOVE_ITEM signing_keys "")
list(LENGTH signing_keys signing_key_count)
if(signing_key_count GREATER 2)
  message(FATAL_ERROR "TORVELUND_SIGNING_KEY holds ${signing_key_count} keys; at most two")
endif()
foreach(key IN LISTS signing_keys)
  if(NOT key MATCHES "^MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE[A-Za-z0-9+/]+[AQgw]==$")
    message(FATAL_ERROR "TORVELUND_SIGNING_KEY: '${key}' is no base64 P-256 public key (torvelund-sign keygen prints one)")
  endif()
  string(LENGTH "${key}" key_length)
  if(NOT key_length EQUAL 124)
    message(FATAL_ERROR "TORVELUND_SIGNING_KEY: '${key}' is no base64 P-256 public key (torvelund-sign keygen prints one)")
  endif()
endforeach()
string(REPLACE ";" "," TORVELUND_SIGNING_KEYS "${signing_keys}")
if(signing_key_count EQUAL 0)
  message(STATUS "TORVELUND_SIGNING_KEY is empty: this build takes packs and launcher releases unsigned")
endif()

# The header sits in a folder of its own, reached only through a link to
# tv_build_settings: the launcher's start-up and controller (app/) and the
# tests that check them read the settings, and hand them to the layers below
# through those layers' options.
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/settings/build_settings.h @ONLY)
add_library(tv_build_settings INTERFACE)
target_include_directories(tv_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated/settings)

# The version is one object of its own (tv_version), so that a test can link
# the same program with another version: tv_version_source() writes the
# source that defines launcherVersion for a given version text.
function(tv_version_source out version)
  set(TORVELUND_VERSION_TEXT "${version}")
  set(file ${CMAKE_BINARY_DIR}/generated/version_${version}.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.cpp.in ${file} @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()
