# The demo build (-DTORVELUND_DEMO=ON, Windows only): a stand-in Prism
# archive holding the small prismlauncher.exe of demo/prism, made at
# configure time, whose SHA-256 becomes TORVELUND_PRISM_SHA256, so that the
# launcher of this build installs the stand-in from the demo site.
#
# The archive is deterministic (no link time stamp; entries with fixed times and attributes), so
# its digest only changes with the stand-in's source or the compiler.
option(TORVELUND_DEMO "Build against the demo site's stand-in Prism archive" OFF)
set(TORVELUND_NATIVE_BUILD "" CACHE PATH
  "A native build tree of this project (the demo site for the end-to-end tests)")

if(TORVELUND_DEMO AND WIN32)
  set(stand_in_source ${CMAKE_SOURCE_DIR}/demo/prism/prismlauncher_win.cpp)
  set(demo_dir ${CMAKE_BINARY_DIR}/demo-prism)
  set(top ${demo_dir}/PrismLauncher-12.0.0)
  set(TORVELUND_DEMO_PRISM_ARCHIVE
    ${demo_dir}/PrismLauncher-Windows-MinGW-w64-Portable-12.0.0.zip)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${stand_in_source} ${CMAKE_SOURCE_DIR}/demo/prism/make_archive.py)

  file(REMOVE_RECURSE ${top})
  file(MAKE_DIRECTORY ${top})
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O2 -s -static -municode -mwindows
            -Wl,--no-insert-timestamp -o ${top}/prismlauncher.exe ${stand_in_source}
    RESULT_VARIABLE compiled
    ERROR_VARIABLE compile_errors)
  if(NOT compiled EQUAL 0)
    message(FATAL_ERROR "cannot build the stand-in prismlauncher.exe:\n${compile_errors}")
  endif()
  file(WRITE ${top}/README.txt
    "Stand-in for Prism Launcher 12.0.0 (Torvelund demo). It records how it was started.\n")

  # All entries under one top folder, as in the real portable archive.
  file(REMOVE ${TORVELUND_DEMO_PRISM_ARCHIVE})
  # cmake -E tar stores the files' access and change times as well, so the
  # archive is only deterministic through the small Python writer; without
  # Python it still works, with a digest that changes at each configure.
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    execute_process(
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/demo/prism/make_archive.py
              ${TORVELUND_DEMO_PRISM_ARCHIVE} ${demo_dir}
              PrismLauncher-12.0.0/prismlauncher.exe PrismLauncher-12.0.0/README.txt
      RESULT_VARIABLE zipped)
  else()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E tar cf ${TORVELUND_DEMO_PRISM_ARCHIVE} --format=zip
              "--mtime=2020-01-01 00:00:00 UTC"
              PrismLauncher-12.0.0/prismlauncher.exe PrismLauncher-12.0.0/README.txt
      WORKING_DIRECTORY ${demo_dir}
      RESULT_VARIABLE zipped)
  endif()
  if(NOT zipped EQUAL 0 OR NOT EXISTS ${TORVELUND_DEMO_PRISM_ARCHIVE})
    message(FATAL_ERROR "cannot make the stand-in Prism archive")
  endif()
  file(SHA256 ${TORVELUND_DEMO_PRISM_ARCHIVE} demo_digest)
  set(TORVELUND_PRISM_SHA256 ${demo_digest} CACHE STRING
    "SHA-256 of the pinned Prism Launcher archive (64 hex digits)" FORCE)
  message(STATUS "Demo Prism archive: ${TORVELUND_DEMO_PRISM_ARCHIVE} (${demo_digest})")

  # The demo's signing key: made once per build tree (a launcher built with
  # it must keep matching the site that signs with it), kept beside the
  # build and never in the sources. Its public half becomes the build's key,
  # and the demo site signs with the private half (--signing-key).
  set(TORVELUND_DEMO_SIGNING_KEY ${CMAKE_BINARY_DIR}/demo-signing/demo-key.pem)
  if(NOT EXISTS ${TORVELUND_DEMO_SIGNING_KEY})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/demo-signing)
    execute_process(
      COMMAND openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ${TORVELUND_DEMO_SIGNING_KEY}
      RESULT_VARIABLE made ERROR_VARIABLE made_errors)
    if(NOT made EQUAL 0)
      file(REMOVE ${TORVELUND_DEMO_SIGNING_KEY})
      message(FATAL_ERROR "cannot make the demo signing key (openssl):\n${made_errors}")
    endif()
  endif()
  execute_process(
    COMMAND openssl pkey -in ${TORVELUND_DEMO_SIGNING_KEY} -pubout -outform DER
    COMMAND base64 -w0
    OUTPUT_VARIABLE demo_public_key RESULT_VARIABLE read_key)
  if(NOT read_key EQUAL 0 OR demo_public_key STREQUAL "")
    message(FATAL_ERROR "cannot read the demo signing key ${TORVELUND_DEMO_SIGNING_KEY}")
  endif()
  set(TORVELUND_SIGNING_KEY ${demo_public_key} CACHE STRING
    "Public key(s) that sign packs and releases: base64 of a P-256 SubjectPublicKeyInfo, at most two, separated by , or ;"
    FORCE)
  message(STATUS "Demo signing key: ${TORVELUND_DEMO_SIGNING_KEY}")
endif()
