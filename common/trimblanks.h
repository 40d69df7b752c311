#pragma once

#include <QByteArray>
#include <QString>

// The classic Trim: removes blanks (spaces) at both ends and nothing else, so tabs and
// control characters stay where the checks that follow can see them.
QByteArray TrimBlanks(const QByteArray &text);
QString TrimBlanks(const QString &text);
