# The line display and the clock tick on a real console window: the display pass and its
# steps, a ring that asks for no clear (over a loopback socket and the session bus), the caller
# log on a real file, the rows' looks and events, and the tick.
foreach(name linedisplay lineclear linelog linelooks clocktick)
  lh_add_test(console_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp
              LIBS consoletestsupport Qt6::Network Qt6::DBus Qt6::Sql LABELS console)
endforeach()
target_link_libraries(console_lineclear PRIVATE bussupport)

# End to end: a Pod simulator, the built Linehub and the console over TCP.
lh_add_test(console_lineserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lineserver.cpp
            LIBS linktestsupport LABELS console)
add_dependencies(console_lineserver linehub podsim democonfig)
# A TCP console that links again ("&Reconnect") while a line rings with the caller data another
# desk typed: the built Linehub, a Pod simulator and a private bus.
lh_add_test(console_ringrelink TIMEOUT 600 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ringrelink.cpp
            LIBS linktestsupport bussupport LABELS console)
add_dependencies(console_ringrelink linehub podsim democonfig)
