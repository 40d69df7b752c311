# The server link's pure parts: framing and dumps, the request packets, the reply rules, the
# studio status and line times, the time-synchronisation decision.
foreach(name linkframing linkpackets linkreplies linkstatus linktimesync)
  lh_add_test(console_${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_${name}.cpp
              LIBS console LABELS console)
endforeach()
