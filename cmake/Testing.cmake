# lh_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>]
#             [PART <part> <functions...>]...)
# One Qt Test program per call, run by CTest with the offscreen platform. A program given PARTs
# runs as one CTest entry per part, <name>_<part>, each running only the test functions named
# (every function of the program must be in one part): long programs then run side by side.
# A test given more time than the default starts first, so that the long ones do not end a
# parallel run alone.
function(lh_add_test name)
  set(args ${ARGN})
  set(parts)
  list(FIND args PART first)
  if(first GREATER -1)
    list(SUBLIST args ${first} -1 parts)
    list(SUBLIST args 0 ${first} args)
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${args})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  if(LH_TEST_PCH AND TARGET ${LH_TEST_PCH})
    target_precompile_headers(${name} REUSE_FROM ${LH_TEST_PCH})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(runs)
  if(parts)
    # PART a f1 f2 PART b f3: the word after each PART names it, the words up to the next are
    # its functions.
    set(part "")
    set(named FALSE)
    foreach(word IN LISTS parts)
      if(word STREQUAL "PART")
        set(named FALSE)
      elseif(NOT named)
        set(part ${word})
        set(named TRUE)
        list(APPEND runs ${name}_${part})
        set(functions_${part})
      else()
        list(APPEND functions_${part} ${word})
      endif()
    endforeach()
    set(listed)
    foreach(run IN LISTS runs)
      string(LENGTH "${name}_" skip)
      string(SUBSTRING ${run} ${skip} -1 part)
      if(NOT functions_${part})
        # A program given no function names runs them all.
        message(FATAL_ERROR "lh_add_test(${name}): its part ${part} names no function")
      endif()
      add_test(NAME ${run} COMMAND ${name} ${functions_${part}})
      list(APPEND listed ${functions_${part}})
    endforeach()
    # No function of the program is left out of its parts.
    string(REPLACE ";" "\\;" listed "${listed}")
    add_test(NAME ${name}_parts COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}>
             -DLISTED=${listed} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckTestParts.cmake)
    set_tests_properties(${name}_parts PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
  else()
    set(runs ${name})
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${runs} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    COST ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LH_BUILD_DIR=${CMAKE_BINARY_DIR};LH_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    LABELS "${T_LABELS}")
endfunction()
