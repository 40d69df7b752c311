# The clocks: time texts, the show schedule file, the event clock and the tick's running times;
# and the caller log database they time.
foreach(name timeofday showschedule eventclock callerlog)
  lh_add_test(console_${name} SOURCES tst_${name}.cpp LIBS console LABELS console)
endforeach()
