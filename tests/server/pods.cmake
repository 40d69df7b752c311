# The Pods' serial ports against the Pod simulator on pseudo-terminals. The opening test waits
# out a silent Pod and a whole query pass, so it runs as a program of its own beside the rest.
lh_add_test(tst_podopen SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_podopen.cpp LIBS testsupport server)
add_dependencies(tst_podopen podsim)
lh_add_test(tst_podreports SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_podreports.cpp LIBS testsupport server)
add_dependencies(tst_podreports podsim)
lh_add_test(tst_podmirror SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_podmirror.cpp LIBS testsupport server)
add_dependencies(tst_podmirror podsim)

# One Pod port on a pseudo-terminal of the test's own.
lh_add_test(tst_podport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_podport.cpp LIBS server)

# The built Linehub with a Pod that falls silent and speaks again, a TCP console and a bus console.
lh_add_test(tst_podreturn TIMEOUT 900 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_podreturn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcpconsole.cpp ${CMAKE_CURRENT_LIST_DIR}/tcpconsole.h
  LIBS dbustestsupport server)
add_dependencies(tst_podreturn dbusconsole podsim linehub)

# Every question answered or asked again, a Pod that comes back after silences, a Pod with fewer
# ports than configured: each waits out passes and silences, so the parts run side by side.
lh_add_test(tst_podasks TIMEOUT 600 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_podasks.cpp LIBS testsupport server
  PART ten lostAnswerOfATenPortPodIsAskedAgain PART thirty lostAnswerOfAThirtyPortPodIsAskedAgain
  PART silence podSilentAcrossTheEndOfItsPassSaysNoBang podSilentEveryTwentySecondsIsReadToItsLastPort
  PART fewer podAnsweringFewerPortsIsToldOnce PART twice portLostTwiceInARowIsReadAgain)
add_dependencies(tst_podasks podsim)
