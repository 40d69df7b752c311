# The serial links: the direct link's scan and cases and the switch console's keys and lamps as
# tables, then a whole console on a Pod simulator and a switch-console double, each on a
# pseudo-terminal.
lh_add_test(console_serialrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_serialrules.cpp
  LIBS console switchsimcore LABELS console)

add_library(serialtestsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/serialsupport/switchsimprocess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serialsupport/switchsimprocess.h)
target_link_libraries(serialtestsupport PUBLIC podsimsupport Qt6::Core)
target_include_directories(serialtestsupport PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(serialtestsupport PROPERTIES AUTOMOC ON)

lh_add_test(console_directlink SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_directlink.cpp
  LIBS shelltestsupport Qt6::Network Qt6::Sql LABELS console)
add_dependencies(console_directlink podsim)
lh_add_test(console_switchconsole SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_switchconsole.cpp
  LIBS consoletestsupport serialtestsupport Qt6::Network LABELS console)
add_dependencies(console_switchconsole podsim switchsim)
lh_add_test(console_directlinkbus SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_directlinkbus.cpp
  LIBS shelltestsupport bussupport LABELS console)
add_dependencies(console_directlinkbus linehub podsim democonfig)
lh_add_test(console_switchconsoleserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_switchconsoleserver.cpp
  LIBS shelltestsupport serialtestsupport Qt6::Sql LABELS console)
add_dependencies(console_switchconsoleserver linehub podsim switchsim democonfig)
