#pragma once

#include "server/service/cbserverclass.h"
#include "server/service/consolesocket.h"
#include "server/service/serialinput.h"

#include "common/commandpacket.h"

#include <QByteArray>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CBClientClass;
class CredentialChecks;

// A console connected over TCP. One hidden window per accepted connection owns the socket and
// its receive buffer, cuts the console's command packets out of the stream, answers every
// request through its own SerialInput and CBServerClass, and registers its forwarder for the
// studio pushes. It lives until the console closes the connection, or until the server gives
// it up: silent from the start, too much sent without an end mark, or too much waiting unread.
//
// A login's password check runs off the event loop (CredentialChecks); the packets behind it
// wait, so every request is still handled in the order it came. Each refusal in a row on a
// connection is answered a little later than the one before.
class WinsockInt : public QWidget {
    Q_OBJECT
public:
    // Bytes that may wait without an end mark before the connection is given up: twice the
    // largest packet anyone sends.
    static constexpr int MaxReceiveBuffer = 64 * 1024;
    // A console sends its login as soon as it connects; a connection that has sent no
    // complete packet this long after connecting is closed.
    static constexpr int FirstPacketTimeoutMs = 30000;
    // The pause before a refusal: this long for the first, doubling for each further one on
    // the same connection up to the longest, until a check finds good credentials.
    static constexpr int FirstRefusalDelayMs = 50;
    static constexpr int LongestRefusalDelayMs = 3000;

    explicit WinsockInt(QWidget *parent = nullptr);
    ~WinsockInt() override;

    // Logged out, with its own SerialInput, CBServerClass and forwarder.
    void Form_Load();
    // Takes over an accepted connection (after Form_Load) and reads whatever came with it.
    void accept(ConsoleSocket *socket);
    // Password checks go to `checks`, off the event loop. Without it (a connection driven
    // without a server, as the fuzzers do) they run at once and refusals are not delayed.
    void useCredentialChecks(CredentialChecks *checks);
    // The silence allowed before the first packet, for every connection accepted from now on
    // (the tests shorten it).
    static void setFirstPacketTimeout(int ms);
    // The pause before a refusal that follows `before` refusals in a row.
    static int RefusalDelayMs(int before);

    void Winsock1_DataArrival();
    // Cuts every complete packet of the bytes received so far and handles those that need not
    // wait for a password check; closes the connection when too much arrives without an end
    // mark.
    void handleBytes(const QByteArray &bytes);
    // The console closed the connection.
    void Winsock1_Close();
    // Drops every registration of this connection and its first pushes still queued, releases
    // the objects and unloads the window (later, from the event loop). Safe to call twice.
    void CloseSession();

    ConsoleSocket *Winsock1() const { return Winsock1_; }

    // The Pod message a line command becomes: `letter` with the line index and AltInfo of
    // the packet; nothing for a command that names no phone or hybrid it could act on.
    static std::optional<QByteArray> PodMessage(char letter, quint8 lineIndex, quint8 altInfo);
    // True when that message is a screener phone's own function (drop, hold or ready of the
    // call on phone 1 or 2), whose digits name no line.
    static bool IsPhoneFunction(char letter, quint8 altInfo);

private:
    // Handles the packets that wait, in order, until one has to wait for a password check.
    void handleWaiting();
    // After a check or a refusal's pause: the packets behind it, then the bytes left unread.
    void resume();
    // The user id that the name and password open, handed to `done`; the packets behind
    // wait meanwhile.
    void checkCredentials(const QByteArray &name, const QByteArray &password,
                          std::function<void(qint32)> done);
    // Sends a refusal after this connection's growing pause; the packets behind wait.
    void refuse(std::function<void()> answer);
    void FirstPacketTimer_Timer();
    // The console has stopped reading: it is given up as a lost console is.
    void giveUpStalled();

    void handlePacket(const CommandPacket &packet);
    void reply(PacketKind kind, quint8 group, const QByteArray &buffer,
               quint8 altInfo = PacketNone);
    // Removes this connection's forwarder from every studio and from the queue of first pushes.
    void dropRegistrations();
    // An apply discarded this connection's registrations: the connection is closed.
    void registrationsDiscarded();
    // True when a checked login stands and the user is blocked from studio group `group`.
    bool groupBlocked(quint8 group) const;

    // The request handlers (winsockint_requests.cpp).
    void Login(const CommandPacket &packet);
    void LoginChecked(const CommandPacket &packet, qint32 id);
    void StudioRegister(const CommandPacket &packet);
    void StudioUnregister(const CommandPacket &packet);
    void PodCommandPost(const CommandPacket &packet);
    void FlashMessagePost(const CommandPacket &packet);
    void StudioListRequest();
    void StudioStatusReply(quint8 group);
    void UserProfileSave(const CommandPacket &packet);
    void AccessRightsRequest(const CommandPacket &packet);
    void FirstUnblockedRequest(const CommandPacket &packet);

    QPointer<ConsoleSocket> Winsock1_;
    std::unique_ptr<::SerialInput> SerialInput_;
    std::unique_ptr<::CBServerClass> CBServerClass_;
    std::shared_ptr<CBClientClass> forwarder_;
    PacketReceiver ReceiveBuffer;

    bool LoggedIn = false;
    qint16 StudioNumber = 0;
    bool RegisteredFlag = false;
    QByteArray SessionLoginName;
    // The user of the last login accepted on checked credentials (not an open "XX" login);
    // NoUserID otherwise.
    qint32 CheckedUserID;

    QPointer<CredentialChecks> checks_;
    // Packets cut and not handled yet, and whether they wait for a check or a refusal's pause.
    QQueue<CommandPacket> waiting_;
    bool held_ = false;
    bool closing_ = false; // the console has gone while packets were held
    bool dispatching_ = false;
    int refusals_ = 0; // in a row, since credentials last checked good
    QTimer FirstPacketTimer;

    bool reading_ = false;
    bool closed_ = false;
};
