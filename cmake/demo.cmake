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
endif()
