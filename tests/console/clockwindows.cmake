# The clocks' windows on a real console window offscreen: the set-time window (its setter
# recording, and the real setter against a stand-in time service on a private bus), the show
# schedule editor through scripted dialogs on real files, and the clock options.
foreach(name settime settimebus scheduleeditor clockoptions)
  lh_add_test(tst_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp
    LIBS consoletestsupport LABELS console)
endforeach()
