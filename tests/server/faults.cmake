# Faults and bad input: a Pod that vanishes, consoles that die or flood, damaged files, and a
# settings file written while the program is killed.
lh_add_test(tst_faults_pods SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faults_pods.cpp ${TCP_TEST_SUPPORT}
  LIBS testsupport server)
add_dependencies(tst_faults_pods podsim)
lh_add_test(tst_faults_tcp SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faults_tcp.cpp ${TCP_TEST_SUPPORT}
  ${CMAKE_CURRENT_LIST_DIR}/slowsocket.cpp ${CMAKE_CURRENT_LIST_DIR}/slowsocket.h
  LIBS testsupport server)
add_dependencies(tst_faults_tcp podsim)
lh_add_test(tst_faults_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faults_files.cpp LIBS testsupport server)
# A settings file that is a directory leaves Linehub on its built-in port 2001.
set_tests_properties(tst_faults_files PROPERTIES RESOURCE_LOCK tcp_port_2001)
# Writes the settings file in a loop until the test kills it.
add_executable(faults_infwriter ${CMAKE_CURRENT_LIST_DIR}/faults_infwriter.cpp)
target_link_libraries(faults_infwriter PRIVATE server)
set_target_properties(faults_infwriter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/server)
add_dependencies(tst_faults_files faults_infwriter)
# Consoles that guess passwords on many connections at once.
lh_add_test(tst_faults_logins SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faults_logins.cpp ${TCP_TEST_SUPPORT}
  LIBS testsupport server)
add_dependencies(tst_faults_logins podsim)
# Security.mdb and StudioConfig.mdb that logins cannot read for a while.
lh_add_test(tst_faults_loginfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faults_loginfiles.cpp
  ${TCP_TEST_SUPPORT} ${CMAKE_SOURCE_DIR}/tests/support/sqlitetoollock.h LIBS testsupport server)
add_dependencies(tst_faults_loginfiles podsim)
# The same against the built Linehub, its standard error read by the test.
lh_add_test(tst_faults_loginfiles_built SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faults_loginfiles_built.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcpconsole.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tcpconsole.h
  ${CMAKE_SOURCE_DIR}/tests/support/sqlitetoollock.h LIBS testsupport bussupport server)
add_dependencies(tst_faults_loginfiles_built linehub podsim)
