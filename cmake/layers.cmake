# The layers of src/ as the build sees them. A subsystem's headers reach a
# target only through a link to the subsystem's library: every library gets
# an include folder of its own that holds just "<folder>/" (a link to
# src/<folder>), handed on to whoever links the library. An #include of a
# folder the target does not link therefore fails to compile, so the links
# in the CMakeLists files are the layer diagram:
#   base <- net, art <- pack, prism <- ui <- app
function(tv_subsystem target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
