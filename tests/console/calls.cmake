# Call control: the line command packets (pure), the sender and the call buttons on a real
# console window, and the calls end to end against the built Linehub with Pod simulators.
lh_add_test(console_callpackets SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callpackets.cpp
            LIBS console LABELS console)
lh_add_test(console_callsender SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callsender.cpp
            LIBS consoletestsupport bussupport podsimsupport Qt6::Network Qt6::DBus LABELS console)
add_dependencies(console_callsender podsim)
lh_add_test(console_callrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callrules.cpp
            LIBS console LABELS console)
lh_add_test(console_callbuttons SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callbuttons.cpp
            LIBS consoletestsupport LABELS console)
lh_add_test(console_callserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callserver.cpp
            LIBS linktestsupport LABELS console TIMEOUT 900)
add_dependencies(console_callserver linehub podsim democonfig)
