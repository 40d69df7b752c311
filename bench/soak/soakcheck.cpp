/*
 * Compares what the soak's consoles and Linehub show with the state the Pods are known to have,
 * and returns each disagreement as a sentence; an empty list means agreement. PodTruth turns a
 * Pod's letters, kept by port, into the rows a studio should show, and claimsLink decides which
 * consoles are held to them, so a console that admits it has lost its link is mostly passed over.
 * The checks keep nothing between calls: what was typed, kept or logged comes in as arguments.
 * Caller data is recognised by its phone number, found in text by pattern and looked up by Pod and
 * port.
 */
#include "bench/soak/soakcheck.h"

#include <QMap>
#include <QRegularExpression>

// Gives the words used for a console's kind in the descriptions of ConsoleView::text.
QString kindText(ConsoleKind kind)
{
    switch (kind) {
    case ConsoleKind::TcpProducer:
        return QStringLiteral("TCP producer");
    case ConsoleKind::TcpTalent:
        return QStringLiteral("TCP talent");
    case ConsoleKind::Bus:
        return QStringLiteral("bus");
    case ConsoleKind::Plain:
        return QStringLiteral("plain socket");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. A value outside the four gives an empty string.
    return {};
}

namespace {
// Only 'F' (free) and '.' (no letter) are no call. Any other letter counts as one, including a
// letter the checks don't know.
bool isCall(char letter)
{
    return letter != 'F' && letter != '.';
}
} // namespace

// Describes one console on one line for the soak's reports. Rows and lines are told counting from
// 1, while nextRow counts from 0 and is negative for none.
QString ConsoleView::text() const
{
    // A console that gave no answer has no lamp, rows or letters worth telling, so only the reason
    // is given. The order matters when several flags are set: stopped wins over ended, and ended
    // over held.
    if (stopped || ended || !answered)
        return QStringLiteral("#%1 (%2, studio %3): %4")
            .arg(id)
            .arg(kindText(kind))
            .arg(studio)
            .arg(stopped ? QStringLiteral("stopped")
                 : ended ? QStringLiteral("ended")
                 : held  ? QStringLiteral("no answer, stopped from outside")
                         : QStringLiteral("no answer"));
    // The optional parts are added only when they apply, so a quiet console gives a short line.
    return QStringLiteral("#%1 (%2, studio %3): lamp %4, group %5, %6 rows \"%7\", next %8")
        .arg(id)
        .arg(kindText(kind))
        .arg(studio)
        .arg(lampGreen ? QStringLiteral("green") : QStringLiteral("red"))
        .arg(group)
        .arg(rows)
        .arg(QString::fromLatin1(letters))
        .arg(nextRow < 0 ? QStringLiteral("none") : QString::number(nextRow + 1)) +
           (asking ? QStringLiteral(", asks \"Reconnect?\"") : QString()) +
           (callerText.isEmpty() ? QString() : QStringLiteral(", caller data \"%1\"").arg(callerText)) +
           (told ? QStringLiteral(", tells of its caller log") : QString()) +
           (messageLine.isEmpty() ? QString()
                                  : QStringLiteral(", message line \"%1\"").arg(messageLine));
}

QByteArray PodTruth::studioLetters(int studio) const
{
    QByteArray out;
    const int pod = layout.podOf(studio);
    for (int line = 1; line <= layout.lines(studio); ++line)
        out += letters[pod - 1].at(layout.portOf(studio, line) - 1);
    // A studio on a 30-line Pod shows twenty rows; those without a port are free.
    if (SoakStation::portsOf(pod) == 30)
        out = out.leftJustified(20, 'F');
    // Padding only adds: a studio with 15 lines on a 30-port Pod gets 15 letters and five 'F', and
    // one that already has 20 is left as it is.
    return out;
}

// Tells whether a console presents itself as linked, and so has to be right. For all but bus
// consoles the lamp alone decides. A bus console also claims it by showing any call: with a red
// lamp and letters "FFRF" it is still checked against the Pod.
bool claimsLink(const ConsoleView &view)
{
    if (view.kind != ConsoleKind::Bus)
        return view.lampGreen;
    for (char c : view.letters) {
        if (isCall(c))
            return true;
    }
    return view.lampGreen;
}

// Finds, for each studio, the next call its linked consoles all name. An agreed "none" is kept as
// a negative row, which differs from a studio missing from the map: that one has no linked
// console, or its consoles differ.
QMap<int, int> agreedNext(const QList<ConsoleView> &views)
{
    QMap<int, int> agreed;
    QMap<int, bool> differ;
    for (const ConsoleView &v : views) {
        if (v.stopped || !v.answered || v.kind == ConsoleKind::Plain || !claimsLink(v))
            continue;
        // The first console seen sets the studio's value and later ones are only compared with it.
        if (!agreed.contains(v.studio))
            agreed.insert(v.studio, v.nextRow);
        else if (agreed.value(v.studio) != v.nextRow)
            differ[v.studio] = true;
    }
    // Studios that differ are removed only after the loop. With rows 2, 4, 4, removing at the
    // second console would let the third put 4 back as if all agreed.
    for (auto it = differ.cbegin(); it != differ.cend(); ++it)
        agreed.remove(it.key());
    return agreed;
}

// Lists the studios where a next call could be chosen and none is: the linked consoles agree on
// none while the Pod has a ready line ('S').
QList<int> choicesDue(const PodTruth &truth, const QList<ConsoleView> &views)
{
    QList<int> due;
    const QMap<int, int> agreed = agreedNext(views);
    for (auto it = agreed.cbegin(); it != agreed.cend(); ++it) {
        if (it.value() < 0 && truth.studioLetters(it.key()).contains('S'))
            due << it.key();
    }
    return due;
}

// Judges every console by itself first, then compares the next calls of those that passed as
// linked. `expectNext` holds 0-based rows by studio; a studio without an entry may have any next
// call that is allowed.
QStringList checkStation(const PodTruth &truth, const QList<ConsoleView> &views,
                         const QMap<int, int> &expectNext)
{
    QStringList breaks;
    QMap<int, QList<const ConsoleView *>> linkedByStudio;
    for (const ConsoleView &v : views) {
        // A console the soak stopped or ended itself is expected to be silent, so its silence is
        // no finding.
        if (v.stopped || v.ended)
            continue;
        // Nothing else in the view can be judged without an answer, so this finding is the only
        // one for the console.
        if (!v.answered) {
            breaks << QStringLiteral("console #%1 did not answer within 2 s%2%3")
                          .arg(v.id)
                          .arg(v.held ? QStringLiteral(" (it is stopped, by a signal from outside "
                                                       "the soak)")
                                      : QString())
                          .arg(v.waits.isEmpty() ? QString()
                                                 : QStringLiteral(" (%1)").arg(v.waits));
            continue;
        }
        // Taken by the studio the console belongs to, not by the group it shows. A console on a
        // wrong group is therefore still compared with its own studio's lines and can give several
        // findings.
        const QByteArray want = truth.studioLetters(v.studio);
        if (!claimsLink(v)) {
            // Not linked and saying so: nothing it shows counts. A bus console that shows no
            // call agrees with a studio that has none.
            if (v.kind == ConsoleKind::Bus && want.count('F') != want.size())
                breaks << QStringLiteral("console #%1 shows no call and nothing that says it is "
                                         "not linked; the Pod has \"%2\"")
                              .arg(v.id)
                              .arg(QString::fromLatin1(want));
            continue;
        }
        if (v.group != v.studio)
            breaks << QStringLiteral("console #%1 of studio %2 shows studio group %3")
                          .arg(v.id)
                          .arg(v.studio)
                          .arg(v.group);
        // No letter is a free line, as the console takes it.
        QByteArray shown = v.letters;
        // The changes are made on a copy, so that the finding further down can quote the letters
        // exactly as the console showed them.
        shown.replace('.', 'F');
        const int pod = truth.layout.podOf(v.studio);
        for (int line = 1; v.kind != ConsoleKind::Plain && line <= truth.layout.lines(v.studio) &&
                           line <= shown.size();
             ++line) {
            const int port = truth.layout.portOf(v.studio, line);
            const QByteArray &putOff = truth.ringPutOff[pod - 1];
            // A held line whose row holds caller data (a bus peer may send any) shows as ready.
            if (SoakStation::portsOf(pod) == 30 && want.at(line - 1) == 'H' &&
                shown.at(line - 1) == 'S')
                shown[line - 1] = 'H';
            // A ring may be put off for the whole console or for the one port. The port's mark
            // counts only if the string reaches that far, so an empty string means no port is put
            // off; '0' means the same for a single port.
            const bool putOffHere =
                v.ringsPutOff || (port <= putOff.size() && putOff.at(port - 1) != '0');
            // Only these two letters are forgiven, and only where the Pod rings: a shown 'H' or
            // 'S' becomes 'R', but a shown 'F' stays and is reported below.
            if (putOffHere && want.at(line - 1) == 'R' &&
                (shown.at(line - 1) == 'H' || shown.at(line - 1) == 'S'))
                shown[line - 1] = 'R';
        }
        // The row count is compared as well as the letters, since a console can report the right
        // letters with a wrong number of rows.
        if (v.rows != want.size() || shown != want)
            breaks << QStringLiteral("console #%1 shows \"%2\" (%3 rows); the Pod has \"%4\"")
                          .arg(v.id)
                          .arg(QString::fromLatin1(v.letters))
                          .arg(v.rows)
                          .arg(QString::fromLatin1(want));
        if (v.kind == ConsoleKind::Plain)
            continue; // it keeps no next call
        // A next call must be a line with a call that is not on the air. No next call is allowed
        // here; whether one is missing is for `expectNext` and the comparison at the end.
        if (v.nextRow >= 0) {
            // A row past the studio's last one is read as '.', so it is reported as free instead
            // of being read beyond the end of `want`.
            const char at = v.nextRow < want.size() ? want.at(v.nextRow) : '.';
            if (at == 'F' || at == 'N' || at == '.')
                breaks << QStringLiteral("console #%1 marks line %2 as the next call, which the "
                                         "Pod has %3")
                              .arg(v.id)
                              .arg(v.nextRow + 1)
                              .arg(at == 'N' ? QStringLiteral("on the air")
                                             : QStringLiteral("free"));
        }
        if (expectNext.contains(v.studio) && v.nextRow != expectNext.value(v.studio))
            breaks << QStringLiteral("console #%1 shows %2 as the next call; it should be line %3")
                          .arg(v.id)
                          .arg(v.nextRow < 0 ? QStringLiteral("none")
                                             : QStringLiteral("line %1").arg(v.nextRow + 1))
                          .arg(expectNext.value(v.studio) + 1);
        // Only linked consoles that keep a next call get this far. The stored pointers stay good
        // because `views` is not changed during the call.
        linkedByStudio[v.studio].append(&v);
    }
    for (auto it = linkedByStudio.cbegin(); it != linkedByStudio.cend(); ++it) {
        const QList<const ConsoleView *> &list = it.value();
        // All are compared with the first console of the list and the loop ends at the first
        // difference, so a studio gives one finding at most. Next rows 1, 1, 3, 4 name the first
        // and the third console only.
        for (const ConsoleView *v : list) {
            if (v->nextRow != list.first()->nextRow) {
                breaks << QStringLiteral("studio %1's consoles name different next calls: #%2 "
                                         "line %3, #%4 line %5")
                              .arg(it.key())
                              .arg(list.first()->id)
                              .arg(list.first()->nextRow + 1)
                              .arg(v->id)
                              .arg(v->nextRow + 1);
                break;
            }
        }
    }
    return breaks;
}

// Checks that a typed call is in its console's caller log once at most, and once it has ended,
// that it is there or that something accounts for its absence. `logged` counts log rows by phone
// number, so each typed call needs a number of its own.
QStringList checkCallerLog(const QList<TypedCall> &calls, const QMap<QByteArray, int> &logged,
                           const QList<ConsoleView> &views)
{
    QStringList breaks;
    for (const TypedCall &call : calls) {
        const ConsoleView *view = nullptr;
        for (const ConsoleView &v : views) {
            if (v.id == call.console)
                view = &v;
        }
        // Without an answer it is unknown whether the console tells of its log, so the call is
        // left for a look that has one. Calls marked as not sure are never judged.
        if (!call.sure || !view || view->stopped || !view->answered)
            continue;
        // A number that is not in the log counts as 0 rows. Two rows are a break even while the
        // call lasts and even for an `atMostOnce` call; that mark excuses only a missing row.
        const int rows = logged.value(call.phone);
        if (rows > 1)
            breaks << QStringLiteral("the call with phone %1 is in console #%2's caller log %3 "
                                     "times")
                          .arg(QString::fromLatin1(call.phone))
                          .arg(call.console)
                          .arg(rows);
        else if (call.ended && rows == 0 && !view->told && !call.told && !call.atMostOnce)
            breaks << QStringLiteral("the call with phone %1 (studio %2, Pod %3 port %4) ended, "
                                     "is not in console #%5's caller log, and nothing says so")
                          .arg(QString::fromLatin1(call.phone))
                          .arg(call.studio)
                          .arg(call.pod)
                          .arg(call.port)
                          .arg(call.console);
    }
    return breaks;
}

// Checks both sides of a flash message: the linked consoles of the studio show exactly this line,
// and no console of another studio shows it.
QStringList checkFlash(int studio, const QString &line, const QList<ConsoleView> &views)
{
    QStringList breaks;
    for (const ConsoleView &v : views) {
        if (v.stopped || !v.answered || v.kind == ConsoleKind::Plain)
            continue;
        // For other studios it is enough that the text appears somewhere in the line, and their
        // link does not matter: an unlinked console must not show it either.
        if (v.studio != studio) {
            if (v.messageLine.contains(line))
                breaks << QStringLiteral("console #%1 of studio %2 shows studio %3's flash "
                                         "message")
                              .arg(v.id)
                              .arg(v.studio)
                              .arg(studio);
        } else if (claimsLink(v) && v.messageLine != line) {
            breaks << QStringLiteral("console #%1 shows \"%2\" on its message line; it should "
                                     "show \"%3\"")
                          .arg(v.id)
                          .arg(v.messageLine, line);
        }
    }
    return breaks;
}

// Reads the phone numbers out of the text of a console's rows, where each row starts with its
// number and a colon. "1: Ann 555-100; 3: 555-200" gives 555-100 for row 0 and 555-200 for row 2.
// A row without such a number gets no entry.
QMap<int, QList<QByteArray>> phonesShown(const QString &rowsText)
{
    static const QRegularExpression rowPattern(QStringLiteral("(?:^|; )(\\d+): "));
    static const QRegularExpression phonePattern(QStringLiteral("\\b555-\\d+\\b"));
    QMap<int, QList<QByteArray>> phones;
    QRegularExpressionMatchIterator rows = rowPattern.globalMatch(rowsText);
    QList<QRegularExpressionMatch> starts;
    while (rows.hasNext())
        starts << rows.next();
    // The row starts are collected first because a row's text ends where the next one starts; the
    // last row runs to the end of the text.
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const qsizetype from = starts.at(k).capturedEnd();
        const qsizetype to =
            k + 1 < starts.size() ? starts.at(k + 1).capturedStart() : rowsText.size();
        QRegularExpressionMatchIterator found =
            phonePattern.globalMatch(rowsText.mid(from, to - from));
        while (found.hasNext()) {
            const QByteArray phone = found.next().captured().toLatin1();
            // The text counts rows from 1 and the map from 0, like nextRow. A number repeated
            // within a row is kept once.
            QList<QByteArray> &row = phones[starts.at(k).captured(1).toInt() - 1];
            if (!row.contains(phone))
                row << phone;
        }
    }
    return phones;
}

