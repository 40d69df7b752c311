#pragma once

#include "tests/console/support/recordinglink.h"

#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include <QStringList>
#include <QTimer>

// A console whose line commands reach a recording link on the bus, so a test sees what each
// press sends: talent mode, Pod type 3 (no locks: a key always puts its line on its hybrid),
// studio group 1, `rows` rows with row 1 on the main hybrid, row 2 on the conference hybrid and
// row 3 ready and marked next. The clock tick is stopped, so the mark holds.
class CallProbe {
public:
    explicit CallProbe(Cuebird &window, int rows = 10) : w(window)
    {
        w.Timer1->stop();
        w.NetworkConnectionOption->setChecked(true);
        w.StudioMode->setChecked(true);
        ConsoleState &s = w.state();
        s.CurrentStudioGroup = 1;
        s.StudioPodType = 3;
        s.NumLines = qint16(rows);
        s.resizeLineArrays(rows);
        s.LineStatusChar = QByteArray("FNCS").leftJustified(rows, 'F');
        s.NextCallLine = 3;
        w.setLineLink(&link);
    }
    ~CallProbe() { w.setLineLink(nullptr); }

    // The commands sent since the last take, in order ("N03", "H01").
    QStringList take()
    {
        QStringList out;
        const QString prefix = QStringLiteral("InputSerialPort(1, ");
        for (const QString &call : std::as_const(link.calls)) {
            if (call.startsWith(prefix) && call != prefix + QLatin1Char(')'))
                out << call.mid(prefix.size()).chopped(1);
        }
        link.clear();
        return out;
    }

    Cuebird &w;
    RecordingLink link;
};
