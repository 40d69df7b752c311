# The clocks: time texts, the show schedule file, the event clock and the tick's running times;
# and the caller log database they time, with the console's writer of it.
foreach(name timeofday showschedule eventclock)
  lh_add_test(console_${name} SOURCES tst_${name}.cpp LIBS console LABELS console)
endforeach()
lh_add_test(console_callerlog SOURCES tst_callerlog.cpp LIBS consoletestsupport LABELS console)
