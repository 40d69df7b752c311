# The console under a hostile server (packets Linehub never sends, against a loopback server)
# and in a careless start directory (settings and schedule files it cannot use).
lh_add_test(console_linkhostile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkhostile.cpp
  LIBS consoletestsupport LABELS console)
lh_add_test(tst_shellfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shellfiles.cpp
  LIBS shelltestsupport LABELS console)
add_dependencies(tst_shellfiles cuebird)
# The console flooded by a loopback server: with random bytes, in its login wait and after it;
# and with flash-message pushes from a server in a process of its own (about 25 s).
add_executable(flashflood ${CMAKE_CURRENT_LIST_DIR}/startupsupport/flashflood.cpp)
target_link_libraries(flashflood PRIVATE common Qt6::Network)
lh_add_test(console_linkflood SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkflood.cpp
  LIBS shelltestsupport LABELS console TIMEOUT 240)
add_dependencies(console_linkflood flashflood)
