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
