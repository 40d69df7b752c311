# Linehub killed in the middle of a run of pushes and started again under two TCP consoles and a
# bus console: the built Linehub with its configuration, a Pod simulator and a private bus.
lh_add_test(tst_linkrestart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkrestart.cpp
  LIBS linktestsupport bussupport LABELS console)
add_dependencies(tst_linkrestart linehub podsim democonfig)
