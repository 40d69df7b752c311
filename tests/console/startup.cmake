# The console shell: its small windows, the identity, the serial and socket controls, and the
# start-up, settings, user profile and exit of a whole console (with podsim and a Linehub child
# process), and the saved caller log it cannot read at start or in a profile.
lh_add_test(tst_shellparts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shellparts.cpp
  LIBS console testsupport LABELS console)

add_library(shelltestsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/startupsupport/shellfixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startupsupport/shellfixture.h
  ${CMAKE_CURRENT_LIST_DIR}/startupsupport/captureserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startupsupport/captureserver.h
  ${CMAKE_CURRENT_LIST_DIR}/startupsupport/linehubchild.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startupsupport/linehubchild.h
  ${CMAKE_SOURCE_DIR}/tests/server/tcpconsole.cpp
  ${CMAKE_SOURCE_DIR}/tests/server/tcpconsole.h)
target_link_libraries(shelltestsupport PUBLIC consoletestsupport podsimsupport bussupport console
  Qt6::Network Qt6::Test)
target_include_directories(shelltestsupport PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(shelltestsupport PROPERTIES AUTOMOC ON)

foreach(name shellsettings startuppod startupserver shellexit shellprofile savedcallerlog)
  lh_add_test(tst_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp
    LIBS shelltestsupport LABELS console)
endforeach()
# The programs these start as children.
add_dependencies(tst_startuppod podsim)
add_dependencies(tst_startupserver linehub podsim democonfig)
add_dependencies(tst_shellexit cuebird linehub podsim democonfig)
# A console linked on the bus, to a linehub on a private bus.
target_link_libraries(tst_shellexit PRIVATE bussupport)

# F7 on a console without a login name, against the built Linehub.
lh_add_test(tst_shellrelogin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shellrelogin.cpp
  LIBS linktestsupport Qt6::Sql LABELS console)
add_dependencies(tst_shellrelogin linehub podsim democonfig)

# The built console's own windows under Xvfb, driven with xdotool.
lh_add_test(tst_shellwindows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shellwindows.cpp
  LIBS shelltestsupport LABELS console)
add_dependencies(tst_shellwindows cuebird)
