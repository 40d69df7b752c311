# Linehub's service on the session bus and its push runs, against test consoles in processes
# of their own on a private bus per test program.
add_executable(dbusconsole
  ${CMAKE_CURRENT_LIST_DIR}/dbusconsole/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbusconsole/consoleobject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbusconsole/consoleobject.h)
target_link_libraries(dbusconsole PRIVATE Qt6::Core Qt6::DBus)
set_target_properties(dbusconsole PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/server)

add_library(dbustestsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dbusconsole/consoleprocess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dbusconsole/consoleprocess.h)
target_link_libraries(dbustestsupport PUBLIC testsupport bussupport Qt6::DBus)

lh_add_test(tst_dbus SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dbus.cpp LIBS dbustestsupport server)
add_dependencies(tst_dbus dbusconsole podsim linehub)
# Many cases with a Pod each; run beside the other bus tests on two cores it takes minutes.
lh_add_test(tst_push TIMEOUT 900 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_push.cpp LIBS dbustestsupport server)
add_dependencies(tst_push dbusconsole podsim)
# Consoles on the bus across an apply of the configuration, with podsim.
lh_add_test(tst_dbus_apply SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dbus_apply.cpp
  LIBS dbustestsupport server)
add_dependencies(tst_dbus_apply dbusconsole podsim)
# A console on the bus that registers and then stops answering, beside a TCP console and a
# working one.
lh_add_test(tst_push_silent SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_push_silent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcpconsole.cpp ${CMAKE_CURRENT_LIST_DIR}/tcpconsole.h
  LIBS dbustestsupport server)
add_dependencies(tst_push_silent dbusconsole podsim)

# A careless or hostile peer that calls Linehub's bus methods as fast as it answers, and the
# built Linehub under its flood with a TCP console.
add_executable(busflooder ${CMAKE_CURRENT_LIST_DIR}/busflooder/main.cpp)
target_link_libraries(busflooder PRIVATE Qt6::Core Qt6::DBus)
set_target_properties(busflooder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/server)
lh_add_test(tst_busflood TIMEOUT 600 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busflood.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcpconsole.cpp ${CMAKE_CURRENT_LIST_DIR}/tcpconsole.h
  LIBS dbustestsupport server)
add_dependencies(tst_busflood busflooder dbusconsole podsim linehub)

# What a console on the bus is owed: the newest of each kind, a bound per peer, and peers that
# leave or never read.
lh_add_test(tst_push_owed TIMEOUT 600 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_push_owed.cpp
  LIBS dbustestsupport server)
add_dependencies(tst_push_owed dbusconsole podsim busflooder)

# Peers that write calls to Linehub and never read: a flood of every method, or a crowd of
# connections re-registering objects (for measuring, and for the tests below).
add_executable(busstorm ${CMAKE_CURRENT_LIST_DIR}/busstorm/main.cpp)
target_link_libraries(busstorm PRIVATE Qt6::Core)
set_target_properties(busstorm PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/server)

# Linehub's bus connection stalled by a flood is found out and replaced.
lh_add_test(tst_busstall SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busstall.cpp
  LIBS dbustestsupport server)
add_dependencies(tst_busstall dbusconsole podsim busstorm)

# A hundred peers that register and never read, on a bus with a small reply limit, beside a
# working console.
lh_add_test(tst_bussilent TIMEOUT 900 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_bussilent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/limitedbus.h
  LIBS dbustestsupport server)
add_dependencies(tst_bussilent dbusconsole podsim busstorm)

# A peer that answers one push in five, beside a working console, on a bus of 150 reply places.
lh_add_test(tst_busfitful TIMEOUT 900 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busfitful.cpp
  LIBS dbustestsupport server)
add_dependencies(tst_busfitful dbusconsole podsim)

# Linehub's bus name and other programs that ask for it; a fresh connection that cannot have it.
lh_add_test(tst_busname SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busname.cpp
  LIBS dbustestsupport server)
add_dependencies(tst_busname dbusconsole)

# The session bus daemon restarted under Linehub: told, joined again, the name asked for again.
lh_add_test(tst_busrestart SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busrestart.cpp
  LIBS dbustestsupport server)
add_dependencies(tst_busrestart dbusconsole)

# A console on the bus that holds back its answer while a call on its line ends and the next
# one comes: it sees the end before the caller data after it.
lh_add_test(tst_busended SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busended.cpp
  LIBS dbustestsupport server)
add_dependencies(tst_busended dbusconsole podsim)
