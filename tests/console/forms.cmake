# The forms layer on its own: geometry, the resizer, pictures, control arrays, check boxes, menus.
lh_add_test(tst_forms SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_forms.cpp LIBS consoleforms)
