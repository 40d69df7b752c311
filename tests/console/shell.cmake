# The console shell's codecs: the settings record file, the user profile, the old password's
# move to the keyring. Real files in temporary directories; the keyring is the in-memory one.
foreach(name settingsrecord userprofile)
  lh_add_test(tst_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp LIBS console LABELS console)
endforeach()
