# The server link's pure parts: framing and dumps, the request packets, the reply rules, the
# studio status and line times, the time-synchronisation decision, the link's state rules.
foreach(name linkframing linkpackets linkreplies linkstatus linktimesync linkreceive linkstate)
  lh_add_test(console_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp
              LIBS console LABELS console)
endforeach()

# The server link of a whole console against the built Linehub with a Pod simulator, through a
# relay that keeps both directions.
add_executable(linkseed ${CMAKE_CURRENT_LIST_DIR}/linksupport/linkseed.cpp)
target_link_libraries(linkseed PRIVATE server)
add_library(linktestsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/linksupport/linkrelay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linksupport/linkrelay.h
  ${CMAKE_CURRENT_LIST_DIR}/linksupport/linkserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linksupport/linkserver.h
  ${CMAKE_CURRENT_LIST_DIR}/linksupport/orbitserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/linksupport/orbitserver.h)
target_link_libraries(linktestsupport PUBLIC shelltestsupport podsimsupport console
  Qt6::Network Qt6::Test)
target_include_directories(linktestsupport PUBLIC ${CMAKE_SOURCE_DIR})
set_target_properties(linktestsupport PROPERTIES AUTOMOC ON)
add_dependencies(linktestsupport linkseed)

foreach(name linkconsole linkserver linkwatchdog)
  lh_add_test(tst_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp
    LIBS linktestsupport LABELS console)
endforeach()
# These two start the built Linehub with its configuration and a Pod simulator.
add_dependencies(tst_linkserver linehub podsim democonfig)
add_dependencies(tst_linkwatchdog linehub podsim democonfig)
