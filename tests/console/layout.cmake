# The main window's design, the forms layer under it, fonts, button looks and the
# display-options window.
foreach(t design forms fonts buttonlooks displayoptions artwork)
  lh_add_test(tst_console_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_${t}.cpp
              LIBS consoletestsupport)
endforeach()
# The skins must be drawn before the tests read them.
if(TARGET artwork)
  add_dependencies(tst_console_artwork artwork)
endif()
# The screen rebuild on a real window with the build's skins; end to end, the linked console on
# the built Linehub's eighteen-line studio.
lh_add_test(tst_console_rebuild SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_rebuild.cpp
            LIBS consoletestsupport)
if(TARGET artwork)
  add_dependencies(tst_console_rebuild artwork)
endif()
# The demo's settings writer, whose window size the test opens.
add_dependencies(tst_console_rebuild demowrit)
lh_add_test(console_rebuildserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_rebuildserver.cpp
            LIBS linktestsupport LABELS console)
add_dependencies(console_rebuildserver linehub podsim democonfig)
if(TARGET artwork)
  add_dependencies(console_rebuildserver artwork)
endif()
