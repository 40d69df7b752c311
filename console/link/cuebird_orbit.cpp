// The packets of the Orbit phone system's server: the request for its phone sets and the list
// that answers it, its notices, its announced shut-down and its show-clock data. The notices and
// the shut-down are handled whatever studio the console works for.
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/link/itemlist.h"
#include "console/link/requestpackets.h"
#include "console/link/shutdowndelay.h"
#include "console/link/winsock.h"

#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QTimer>

void Cuebird::GetPhones_Timer()
{
    GetPhones->stop();
    RunTraced("Cuebird_GetPhones_Timer", [&] {
        SendCommandPacket(OrbitPhoneListPacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber));
    });
}

void Cuebird::OrbitPhoneList(const CommandPacket &packet)
{
    const QByteArray &buffer = packet.Buffer;
    if (buffer.isEmpty()) {
        // No phone sets: the menu goes; its items stay as they were.
        OrbitPhoneMenu->setVisible(false);
    } else {
        qsizetype dropped = 0;
        const QList<QByteArray> names = ListedNames(buffer, &dropped);
        if (dropped > 0)
            TraceError("Cuebird_WinsTimer_Timer",
                       QStringLiteral("%1 phone set names past the %2th left out")
                           .arg(dropped)
                           .arg(MaxListedNames));
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i >= OrbitPhone.size()) {
                OrbitPhone.append(
                    addMenuItem(QStringLiteral("OrbitPhone"), QString(), OrbitPhoneMenu, int(i)));
                connectOrbitPhone(int(i));
            }
            OrbitPhone[i]->setCaption(FromAnsi(names.at(i)));
        }
        // The design's two items always stay; the menu shows exactly the names listed.
        OrbitPhone[0]->setVisible(true);
        OrbitPhone[1]->setVisible(names.size() > 1);
        const qsizetype keep = qMax<qsizetype>(2, names.size());
        while (OrbitPhone.size() > keep)
            removeMenuItem(OrbitPhone.takeLast());
    }
    // The chosen phone set keeps its mark while the menu shows it, the last one listed too;
    // otherwise the first gets the mark (`ConsoleNumber` stays as it is).
    int shown = 0;
    while (shown < OrbitPhone.size() && OrbitPhone[shown]->isVisible())
        ++shown;
    const int selected =
        m_state.ConsoleNumber >= 0 && m_state.ConsoleNumber < shown ? m_state.ConsoleNumber : 0;
    for (int i = 0; i < OrbitPhone.size(); ++i)
        OrbitPhone[i]->setChecked(i == selected);
    StudioCaption();
}

QString Cuebird::GetPhoneText() const
{
    QString text;
    RunTraced("Cuebird_GetPhoneText", [&] {
        if (!OrbitPhoneMenu->isEnabled())
            return;
        for (MenuItem *item : OrbitPhone) {
            if (item->isChecked()) {
                text = item->caption();
                return;
            }
        }
    });
    return text;
}

void Cuebird::connectOrbitPhone(int index)
{
    connect(OrbitPhone[index], &MenuItem::click, this, [this, index] { OrbitPhone_Click(index); });
}

void Cuebird::OrbitPhone_Click(int Index)
{
    RunTraced("Cuebird_OrbitPhone_Click", [&] {
        for (int i = 0; i < OrbitPhone.size(); ++i) {
            if (i == Index) {
                OrbitPhone[i]->setChecked(true);
                StudioCaption();
            } else {
                OrbitPhone[i]->setChecked(false);
            }
        }
        m_state.ConsoleNumber = qint16(Index);
        // Whatever the link: on the bus or a direct link the send fails and is traced.
        SendCommandPacket(OrbitPhoneSelectPacket(m_state.CurrentStudioGroup, Index));
    });
}

void Cuebird::ServerNotice(const CommandPacket &packet)
{
    ShowMessage(FromAnsi(packet.Buffer));
}

void Cuebird::ShutdownNotice(const CommandPacket &packet)
{
    ShutDownTimer->setInterval(ShutdownDelay(packet.AltInfo));
    ShutDownTimer->start();
    ShowMessage(FromAnsi(packet.Buffer));
}

void Cuebird::ShutDownTimer_Timer()
{
    ShutDownTimer->stop();
    RunTraced("Cuebird_ShutDownTimer_Timer", [&] {
        Winsock1->CloseIfOpen();
        letEventsRun();
        ShowMessage(QStringLiteral(
            "Cuebird has disconnected from the server because the server is shutting down."));
    });
}

void Cuebird::ShowDataPush(const CommandPacket &packet)
{
    // Each field is stored as it comes; a field whose character 3 is missing fails the packet,
    // the fields before it keeping their new values.
    const QByteArray &buffer = packet.Buffer;
    QByteArray *fields[] = {&m_state.ShowDataStart, &m_state.ShowDataEnd, &m_state.ShowDataText};
    qsizetype from = 0;
    for (QByteArray *field : fields) {
        const qsizetype end = buffer.indexOf(PacketItemEnd, from);
        if (end < 0)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("Show data without its three fields"));
        *field = buffer.mid(from, end - from);
        from = end + 1;
    }
}
