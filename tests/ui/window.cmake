# The window's tests: the portable input rules, sizes and snapshot writer
# everywhere; the real window, its icons and its snapshot under Wine.
tv_add_test(NAME ui_input_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paint_pace_test.cpp LIBS tv_ui)
tv_add_test(NAME ui_snapshot_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/snapshot_test.cpp
  LIBS tv_ui tv_test_files tv::stb)
if(WIN32)
  tv_add_test(NAME ui_gui_win_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/gui_win_test.cpp
    LIBS tv_ui tv_test_files tv::stb)
endif()
if(WIN32)
  # It looks its window up by class, as a second launcher would: never
  # beside an end-to-end test's launcher.
  set_tests_properties(ui_gui_win_test PROPERTIES RESOURCE_LOCK torvelund_window)
endif()
