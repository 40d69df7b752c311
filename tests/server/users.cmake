# The user editors (accounts, passwords, access rights and the rights-profile copy), driven as
# an administrator drives them, with Security.mdb read back afterwards.
foreach(part accounts rights copy writes)
  lh_add_test(tst_users_${part} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_users_${part}.cpp
              ${CMAKE_CURRENT_LIST_DIR}/tst_users_helpers.h LIBS testsupport server)
endforeach()
