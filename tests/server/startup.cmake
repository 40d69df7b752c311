lh_add_test(tst_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp LIBS testsupport server)
add_dependencies(tst_startup linehub)
