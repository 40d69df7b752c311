# Caller data and flash messages: the pure codecs and the hot list on real files; the windows
# on a real console offscreen (the caller-data window, the log options, the caller log's choice
# and viewer, the flash-message window and the message line); and consoles of a studio against
# the built Linehub, over TCP and the bus.
lh_add_test(console_datacodecs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_datacodecs.cpp
            LIBS console LABELS console)
lh_add_test(console_datawindows SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_datawindows.cpp
            LIBS shelltestsupport Qt6::Sql LABELS console)
lh_add_test(console_dataserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dataserver.cpp
            LIBS linktestsupport bussupport Qt6::DBus Qt6::Sql LABELS console)
add_dependencies(console_dataserver linehub podsim democonfig)
lh_add_test(console_backlogfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_backlogfile.cpp
            LIBS consoletestsupport LABELS console)
