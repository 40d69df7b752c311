# cmake -DPROGRAM=<test program> -DLISTED=<functions;...> -P CheckTestParts.cmake
# Fails, naming them, when the program has test functions that no part of its CTest entries runs
# (they would never run) or a part names a function the program does not have.
execute_process(COMMAND ${PROGRAM} -functions OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions ended with ${status}")
endif()
string(REGEX MATCHALL "[A-Za-z_0-9]+\\(\\)" found "${out}")
list(TRANSFORM found REPLACE "\\(\\)" "")
set(unrun ${found})
list(REMOVE_ITEM unrun ${LISTED})
set(unknown ${LISTED})
list(REMOVE_ITEM unknown ${found})
if(unrun OR unknown)
  list(JOIN unrun ", " unrun)
  list(JOIN unknown ", " unknown)
  message(FATAL_ERROR "The parts of ${PROGRAM} leave out [${unrun}] and name what it lacks [${unknown}]")
endif()
