# Third-party libraries, all from Debian packages (scripts/setup.sh installs them).
# Every subsystem links the tv:: names below, whichever build this is.
find_package(Threads REQUIRED)

# toml++ as the launcher uses it (tv::toml): documents are only read, never
# written back, so the formatters stay out, and floats are read with
# <charconv> rather than through the streams and locales the default pulls
# in. The demo site, a native tool that writes TOML, links tv::toml_writer,
# the library as it comes.
set(TV_TOML_DEFINITIONS TOML_ENABLE_FORMATTERS=0 TOML_FLOAT_CHARCONV=1)

if(WIN32)
  # Header-only libraries reach the cross compiler through a folder of links
  # in the build tree: /usr/include itself never goes on its include path.
  set(TV_CROSS_HEADERS ${CMAKE_BINARY_DIR}/cross-include)
  file(MAKE_DIRECTORY ${TV_CROSS_HEADERS})
  foreach(item nlohmann toml++ stb)
    if(NOT EXISTS ${TV_CROSS_HEADERS}/${item})
      file(CREATE_LINK /usr/include/${item} ${TV_CROSS_HEADERS}/${item} SYMBOLIC)
    endif()
  endforeach()
  add_library(tv_headers INTERFACE)
  target_include_directories(tv_headers SYSTEM INTERFACE ${TV_CROSS_HEADERS})
  add_library(tv::json ALIAS tv_headers)
  add_library(tv_toml INTERFACE)
  target_link_libraries(tv_toml INTERFACE tv_headers)
  target_compile_definitions(tv_toml INTERFACE ${TV_TOML_DEFINITIONS})
  add_library(tv::toml ALIAS tv_toml)
  add_library(tv::stb ALIAS tv_headers)

  add_library(tv_zlib INTERFACE)
  target_link_libraries(tv_zlib INTERFACE /usr/x86_64-w64-mingw32/lib/libz.a)
  add_library(tv::zlib ALIAS tv_zlib)

  if(TORVELUND_TESTS)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
else()
  find_package(nlohmann_json REQUIRED)
  find_package(tomlplusplus REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

  add_library(tv::json ALIAS nlohmann_json::nlohmann_json)
  add_library(tv_toml INTERFACE)
  target_link_libraries(tv_toml INTERFACE tomlplusplus::tomlplusplus)
  target_compile_definitions(tv_toml INTERFACE ${TV_TOML_DEFINITIONS})
  add_library(tv::toml ALIAS tv_toml)
  add_library(tv_toml_writer INTERFACE)
  target_link_libraries(tv_toml_writer INTERFACE tomlplusplus::tomlplusplus)
  add_library(tv::toml_writer ALIAS tv_toml_writer)
  add_library(tv_stb INTERFACE)
  target_include_directories(tv_stb SYSTEM INTERFACE /usr/include/stb)
  add_library(tv::stb ALIAS tv_stb)
  add_library(tv::zlib ALIAS ZLIB::ZLIB)
  add_library(tv::curl ALIAS CURL::libcurl)
  add_library(tv_openssl INTERFACE)
  target_link_libraries(tv_openssl INTERFACE OpenSSL::SSL OpenSSL::Crypto)
  add_library(tv::openssl ALIAS tv_openssl)
  add_library(tv::httplib ALIAS PkgConfig::HTTPLIB)

  if(TORVELUND_TESTS)
    find_package(GTest REQUIRED)
  endif()
  if(TORVELUND_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()
