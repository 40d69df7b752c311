// The row blink: the icons of ringing, held and ready lines, and the texts of red rows.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/lines/rowaccess.h"

#include <QGuiApplication>
#include <QTimer>

// One row's icons in one phase: held and ready rows wink off in the short phase, ringing rows
// toggle in the long one.
void Cuebird::blinkIcons(int i, char letter, bool shortPhase)
{
    if (shortPhase) {
        if (letter == 'H' || letter == 'S')
            KappaPictureSet(i, 0, 0);
    } else if (letter == 'R') {
        const ImageControl *icon = CIcon1(i);
        if (icon->picture() == YellowIcon->picture() && icon->isVisible())
            KappaPictureSet(i, 0, 0);
        else
            KappaPictureSet(i, 3, 3);
    } else if (letter == 'H') {
        KappaPictureSet(i, 2, 2);
    } else if (letter == 'S') {
        KappaPictureSet(i, 3, 3);
    }
}

void Cuebird::Timer5_Timer()
{
    Timer5->stop();
    QString failure;
    try {
        // The short phase follows the 400 ms wait and lasts 100 ms; the long one the reverse.
        const bool shortPhase = Timer5->interval() == 400;
        Timer5->setInterval(shortPhase ? 100 : 400);
        // A release whose icon went away reaches no control; the buttons tell that it came.
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            m_iconHeldByMouse = -1;
        for (int i = 0; i < m_state.NumLines; ++i) {
            const char letter = rowOf(m_state.LineStatusChar, i);
            // A hidden row blinks nothing: its icons wait, hidden, for the row to come back.
            if (!OnKappa1(i)->isVisible())
                continue;
            // The icons under a held mouse stay until the release has reached them.
            if (i != m_iconHeldByMouse)
                blinkIcons(i, letter, shortPhase);
            if (DataRow(i)->picture() == DataRowRed->picture()) {
                LineStatus(i)->setCaption(letter == 'L' || letter == 'K'
                                              ? QStringLiteral("Locked")
                                              : QStringLiteral("On Air"));
            }
        }
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // A failure that lasts is traced once; the blink goes on with the next phase all the same.
    if (m_blinkLatch.shouldReport(failure))
        TraceError("Cuebird_Timer5_Timer", failure);
    Timer5->start();
}
