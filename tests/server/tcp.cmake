# Consoles over TCP against a server with two Pods on simulators.
lh_add_test(tst_tcp_sessions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tcp_sessions.cpp ${TCP_TEST_SUPPORT}
  LIBS testsupport server)
add_dependencies(tst_tcp_sessions podsim)
lh_add_test(tst_tcp_requests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tcp_requests.cpp ${TCP_TEST_SUPPORT}
  LIBS testsupport server)
add_dependencies(tst_tcp_requests podsim)
lh_add_test(tst_tcp_apply SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tcp_apply.cpp ${TCP_TEST_SUPPORT}
  LIBS testsupport server)
add_dependencies(tst_tcp_apply podsim)
# Each case starts its own Linehub and Pods (about 30 s): three parts run side by side.
lh_add_test(tst_apply_keeps SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_apply_keeps.cpp ${TCP_TEST_SUPPORT}
  LIBS testsupport server
  PART live liveStateComesThroughApplies
  PART lines removingALineKeepsEveryOtherCall thirtyLinePodIsAskedForEveryPort
  PART pods podAddedByAnApplyIsAskedFromItsFirstPort)
add_dependencies(tst_apply_keeps podsim)
lh_add_test(tst_apply_fails SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_apply_fails.cpp ${TCP_TEST_SUPPORT}
  ${CMAKE_SOURCE_DIR}/tests/support/sqlitetoollock.h LIBS testsupport server)
add_dependencies(tst_apply_fails podsim)
lh_add_test(tst_consolesocket SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_consolesocket.cpp LIBS server)
