#pragma once

#include "common/commandpacket.h"

#include <QByteArray>
#include <QColor>
#include <QtGlobal>

#include <optional>

// A flash message as the console's two senders write it: `MessageString` is the sender's name,
// the character 3 and the text every console shows; over TCP the background and text colours
// go in front of it as decimal numbers, each closed by the character 2.
//
// Colours are the platform's values: 0x00BBGGRR (red in the low byte), or a system colour, the
// top bit set and the colour's number in the low byte, which as a signed value is negative.

inline constexpr qint32 ColourWhite = 0x00FFFFFF;
inline constexpr qint32 ColourRed = 0x000000FF;
// The default text colour of a text box: the system's window text.
inline constexpr qint32 ColourWindowText = qint32(0x80000008u);

// What the senders keep of a name, a message or a typed line: every code below 32 but CR and
// LF is removed (a character 3 would move the name split, a character 2 the colours, two bytes
// 5 would end the packet).
QByteArray FlashText(const QByteArray &text);

// `MessageString`: the name, the character 3 and the text, both cleaned by `FlashText`.
QByteArray FlashMessageString(const QByteArray &senderName, const QByteArray &displayText);

// The TCP data part: BackColor, 2, ForeColor, 2, `messageString`.
QByteArray FlashMessageData(qint32 backColor, qint32 foreColor, const QByteArray &messageString);

// `FlashMessagePost` (kind 7) for studio group `group`; throws PlatformError for a number
// outside 0 to 255.
CommandPacket FlashMessagePostPacket(int group, int console, const QByteArray &data);

// The longest display text that fits one packet with this name and these colours
// (negative when not even the name fits).
int FlashTextRoom(qint32 backColor, qint32 foreColor, const QByteArray &senderName);

// How much message text fits one packet besides the sender name (twice: the name and
// "name> " in front of the text) with these colours; never below 0. A line break takes two.
int FlashBoxRoom(qint32 backColor, qint32 foreColor, const QByteArray &senderName);

// `text` with its oldest lines (those before a CR LF) dropped until it has at most `room`
// characters; the newest line alone is cut at its start when it is still too long.
QByteArray DropOldestLines(const QByteArray &text, int room);

// The colour a value stands for: an RGB value 0 to 16777215, or a system colour taken from the
// application's palette. Nothing for any other value.
std::optional<QColor> PlatformColour(qint64 value);
