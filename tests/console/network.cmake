# The server link's bus link, access rights, change of studio group and the phone system's
# packets: a whole console against the build's linehub started by a private bus (with podsim),
# against the built Linehub over TCP with seeded users and rights, and against a TCP double of
# the phone system's server.
lh_add_test(console_network
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linknetwork.cpp
  LIBS linktestsupport bussupport LABELS console)
add_dependencies(console_network linehub podsim democonfig)
lh_add_test(console_rights SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkrights.cpp
  LIBS linktestsupport LABELS console)
add_dependencies(console_rights linehub podsim democonfig)
lh_add_test(console_orbit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkorbit.cpp
  LIBS linktestsupport LABELS console)
