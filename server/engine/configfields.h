#pragma once

#include "platform/recordset.h"

#include <QByteArray>

// Reads of configuration fields as the run-time model needs them. A field without a value
// or out of range fails like a read of a missing field.
qint16 IntegerField(const Recordset &rs, const QString &field);
bool YesNoField(const Recordset &rs, const QString &field);
QByteArray TextField(const Recordset &rs, const QString &field);
// A text field read as empty when it has no value.
QByteArray OptionalTextField(const Recordset &rs, const QString &field);

// "PodLine 7", "LineEnabled12".
QString PodLineField(int port);
QString LineEnabledField(int studioLine);
