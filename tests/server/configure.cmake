# The configuration editor, driven as an administrator drives it, with StudioConfig.mdb read
# back afterwards.
foreach(part new interfaces lines studios replaced)
  lh_add_test(tst_configure_${part} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_configure_${part}.cpp
              ${CMAKE_CURRENT_LIST_DIR}/tst_configure_helpers.h LIBS testsupport server)
endforeach()
