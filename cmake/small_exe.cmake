# The product .exe goes out without its symbol table, and the Windows tests
# hold it to its size: at most 1.25 MiB. The sky is rendered before the
# window first shows, so the pictures keep their own optimisation where the
# rest is built for size.
if(WIN32 AND TORVELUND_OPTIMIZE_PICTURES)
  target_compile_options(tv_art PRIVATE $<$<NOT:$<CONFIG:Debug>>:${TORVELUND_OPTIMIZE_PICTURES}>)
endif()
if(TARGET torvelund-launcher)
  target_link_options(torvelund-launcher PRIVATE -s)
  if(TORVELUND_TESTS)
    set(TORVELUND_EXE_LIMIT 1310720 CACHE STRING "Largest size of torvelund-launcher.exe in bytes")
    add_test(NAME exe_size
      COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:torvelund-launcher> -DLIMIT=${TORVELUND_EXE_LIMIT}
              -P ${CMAKE_CURRENT_LIST_DIR}/check_size.cmake)
    set_tests_properties(exe_size PROPERTIES LABELS windows TIMEOUT 30)
    add_test(NAME no_thread_exit_destructors
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
              "-DFILES=$<TARGET_FILE:tv_base>;$<TARGET_FILE:tv_net>;$<TARGET_FILE:tv_pack>;$<TARGET_FILE:tv_prism>;$<TARGET_FILE:tv_art>;$<TARGET_FILE:tv_ui>;$<TARGET_FILE:tv_app>;$<TARGET_OBJECTS:torvelund-launcher>"
              -P ${CMAKE_CURRENT_LIST_DIR}/check_thread_exit.cmake)
    set_tests_properties(no_thread_exit_destructors PROPERTIES LABELS windows TIMEOUT 30)
  endif()
endif()
