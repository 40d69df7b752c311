#pragma once

#include "console/clocks/clocksource.h"
#include "console/forms/controls.h"
#include "console/shell/cuebird.h"
#include "platform/timerarm.h"

#include <QTest>
#include <QTimer>

// Drives a console window's line display as the server link does: a test clock, the
// line-status string set and the display pass armed. The clock tick and the blink are stopped,
// so only what a test runs changes the rows.
class LinesDriver {
public:
    explicit LinesDriver(Cuebird &window) : w(window)
    {
        w.Timer1->stop();
        // A ring switches the blink on; here it would wait ten minutes for its first tick.
        w.Timer5->stop();
        w.Timer5->setInterval(600000);
        w.setClockSource(&clock);
        at(10, 0, 0);
    }
    ~LinesDriver() { w.setClockSource(nullptr); }

    void at(int h, int m, int s) { clock.setTime(QTime(h, m, s)); }

    // "FRS" gives "F00R01S02".
    static QByteArray statusOf(const QByteArray &letters)
    {
        QByteArray out;
        for (int i = 0; i < letters.size(); ++i)
            out += letters.at(i) + QByteArray::number(i).rightJustified(2, '0');
        return out;
    }

    // Sets the line-status string and arms the display pass, then waits until it has run.
    // Returns false when it did not run in time.
    bool report(const QByteArray &status)
    {
        w.state().LineStatusString = status;
        return pass();
    }
    bool pass()
    {
        armTimer(*w.Timer4);
        return QTest::qWaitFor([this] { return !w.Timer4->isActive(); }, 10000);
    }
    // One row's letter changed in place, as a one-line report does.
    bool reportRow(int i, char letter)
    {
        QByteArray &s = w.state().LineStatusString;
        if (s.size() < 3 * (i + 1))
            s = s.leftJustified(3 * (i + 1), ' ');
        s[3 * i] = letter;
        return pass();
    }

    // The caller icon's code: 0 hidden, 1 red, 2 green, 3 yellow, 4 blue, -1 another picture.
    int iconCode(const ImageControl *icon) const
    {
        if (!icon->isVisible())
            return 0;
        const ImageControl *holders[] = {w.RedIcon, w.GreenIcon, w.YellowIcon, w.BlueIcon};
        for (int k = 0; k < 4; ++k) {
            if (icon->picture() == holders[k]->picture())
                return k + 1;
        }
        return -1;
    }
    int icon1(int i) const { return iconCode(w.CIcon1(i)); }
    int icon2(int i) const { return iconCode(w.CIcon2(i)); }

    // "white", "red", "green" or "other": the band's picture.
    QString band(int i) const
    {
        const Picture &p = w.DataRow(i)->picture();
        if (p == w.DataRowWhite->picture())
            return QStringLiteral("white");
        if (p == w.DataRowRed->picture())
            return QStringLiteral("red");
        if (p == w.DataRowGreen->picture())
            return QStringLiteral("green");
        return QStringLiteral("other");
    }

    QString status(int i) const { return w.LineStatus(i)->caption(); }
    char letter(int i) const { return w.state().LineStatusChar.at(i); }

    Cuebird &w;
    SettableClock clock;
};
