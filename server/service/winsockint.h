#pragma once

#include "server/service/cbserverclass.h"
#include "server/service/serialinput.h"

#include "common/commandpacket.h"

#include <QByteArray>
#include <QPointer>
#include <QTcpSocket>
#include <QWidget>

#include <memory>
#include <optional>

class CBClientClass;

// A console connected over TCP. One hidden window per accepted connection owns the socket and
// its receive buffer, cuts the console's command packets out of the stream, answers every
// request through its own SerialInput and CBServerClass, and registers its forwarder for the
// studio pushes. It lives until the console closes the connection.
class WinsockInt : public QWidget {
    Q_OBJECT
public:
    // Bytes that may wait without an end mark before the connection is given up: twice the
    // largest packet anyone sends.
    static constexpr int MaxReceiveBuffer = 64 * 1024;

    explicit WinsockInt(QWidget *parent = nullptr);
    ~WinsockInt() override;

    // Logged out, with its own SerialInput, CBServerClass and forwarder.
    void Form_Load();
    // Takes over an accepted connection (after Form_Load) and reads whatever came with it.
    void accept(QTcpSocket *socket);

    void Winsock1_DataArrival();
    // Cuts and handles every complete packet of the bytes received so far; closes the
    // connection when too much arrives without an end mark.
    void handleBytes(const QByteArray &bytes);
    // The console closed the connection.
    void Winsock1_Close();
    // Drops every registration of this connection and its first pushes still queued, releases
    // the objects and unloads the window (later, from the event loop). Safe to call twice.
    void CloseSession();

    QTcpSocket *Winsock1() const { return Winsock1_; }

    // The Pod message a line command becomes: `letter` with the line index and AltInfo of
    // the packet; nothing for a command that names no phone or hybrid it could act on.
    static std::optional<QByteArray> PodMessage(char letter, quint8 lineIndex, quint8 altInfo);
    // True when that message is a screener phone's own function (drop, hold or ready of the
    // call on phone 1 or 2), whose digits name no line.
    static bool IsPhoneFunction(char letter, quint8 altInfo);

private:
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
    void StudioRegister(const CommandPacket &packet);
    void StudioUnregister(const CommandPacket &packet);
    void PodCommandPost(const CommandPacket &packet);
    void FlashMessagePost(const CommandPacket &packet);
    void StudioListRequest();
    void StudioStatusReply(quint8 group);
    void UserProfileSave(const CommandPacket &packet);
    void AccessRightsRequest(const CommandPacket &packet);
    void FirstUnblockedRequest(const CommandPacket &packet);

    QPointer<QTcpSocket> Winsock1_;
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

    bool reading_ = false;
    bool closed_ = false;
};
