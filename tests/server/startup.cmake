lh_add_test(tst_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp LIBS testsupport server)
add_dependencies(tst_startup linehub)
# Linehub's built-in settings listen on port 2001.
set_tests_properties(tst_startup PROPERTIES RESOURCE_LOCK tcp_port_2001)
