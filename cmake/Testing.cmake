# lh_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One Qt Test program per call, run by CTest with the offscreen platform.
function(lh_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  if(LH_TEST_PCH AND TARGET ${LH_TEST_PCH})
    target_precompile_headers(${name} REUSE_FROM ${LH_TEST_PCH})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LH_BUILD_DIR=${CMAKE_BINARY_DIR};LH_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    LABELS "${T_LABELS}")
endfunction()
