#pragma once

#include <QByteArray>
#include <QStringList>

// One console of the soak in a process of its own: a Cuebird main window (offscreen) in its own
// directory with its own Writ.inf and caller log (calls.mdb there), started through its real
// start-up, linked by TCP or by the session bus. It says "READY" once its window is up, then
// answers each line on its input:
//   look N  "LOOK N <lamp G|R> <studio group> <rows> <letters> <next row, 0-based, -1 none>
//          <P when the link's "Reconnect?" question shows, else -> <caller data the rows show>
//          <T when the message window tells of the caller log, else -> <message line>
//          <times the link lamp turned green>"; the letters one per row ('.' for none), the two
//          texts percent-encoded ('-' for none), each row's caller data cut to 40 characters
//   history    "HISTORY <changes>": the lamp and the message window looked at every 10 ms from
//              the first "history" on, each change "<monotonic ms> <G|R> <text>", ';' between
//   reconnect  presses "&Reconnect" when that question shows
//   mark R     the producer's next-call key of row R (0-based)
//   type R P   the caller data window of row R: "Caller P" as the name, P as the phone number,
//              "&Exit" pressed; answers "TYPED P stored" or "TYPED P refused"
//   flash T    the text T sent from the flash-message window as "Soak"; answers "FLASHED sent",
//              or "FLASHED refused" when it did not go out
//   hold MS    the window held MS milliseconds in a plain sleep that serves no events (to show
//              what the soak records of a console that does not answer)
// Arguments: --dir D --link tcp|bus --port P --group G --mode 1|2 --artwork A
// A TCP console logs in on "&Reconnect" with its studio's and mode's account (soakAccount), whose
// password its keyring holds.
int runSoakChild(const QStringList &args);

// The account of the TCP consoles of `studio` in `mode` (1 talent, 2 producer): one per studio
// and role, so a profile one leaves fits every console that takes it on.
struct SoakAccount {
    QByteArray user;
    QByteArray password;
};
SoakAccount soakAccount(int studio, int mode);

// A careless peer on the session bus: registers `count` objects of its own name with Linehub
// for studio group 1, says "REGISTERED <answers>", then serves nothing of them (the soak stops
// it, so it never reads again until it is ended).
int runSilentPeer(int count);