// Looks for callers on the wrong row: a number the soak typed may stand only on the line whose
// port has it as its current caller. A missing caller is no break here; checkKeptCallers looks for
// those.
QStringList checkCallers(const PodTruth &truth, const CallPhones &phones,
                         const QList<ConsoleView> &views)
{
    QStringList breaks;
    // A console showing another group than its studio's is left out, because its rows would be
    // matched with the wrong ports; checkStation reports the group itself.
    for (const ConsoleView &v : views) {
        if (v.stopped || !v.answered || v.kind == ConsoleKind::Plain || !claimsLink(v) ||
            v.group != v.studio)
            continue;
        const int pod = truth.layout.podOf(v.studio);
        for (auto row = v.phones.cbegin(); row != v.phones.cend(); ++row) {
            const int line = row.key() + 1;
            // A row beyond the studio's lines gets port 0, as ports count from 1. It has no caller
            // of its own, so any number the soak typed is a break there.
            const int port = line <= truth.layout.lines(v.studio)
                                 ? truth.layout.portOf(v.studio, line)
                                 : 0;
            const QByteArray own = phones.current.value({pod, port});
            for (const QByteArray &phone : row.value()) {
                const auto typed = phones.typedOn.find(phone);
                if (typed == phones.typedOn.cend() || phone == own)
                    continue; // not the soak's caller, or the caller of this call
                // Where the number was typed tells the two causes apart. If 555-101 was typed on
                // Pod 1 port 3 and that port now has 555-102, a row still showing 555-101 there is
                // a caller left from an ended call; on another port's row it is a caller gone
                // astray.
                const auto [typedPod, typedPort] = *typed;
                breaks << QStringLiteral("console #%1 shows caller %2 on line %3 (studio %4, Pod "
                                         "%5 port %6, which has %7), the caller of %8")
                              .arg(v.id)
                              .arg(QString::fromLatin1(phone))
                              .arg(line)
                              .arg(v.studio)
                              .arg(pod)
                              .arg(port)
                              .arg(own.isEmpty() ? QStringLiteral("no caller data typed")
                                                 : QStringLiteral("caller %1")
                                                       .arg(QString::fromLatin1(own)))
                              .arg(typedPod == pod && typedPort == port
                                       ? QStringLiteral("a call that has ended on that line")
                                       : QStringLiteral("a call on Pod %1 port %2")
                                             .arg(typedPod)
                                             .arg(typedPort));
            }
        }
    }
    return breaks;
}

