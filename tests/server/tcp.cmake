# Consoles over TCP against a server with two Pods on simulators.
set(TCP_TEST_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/tcpconsole.cpp ${CMAKE_CURRENT_LIST_DIR}/tcpconsole.h
  ${CMAKE_CURRENT_LIST_DIR}/tcpfixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tcpfixture.h)
lh_add_test(tst_tcp_sessions SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tcp_sessions.cpp ${TCP_TEST_SUPPORT}
  LIBS testsupport server)
add_dependencies(tst_tcp_sessions podsim)
lh_add_test(tst_tcp_requests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tcp_requests.cpp ${TCP_TEST_SUPPORT}
  LIBS testsupport server)
add_dependencies(tst_tcp_requests podsim)
