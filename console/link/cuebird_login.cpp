// The server link's logins on the main window: choosing TCP, the two login requests with
// their waits, and the handling of their replies (139 and 126).
#include "console/shell/cuebird.h"

#include "console/forms/menuitem.h"
#include "console/link/profilegroup.h"
#include "console/link/requestpackets.h"
#include "console/link/rightsrule.h"
#include "console/link/winsock.h"
#include "console/link/winsockoptions.h"
#include "console/serial/commcontrol.h"

#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QTimer>

namespace {

constexpr int AcceptedA = 21;
constexpr int RefusedA = 22;
constexpr int AcceptedB = 1;
constexpr int RefusedB = 20;

} // namespace

void Cuebird::WinsockMenu_Click()
{
    RunTraced("Cuebird_WinsockMenu_Click", [&] {
        if (Comm1->portOpen())
            Comm1->setPortOpen(false);
        for (MenuItem *m : {Com1, Com2, Com3, Com4, NetworkConnectionOption})
            m->setChecked(false);
        // TCP itself is marked by the address window's connect, or when the socket connects.
        winsockOptions().show();
    });
}

int Cuebird::PasswordA(bool noCredentials)
{
    int result = 2;
    RunTraced("TextWrit_PasswordA", [&] { result = LoginRequest(true, noCredentials); });
    return result;
}

int Cuebird::PasswordB()
{
    int result = 2;
    RunTraced("TextWrit_PasswordB", [&] { result = LoginRequest(false, false); });
    return result;
}

int Cuebird::LoginRequest(bool passwordA, bool noCredentials)
{
    // Two logins at once would send two registration bursts, and the server would then push
    // every change twice; the windows' buttons do nothing while one waits, and a login asked
    // for from anywhere else meanwhile fails (with the result of no reply).
    if (m_loginRequest != LoginRequestKind::None)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Another login is waiting for its reply"));
    m_loginRequest = !passwordA      ? LoginRequestKind::PasswordB
                     : noCredentials ? LoginRequestKind::PasswordAWithout
                                     : LoginRequestKind::PasswordA;
    struct Done {
        LoginRequestKind &kind;
        ~Done() { kind = LoginRequestKind::None; }
    } done{m_loginRequest};

    m_state.LastReplyCode = 0;
    m_state.ConsoleUserName = TrimBlanks(m_state.ConsoleUserName);
    m_state.ConsolePassword = TrimBlanks(m_state.ConsolePassword);
    SendCommandPacket(
        passwordA ? PasswordAPacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber,
                                    noCredentials, m_state.ConsoleUserName, m_state.ConsolePassword)
                  : PasswordBPacket(m_state.CurrentStudioGroup, m_state.ConsoleNumber,
                                    m_state.ConsoleUserName, m_state.ConsolePassword));
    letEventsRun();
    const int limit = passwordA && DebugMode() ? m_debugLoginWaitMs : m_loginWaitMs;
    const auto answered = [this, passwordA] {
        const int code = m_state.LastReplyCode;
        return code == AcceptedB || code == RefusedB ||
               (passwordA && (code == AcceptedA || code == RefusedA));
    };
    if (!waitUntil(answered, limit)) {
        ShowMessage(QStringLiteral("Password response not received!"));
        return 2;
    }

    const int code = m_state.LastReplyCode;
    if (code == RefusedA || code == RefusedB)
        return 1;
    // The profile's preferred group, after an accepted start-up login or any accepted
    // PasswordB: the burst the caller sends next registers for it.
    const bool groupStep = passwordA ? code == AcceptedA && noCredentials : code == AcceptedB;
    if (groupStep && m_state.ProfileTail.size() > 44) {
        const int g = ExtractMessageGroup(m_state.ProfileTail);
        if (IsProfileGroup(g)) {
            if (g != m_state.CurrentStudioGroup)
                RequestAccessRights(g);
            m_state.CurrentStudioGroup = qint16(g);
        } else if (g != -1) {
            TraceError(passwordA ? "TextWrit_PasswordA" : "TextWrit_PasswordB",
                       QStringLiteral("The profile's studio group %1 is not 1 to 255").arg(g));
        }
    }
    return 0;
}

bool Cuebird::GroupStepWillAsk(bool replyIsB) const
{
    // Whether the waiting login, once this reply is in, asks for the rights of the profile's
    // preferred group: then the answer to that request decides, not this reply.
    const bool stepRuns = replyIsB ? m_loginRequest == LoginRequestKind::PasswordB
                                   : m_loginRequest == LoginRequestKind::PasswordAWithout;
    if (!stepRuns || m_state.ProfileTail.size() <= 44)
        return false;
    const int g = ExtractMessageGroup(m_state.ProfileTail);
    return IsProfileGroup(g) && g != m_state.CurrentStudioGroup;
}

void Cuebird::LoginReplyRights(const QByteArray &buffer, bool replyIsB)
{
    if (buffer.size() > 12) {
        const QByteArray received = buffer.left(12);
        m_state.CurrentRights = LoginRightsInForce(received);
        m_state.ProfileTail = buffer.mid(12);
        if (!IsGroupRefusal(received))
            UserProfileTimer->start();
        else if (!GroupStepWillAsk(replyIsB))
            // A refused group with no other group to ask for: the first group the user may use.
            RequestFirstUnblocked();
        return;
    }
    m_state.ProfileTail.clear();
    if (!replyIsB && buffer == OpenAccessMarker) {
        m_state.CurrentRights.clear();
        SetFileSettings();
    } else {
        m_state.CurrentRights = LoginRightsInForce(buffer);
    }
    if (IsGroupRefusal(buffer))
        RequestFirstUnblocked();
}

void Cuebird::PasswordAReply(const CommandPacket &packet)
{
    LoginReplyRights(packet.Buffer, false);
    m_state.LastReplyCode = packet.AltInfo == quint8('F') ? AcceptedA : RefusedA;
    SetRights();
}

void Cuebird::PasswordBReply(const CommandPacket &packet)
{
    LoginReplyRights(packet.Buffer, true);
    m_state.LastReplyCode = packet.AltInfo == quint8('T') ? AcceptedB : RefusedB;
    // A refused group puts no rights in force (every bit clear) rather than leaving the
    // previous ones.
    SetRights();
}
