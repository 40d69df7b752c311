/*
 * Reduces D-Bus introspection XML to one text per method, such as "Add(ii)(i)" for two integers in
 * and one out. It reads the XML once from start to end, remembering whether it is inside the
 * wanted interface and which method is open.
 */
#include "tests/support/introspection.h"

#include <QXmlStreamReader>

QStringList methodsOf(const QString &xml, const QString &interface)
{
    QStringList methods;
    QXmlStreamReader reader(xml);
    bool inInterface = false;
    QString current, ins, outs;
    // Malformed XML also ends the loop, and the methods completed before the error are returned.
    while (!reader.atEnd()) {
        reader.readNext();
        const auto attributes = reader.attributes();
        if (reader.isStartElement() && reader.name() == u"interface")
            inInterface = attributes.value(QLatin1String("name")) == interface;
        else if (inInterface && reader.isStartElement() && reader.name() == u"method") {
            current = attributes.value(QLatin1String("name")).toString();
            ins.clear();
            outs.clear();
        } else if (inInterface && reader.isStartElement() && reader.name() == u"arg" &&
                   !current.isEmpty()) {
            (attributes.value(QLatin1String("direction")) == u"out" ? outs : ins) +=
                attributes.value(QLatin1String("type")).toString();
        } else if (inInterface && reader.isEndElement() && reader.name() == u"method") {
            methods << QStringLiteral("%1(%2)(%3)").arg(current, ins, outs);
            // With no method open, the arguments of a signal are not counted.
            current.clear();
        }
    }
    return methods;
}
