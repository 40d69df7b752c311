# The console's test fixture: a Cuebird window offscreen in a temporary directory with the
# build's artwork and scripted answers.
add_library(consoletestsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/consoleharness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/consoleharness.h
  ${CMAKE_CURRENT_LIST_DIR}/support/loopback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/loopback.h)
target_link_libraries(consoletestsupport PUBLIC console platform common Qt6::Widgets Qt6::Test)
target_include_directories(consoletestsupport PUBLIC ${CMAKE_SOURCE_DIR})
