// The line display's part of the main window: its timers, the link it sends through and the
// column collections it walks.
#include "console/shell/cuebird.h"

#include <QTimer>

void Cuebird::setUpLineDisplay()
{
    // The display pass: 10 ms after the first of a burst of armings; the pass itself arms
    // nothing.
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(10);
    Timer4->setSingleShot(true);
    connect(Timer4, &QTimer::timeout, this, &Cuebird::Timer4_Timer);

    // The row blink runs from the start, 400 ms and 100 ms by turns.
    Timer5 = new QTimer(this);
    Timer5->setObjectName(QStringLiteral("Timer5"));
    Timer5->setInterval(400);
    Timer5->setSingleShot(false);
    connect(Timer5, &QTimer::timeout, this, &Cuebird::Timer5_Timer);
    Timer5->start();

    DisplayedColumns = ColumnLabelSets();
    m_windowLineLink = std::make_unique<WindowLineLink>(*this);
}

void Cuebird::setLineLink(LineLink *link)
{
    m_lineLink = link;
}

QList<ControlArray<Label> *> Cuebird::ColumnLabelSets()
{
    return {&LineNumb, &LineStatus,   &LineTime,    &LineName,        &LineStreetAdd,
            &LineCity, &LineState,    &LineZipCode, &LinePhoneNumber, &LineStation,
            &LineBand, &LineComments, &LineUser};
}
