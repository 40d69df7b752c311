# Linehub killed in the middle of a run of pushes and started again under two TCP consoles and a
# bus console: the built Linehub with its configuration, a Pod simulator and a private bus.
# Each case has a studio of its own; those that wait for Linehub to read late ports run apart
# (the typed-data part's rows, one of them on a late port, take minutes in all).
lh_add_test(tst_linkrestart TIMEOUT 600 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linkrestart.cpp
  LIBS linktestsupport bussupport LABELS console
  PART restart killedInAPushRunAndStartedAgain screenedCallsComeThroughARestart
  PART late screenedCallsOnLatePortsComeThroughARestart
  PART swap swapOnALatePortRightAfterARestartGivesTheNewCallNothing
  PART lateanswer lateReadHeldAnswerAfterASwapGivesTheNewCallNothing
  PART dropped droppedLinkGivesNoCallAnothersCaller
  PART typed dataTypedDuringARelinkGoWithTheCall
  PART group groupChangeWhileACallWaitsGivesTheOtherStudioNothing)
add_dependencies(tst_linkrestart linehub podsim democonfig)
# The swap's four rows, each a Linehub restarted and read, may take Qt Test's five minutes for
# one function on a loaded machine.
set_property(TEST tst_linkrestart_swap APPEND PROPERTY ENVIRONMENT QTEST_FUNCTION_TIMEOUT=590000)
set_property(TEST tst_linkrestart_lateanswer APPEND PROPERTY ENVIRONMENT QTEST_FUNCTION_TIMEOUT=590000)
# A bus console links again until it holds: the built Linehub restarted in quick succession,
# asking first, after a stranger held its name, its configuration applied at its window; and a
# stand-in for Linehub in the test. The Linehub window whose "&Configure" a test drives:
add_executable(linehubwindow ${CMAKE_CURRENT_LIST_DIR}/linksupport/linehubwindow.cpp)
target_link_libraries(linehubwindow PRIVATE server Qt6::Test)
# Its cases take minutes in all: they run in four parts side by side, each with its own bus,
# Linehub and console.
lh_add_test(console_busrelink TIMEOUT 600 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busrelink.cpp
  LIBS linktestsupport bussupport LABELS console
  PART apply followsTheStudioAtItsNumberAfterAnApply screenedCallComesThroughAnApply
    screenedCallComesThroughALineRemovedBelowIt
  PART relink linksAgainUntilItHolds
  PART answers refusedRegistrationIsTriedAgain windowServesEventsWhileTheBusIsStopped
    wrongAnswersAreTriedAgain
    nextCallPushedBeforeTheStatesIsKept linkingConsoleWaitsForTheStudiosNextCall
    studiosNextCallNeverHeardWaitIsBounded keptCallsGoBackOnlyToTheSameCall
    keptCallsComeThroughAGiveUpAroundAnApply
  PART stopped stoppedConsoleLinksAgain stoppedProducerLogsEveryCall
    linehubHandoverIsALeaveAndAReturn
  PART givenup givenUpProducerGivesNoCallAnothersCaller
  PART stillheld lateStillHeldAnswerMovesNoSighting
  PART lateanswer lateReadHeldAnswerAfterASwapGivesTheNewCallNothing)
add_dependencies(console_busrelink linehub linehubwindow podsim democonfig)
# The late "=" part's three rows each start a Linehub of their own and wait for it to read a late
# port of the 30-line Pod, while it is stopped at each of the producer's questions.
set_property(TEST console_busrelink_lateanswer PROPERTY TIMEOUT 900)
set_property(TEST console_busrelink_lateanswer APPEND PROPERTY ENVIRONMENT
  QTEST_FUNCTION_TIMEOUT=890000)
# The bus daemon stopped for 10 s while a bus console opens its connection, at a relink and at a
# restart of the built Linehub: the window serves its events meanwhile.
lh_add_test(console_busdaemonstall SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busdaemonstall.cpp
  LIBS linktestsupport bussupport LABELS console)
add_dependencies(console_busdaemonstall linehub podsim democonfig)
