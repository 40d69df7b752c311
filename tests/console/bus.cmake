# The console's D-Bus link: the proxy of Linehub's objects and the callback object, on private
# buses of the test's own, against the build's linehub started by the bus, with podsim.
lh_add_test(console_bus SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_consolebus.cpp
            LIBS console dbustestsupport LABELS console)
add_dependencies(console_bus linehub podsim)
