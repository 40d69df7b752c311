#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// Every kind of command packet. 1 to 25 go from console to server, 126 to 146 from server
// to console; the Orbit kinds belong to the Orbit phone system's server, which this server
// neither sends nor handles.
enum class PacketKind : quint8 {
    PasswordBRequest = 1,
    StudioRegister = 2,
    StudioUnregister = 3,
    PodCommandPost = 4,
    LineStatusRequest = 5,
    CallerDataPost = 6,
    FlashMessagePost = 7,
    NextCallPost = 8,
    StudioListRequest = 9,
    StudioStatusRequest = 10,
    TimesRequest = 11,
    PodTypeRequest = 12,
    LineNumbersRequest = 13,
    DialDigit = 14,
    OrbitCallAction = 15,
    DialRelease = 16,
    OrbitPhoneListRequest = 17,
    ModeNotice = 18,
    OrbitPhoneSelect = 20,
    PasswordARequest = 21,
    TimeSyncRequest = 22,
    UserProfileSave = 23,
    AccessRightsRequest = 24,
    FirstUnblockedRequest = 25,

    PasswordBReply = 126,
    LineStatusTable = 127,
    StudioNamesReply = 128,
    StudioStatusReply = 129,
    TimesReply = 130,
    PodTypeReply = 131,
    LineNumbersReply = 132,
    CallerDataPush = 133,
    LineStatusPush = 134,
    FlashMessagePush = 135,
    NextCallPush = 136,
    OrbitPhoneList = 137,
    PasswordAReply = 139,
    ServerNotice = 140,
    ShutdownNotice = 141,
    TimeSyncReply = 142,
    ShowDataPush = 143,
    AccessRightsReply = 144,
    FirstUnblockedReply = 145,
    AllowedGroupsReply = 146,
};

// Byte value of the "none" in every header field; also the pad byte.
inline constexpr quint8 PacketNone = 255;

// Field separators inside Buffer texts.
inline constexpr char PacketFieldEnd = '\x02';
inline constexpr char PacketItemEnd = '\x03';

// Largest Buffer whose length the Size field can carry.
inline constexpr int MaxBufferSize = 32767;

// Whether a text is free of the byte 05, the byte of the end mark. Receivers cut a packet at
// its first end mark (05 05) and read what follows as packets of their own, so a text with the
// byte 05 in it would be cut short there (next to Size, the pad or the end mark, a single 05
// makes an end mark too), and the rest could pass for packets that nobody sent.
bool LacksEndMarkByte(const QByteArray &text);

struct CommandPacket {
    quint8 CMD = 0;
    quint8 LineNo = PacketNone;
    quint8 GroupNo = PacketNone;
    quint8 AltInfo = PacketNone;
    quint8 Console = PacketNone;
    quint8 Bank = PacketNone;
    QByteArray Buffer;

    PacketKind kind() const { return PacketKind(CMD); }
    void setKind(PacketKind k) { CMD = quint8(k); }

    bool operator==(const CommandPacket &) const = default;
};

// Kinds sent without the pad byte after an odd-length Buffer: 24, 25, 126, 133 and 139.
bool IsNoPadKind(quint8 cmd);

// The packet as it goes on the wire: 04 04, the six header bytes, Size (high byte first), Buffer,
// the pad byte 255 when Buffer is odd (not for the no-pad kinds), 05 05. Empty when Buffer is
// longer than MaxBufferSize (Size has no form for it; traced).
QByteArray BuildPacket(const CommandPacket &packet);

// A packet as the receiver cut it: the fields, and the body it was read from (every byte
// between the start mark and the end mark, Size and the pad byte included) for the debug dumps.
struct CutPacket {
    CommandPacket packet;
    QByteArray body;

    // Whether Size tells the length of the Buffer the packet was cut with: Buffer, or Buffer
    // and the pad byte 255. A packet cut at an end mark inside its text (05 05 in it) is
    // shorter than its Size says; one whose body ends before Size has none.
    bool sizeAgrees() const;
};

// Cuts packets out of a byte stream as every receiver of the system does: from the first
// start mark to the first end mark that leaves at least 7 bytes between them (an end mark made
// by header bytes, such as LineNo and GroupNo both 5, is passed over). One trailing 255 is
// dropped from Buffer as the pad. Bytes in front of a start mark, and an end mark with no start
// mark before it, are discarded. The receiver keeps no cap of its own: its owner checks
// pending() and decides.
class PacketReceiver {
public:
    void append(const QByteArray &bytes);
    // The next complete packet, in arrival order; nothing while its end mark has not arrived.
    std::optional<CommandPacket> next();
    // The same, with the packet's raw body.
    std::optional<CutPacket> cut();
    // Bytes buffered and not yet cut.
    int pending() const { return int(m_buffer.size()); }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};
