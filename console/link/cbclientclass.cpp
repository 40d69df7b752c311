#include "console/link/cbclientclass.h"

#include "console/link/receivebuffer.h"
#include "console/shell/cuebird.h"

#include "common/commandpacket.h"
#include "common/cp1252.h"
#include "common/nextcallrule.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/timerarm.h"

#include <QTimer>

namespace cuebird {

CBClientClass::CBClientClass(Cuebird &main) : QObject(&main), m_main(main) {}

void CBClientClass::ReturnCallerData(const QByteArray &ReturnData, qint16 ALinenumber, qint16)
{
    RunTraced("CBClientClass_ReturnCallerData", [&] {
        const int row = ALinenumber - 1;
        if (!m_main.IsRow(row))
            throw PlatformError(
                ErrorCode::Generic,
                QStringLiteral("No studio line %1 on this console").arg(ALinenumber));
        // Code-0 characters around the text are no data: a text of nothing else clears the
        // row.
        QByteArray data = ReturnData;
        NullRemove(data);
        if (data.isEmpty())
            m_main.ClearCallerLabels(row);
        else
            m_main.ShowCallerData(row, data);
    });
}

void CBClientClass::ReturnCommand(const QByteArray &ReturnCode, qint16)
{
    RunTraced("CBClientClass_ReturnCommand", [&] {
        if (ReturnCode.startsWith('U')) {
            m_main.UCommand(ReturnCode);
            return;
        }
        m_main.TakePushedLineStates(ReturnCode);
    });
}

void CBClientClass::ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                      qint32 TheBackColor, qint32 TheForeColor)
{
    RunTraced("CBClientClass_ReturnMessageData", [&] {
        // Linehub sends nothing longer; a longer one would hold the message line for seconds.
        if (MessageString.size() > MaxBufferSize)
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("A flash message of %1 bytes, longer than %2: "
                                               "dropped")
                                    .arg(MessageString.size())
                                    .arg(MaxBufferSize));
        if (MessageGroupValue != m_main.state().CurrentStudioGroup)
            return;
        // The text after the sender's name, as over TCP: it carries the name already.
        const qsizetype mark = MessageString.indexOf(PacketItemEnd);
        const QByteArray text = mark < 0 ? MessageString : MessageString.mid(mark + 1);
        m_main.ShowFlashMessage(FromAnsi(text), TheBackColor, TheForeColor, false);
    });
}

void CBClientClass::ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal)
{
    RunTraced("CBClientClass_ReturnNextCall", [&] {
        if (TheMessageGroupVal != m_main.state().CurrentStudioGroup)
            return;
        // "None" (0, or a TCP console's none kept as 256) clears the mark as it does over TCP:
        // a stale mark would name a caller the studio no longer has as its next.
        const int line = NextCallOrNone(TheNextCall);
        if (line == 0) {
            m_main.ClearPushedNextCall();
            return;
        }
        const int row = line - 1;
        if (m_main.HoldPushedNextCall(row))
            return;
        if (!m_main.IsRow(row))
            throw PlatformError(
                ErrorCode::Generic,
                QStringLiteral("No studio line %1 on this console").arg(TheNextCall));
        m_main.MarkNextCall(row);
    });
}

} // namespace cuebird
