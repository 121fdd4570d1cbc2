# The launcher's Windows resources: the application manifest, the version
# record and the .ico made at build time from the logo renderer.
# src/app/CMakeLists.txt includes this file after it defines the target
# torvelund-launcher; tv_launcher_resources() attaches the resources to any
# launcher executable for a given version (the e2e build makes a 1.0.1).
enable_language(RC)

set(TV_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TV_ICON_FILE ${CMAKE_BINARY_DIR}/generated/torvelund.ico)

# The icon tool is a Windows program: the build runs it through the Wine
# wrapper of the toolchain (CMAKE_CROSSCOMPILING_EMULATOR).
add_executable(torvelund-make-icon ${TV_RESOURCES_DIR}/make_icon.cpp)
target_link_libraries(torvelund-make-icon PRIVATE tv_ui tv_art tv_base)
add_custom_command(
  OUTPUT ${TV_ICON_FILE}
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:torvelund-make-icon> ${TV_ICON_FILE}
  DEPENDS torvelund-make-icon
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Drawing torvelund.ico from the logo"
  VERBATIM)
add_custom_target(torvelund-icon DEPENDS ${TV_ICON_FILE})

function(tv_launcher_resources target version)
  set(TV_RESOURCES_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(TV_ICON_FILE ${CMAKE_BINARY_DIR}/generated/torvelund.ico)
  set(TV_VERSION ${version})
  string(REGEX MATCHALL "[0-9]+" parts "${version}")
  list(APPEND parts 0 0 0 0)
  list(SUBLIST parts 0 4 parts)
  string(JOIN "," TV_VERSION_COMMAS ${parts})
  set(TV_MANIFEST_FILE ${TV_RESOURCES_DIR}/torvelund.manifest)
  set(rc ${CMAKE_BINARY_DIR}/generated/launcher_${version}.rc)
  configure_file(${TV_RESOURCES_DIR}/launcher.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
    "${TV_ICON_FILE};${TV_MANIFEST_FILE}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} torvelund-icon)
endfunction()

tv_launcher_resources(torvelund-launcher ${TORVELUND_VERSION})
