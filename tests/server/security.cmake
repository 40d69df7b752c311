lh_add_test(tst_security_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_security_store.cpp LIBS testsupport server)
lh_add_test(tst_security_lookups SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_security_lookups.cpp LIBS testsupport server)
lh_add_test(tst_gate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gate.cpp LIBS testsupport server)
lh_add_test(tst_credentialchecks SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_credentialchecks.cpp LIBS testsupport server)
