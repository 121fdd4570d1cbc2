# cmake -DEXE=<file> -DLIMIT=<bytes> -P check_size.cmake
# Fails when the file is missing or larger than LIMIT bytes.
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "${EXE} is missing")
endif()
file(SIZE "${EXE}" size)
math(EXPR kib "${size} / 1024")
math(EXPR limit_kib "${LIMIT} / 1024")
if(size GREATER LIMIT)
  message(FATAL_ERROR "${EXE}: ${size} bytes (${kib} KiB), more than the ${LIMIT} bytes (${limit_kib} KiB) allowed")
endif()
message(STATUS "${EXE}: ${size} bytes (${kib} KiB), at most ${LIMIT} allowed")
