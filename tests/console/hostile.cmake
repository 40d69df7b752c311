# The console under a hostile server (packets Linehub never sends, against a loopback server)
# and in a careless start directory (settings and schedule files it cannot use).
lh_add_test(console_linkhostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkhostile.cpp
  LIBS consoletestsupport LABELS console)
lh_add_test(tst_shellfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shellfiles.cpp
  LIBS shelltestsupport LABELS console)
add_dependencies(tst_shellfiles cuebird)
# The console flooded with random bytes by a loopback server, in its login wait and after it.
lh_add_test(console_linkflood SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkflood.cpp
  LIBS shelltestsupport LABELS console)
