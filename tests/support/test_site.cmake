# tv_use_test_site(<test>): a Windows test that talks to the native test site.
# It runs inside the fixture that starts and stops tv-test-site (registered in
# tests/support/CMakeLists.txt) and finds the site's ports through
# TV_TEST_SITE_FILE, a Windows path (Wine maps / to Z:).
function(tv_use_test_site test)
  set(file ${CMAKE_BINARY_DIR}/test-site/site.txt)
  string(REPLACE "/" "\\" windows_file "Z:${file}")
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED test_site
    ENVIRONMENT "TV_TEST_SITE_FILE=${windows_file}")
endfunction()
