# The column model, the line-number column, the display-options window's handlers, the hybrids
# in use and the user-field rename, on a real console window offscreen (the rename on real
# caller-log files); and end to end against the built Linehub with a Pod simulator.
lh_add_test(tst_console_columns SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_columns.cpp
            LIBS shelltestsupport LABELS console)
foreach(t hybrids rename)
  lh_add_test(tst_console_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_console_${t}.cpp
              LIBS consoletestsupport Qt6::Sql LABELS console)
endforeach()
lh_add_test(tst_linkcolumns SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkcolumns.cpp
            LIBS linktestsupport LABELS console)
add_dependencies(tst_linkcolumns linehub podsim democonfig)