namespace {
// The studio whose lines have Pod `pod`'s port `port` (0 for none) and its line there.
std::pair<int, int> studioLine(const SoakLayout &layout, int pod, int port)
{
    for (int g = 1; g <= SoakStation::Studios; ++g) {
        if (layout.podOf(g) == pod && layout.lineOf(g, port) > 0)
            return {g, layout.lineOf(g, port)};
    }
    return {0, 0};
}

// Finds the numbers in one line's raw data, each once. The pattern has to stay the same as in
// phonesShown, or consoles and Linehub would be judged by different numbers.
QList<QByteArray> phonesIn(const QByteArray &data)
{
    static const QRegularExpression phonePattern(QStringLiteral("\\b555-\\d+\\b"));
    QList<QByteArray> phones;
    QRegularExpressionMatchIterator found = phonePattern.globalMatch(QString::fromLatin1(data));
    while (found.hasNext()) {
        const QByteArray phone = found.next().captured().toLatin1();
        if (!phones.contains(phone))
            phones << phone;
    }
    return phones;
}
} // namespace

// Checks that the data typed for a ringing caller is still on that line's row at every linked
// console of the studio, for as long as the port has a call.
QStringList checkKeptCallers(const PodTruth &truth, const KeptCallers &kept,
                             const QList<ConsoleView> &views)
{
    QStringList breaks;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        const auto [pod, port] = it.key();
        const auto [studio, line] = studioLine(truth.layout, pod, port);
        // A free port means the call is over, so its data need not be shown any more. The entry
        // itself stays in `kept`; removing it is up to the caller.
        if (studio == 0 || truth.letters[pod - 1].at(port - 1) == 'F')
            continue;
        for (const ConsoleView &v : views) {
            if (v.stopped || !v.answered || v.kind == ConsoleKind::Plain || !claimsLink(v) ||
                v.studio != studio || v.group != studio)
                continue;
            // Other numbers on the same row are no matter here, only that the kept one is among
            // them. A row with no entry gives an empty list and so a break.
            if (!v.phones.value(line - 1).contains(it.value()))
                breaks << QStringLiteral("console #%1 does not show caller %2, typed for the "
                                         "call on line %3 (studio %4, Pod %5 port %6), on its "
                                         "row")
                              .arg(v.id)
                              .arg(QString::fromLatin1(it.value()))
                              .arg(line)
                              .arg(studio)
                              .arg(pod)
                              .arg(port);
        }
    }
    return breaks;
}

