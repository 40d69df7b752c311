# The console shell: its small windows, the identity, the serial and socket controls, and the
# start-up, settings and exit of a whole console (with podsim and a Linehub child process).
lh_add_test(tst_shellparts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shellparts.cpp
  LIBS console testsupport LABELS console)
