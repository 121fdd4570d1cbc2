# tv_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest program per subsystem. Native builds register every case
# with ctest; Windows builds register the program once and ctest runs it
# under Wine (CMAKE_CROSSCOMPILING_EMULATOR), because discovering cases
# would start Wine once per case.
if(TORVELUND_TESTS)
  enable_testing()
  include(GoogleTest)
  # Every test program labelled tsan, for the ThreadSanitizer build.
  add_custom_target(tsan_tests)
endif()

function(tv_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if("tsan" IN_LIST T_LABELS)
    add_dependencies(tsan_tests ${T_NAME})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  if(WIN32)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "windows;${T_LABELS}")
    if(T_FIXTURES)
      set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
  else()
    # Discovered cases take one label (the property list cannot carry a
    # list); a program labelled tsan also runs once as a whole under the
    # label tsan, which is what the ThreadSanitizer tree runs.
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS native)
    if("tsan" IN_LIST T_LABELS)
      add_test(NAME ${T_NAME}_tsan COMMAND ${T_NAME})
      set_tests_properties(${T_NAME}_tsan PROPERTIES LABELS tsan TIMEOUT ${T_TIMEOUT})
    endif()
  endif()
endfunction()

# The sources of a folder for this platform: *_win.cpp only on Windows,
# *_posix.cpp only elsewhere, the rest everywhere. EXCLUDE names files left out.
function(tv_platform_sources out dir)
  cmake_parse_arguments(S "" "" "EXCLUDE;PATTERN" ${ARGN})
  if(NOT S_PATTERN)
    set(S_PATTERN "*.cpp")
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${dir}/${S_PATTERN})
  set(result)
  foreach(f ${files})
    get_filename_component(name ${f} NAME)
    if(name IN_LIST S_EXCLUDE)
      continue()
    endif()
    if(WIN32 AND name MATCHES "_posix(_test)?\\.cpp$")
      continue()
    endif()
    if(NOT WIN32 AND name MATCHES "_win(_test)?\\.cpp$")
      continue()
    endif()
    list(APPEND result ${f})
  endforeach()
  if(NOT result)
    # A subsystem whose first sources are still to come builds as an empty library.
    set(empty ${CMAKE_BINARY_DIR}/generated/no_sources.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// A library without sources of its own yet.\n")
    endif()
    set(result ${empty})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
