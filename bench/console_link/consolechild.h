#pragma once

#include <QStringList>

// One console of the benchmark in a process of its own: a Cuebird main window (offscreen) in
// its own directory, started through its real start-up (Form_Load, as the program's entry runs
// it) against a TCP Linehub. It tells the benchmark on standard output, one line each, with
// CLOCK_MONOTONIC times in nanoseconds:
//   LOAD <ns>           the start-up begins (the window exists)
//   GREEN <ns>          the link lamp turned green
//   ROWS <n>            the rows the screen shows once the studio's status has built it
//   RSS <KiB>           resident memory with those rows, once settled
//   READY
//   PAINT <colour> <ns> the watched row's band is painted in a colour it did not show
//                       before (W white, R red, G green, ? another picture)
//   OTHER <n>           paint events of the other rows' bands so far (after each PAINT)
//   FAIL <why>          the console could not be brought up
// Once ready it takes commands on standard input, one a line, and answers each:
//   clocks on | clocks off   both clock faces shown, with a show of the whole day whose
//                            count-down runs, or hidden: "CLOCKS <count-down>" or "CLOCKS off"
//   rows                     "LETTERS <letters> <time>": each row's state letter ('.' for none),
//                            then the second row's running time
//   paints <ms>              every paint event for `ms` milliseconds: "WIDGET <name> <paints>"
//                            lines for the widgets painted most, then "PAINTS <widgets> <events>"
//   repaints <row>           the clock tick and the blink stop (the display stands still),
//                            "ARMED"; every widget painted from then until the row shows "On Air"
//                            and 300 ms after: "WIDGET <name> <paints> <inside|OUTSIDE>" lines,
//                            then "REPAINTS <widgets> <outside>"
// It runs until it is ended.
//
// Arguments: --port P --row R (0-based) --dir D --artwork A
int runConsoleChild(const QStringList &args);

// The main function of a benchmark whose consoles are the program itself started again: with
// "--child" among its arguments it runs as a console (above), else it runs `benchmark` with
// its arguments.
int consoleBenchmarkMain(int argc, char **argv, int (*benchmark)(const QStringList &args));
