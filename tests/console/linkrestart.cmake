# Linehub killed in the middle of a run of pushes and started again under two TCP consoles: the
# built Linehub with its configuration and a Pod simulator.
lh_add_test(tst_linkrestart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkrestart.cpp
  LIBS linktestsupport LABELS console)
add_dependencies(tst_linkrestart linehub podsim democonfig)
