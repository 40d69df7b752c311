# Call control's modes, passive mode, access rights, hot keys and dial pad: the pure rules
# (rights table, dial codes, key codes, the Orbit and mode packets), the procedures on a real
# console window, and end to end against the built Linehub with Pod simulators.
lh_add_test(console_callmoderules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callmoderules.cpp
            LIBS console LABELS console)
lh_add_test(console_callmodes SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callmodes.cpp
            LIBS consoletestsupport Qt6::Network LABELS console)

# End to end: the console on TCP to the built Linehub with seeded users and rights (and Pod
# simulators), and to the double of the Orbit phone system's server.
lh_add_test(console_callmodesserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_callmodesserver.cpp
            LIBS linktestsupport LABELS console)
add_dependencies(console_callmodesserver linehub podsim democonfig)
# The hold and drop buttons are clicked on the twenty-row screen too, with the build's skins.
if(TARGET artwork)
  add_dependencies(console_callmodes artwork)
endif()
