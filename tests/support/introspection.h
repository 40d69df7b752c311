#pragma once

#include <QString>
#include <QStringList>

// "Name(in signature)(out signature)" for every method of `interface` in the introspection
// XML `xml`, in their order.
QStringList methodsOf(const QString &xml, const QString &interface);