int linehubLine(int pod, int port)
{
    return pod == 1 ? port : 10 + port;
}

// Checks Linehub's data, given by its line number, in both directions: kept callers must be there,
// and callers of other calls must not. A line missing from `data` counts as empty, so pass only
// data that was really read, or every kept call still up is reported as lost.
QStringList checkLinehubCallers(const PodTruth &truth, const CallPhones &phones,
                                const KeptCallers &kept, const QMap<int, QByteArray> &data)
{
    QStringList breaks;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        const auto [pod, port] = it.key();
        if (truth.letters[pod - 1].at(port - 1) == 'F')
            continue;
        if (!phonesIn(data.value(linehubLine(pod, port))).contains(it.value()))
            breaks << QStringLiteral("Linehub does not hold caller %1, typed for the call on Pod "
                                     "%2 port %3, on its line %4")
                          .arg(QString::fromLatin1(it.value()))
                          .arg(pod)
                          .arg(port)
                          .arg(linehubLine(pod, port));
    }
    // Goes through free ports too, so data left on a line after its call is found even when no new
    // call has come.
    for (int pod = 1; pod <= SoakStation::Pods; ++pod) {
        for (int port = 1; port <= SoakStation::portsOf(pod); ++port) {
            const QByteArray own = phones.current.value({pod, port});
            // The same rule as in checkCallers: numbers the soak never typed are ignored, and a
            // typed one is allowed only on the port where it is the current caller.
            for (const QByteArray &phone : phonesIn(data.value(linehubLine(pod, port)))) {
                const auto typed = phones.typedOn.find(phone);
                if (typed == phones.typedOn.cend() || phone == own)
                    continue;
                const auto [typedPod, typedPort] = *typed;
                breaks << QStringLiteral("Linehub holds caller %1 on line %2 (Pod %3 port %4, "
                                         "which has %5), the caller of %6")
                              .arg(QString::fromLatin1(phone))
                              .arg(linehubLine(pod, port))
                              .arg(pod)
                              .arg(port)
                              .arg(own.isEmpty() ? QStringLiteral("no caller data typed")
                                                 : QStringLiteral("caller %1")
                                                       .arg(QString::fromLatin1(own)))
                              .arg(typedPod == pod && typedPort == port
                                       ? QStringLiteral("a call that has ended on that line")
                                       : QStringLiteral("a call on Pod %1 port %2")
                                             .arg(typedPod)
                                             .arg(typedPort));
            }
        }
    }
    return breaks;
}
