# cmake -DNM=<nm> -DFILES=<archive or object;...> -P check_thread_exit.cmake
# Fails when any of the files registers a destructor to run at thread exit
# (a thread_local object that is not trivially destructible). The MinGW
# runtime frees a thread's thread_local storage before those destructors
# run, so each of them works on freed memory that another thread may
# already have reused.
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing")
  endif()
  execute_process(COMMAND "${NM}" -A -u "${file}" OUTPUT_VARIABLE undefined RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${file}")
  endif()
  string(REGEX MATCHALL "[^\n]*__cxa_thread_atexit[^\n]*" found "${undefined}")
  if(found)
    string(REPLACE ";" "\n" found "${found}")
    message(FATAL_ERROR "thread_local objects with destructors (make them trivially destructible):\n${found}")
  endif()
endforeach()
