# The window's tests: the portable input rules and snapshot writer everywhere;
# the real window, icons and snapshot under Wine on Windows.
tv_add_test(NAME ui_input_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp LIBS tv_ui)
