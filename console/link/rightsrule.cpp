/*
 * Turns the rights text of a server reply into the text to put in force, replacing marker answers
 * and passing ordinary rights through.
 */
#include "console/link/rightsrule.h"

namespace {
bool isMarker(const QByteArray &rights)
{
    return rights == BlockedRights || rights == UnknownStudioRights || rights == NoRightsMarker;
}
} // namespace

QByteArray NoRights()
{
    return QByteArray(12, '\0');
}

bool IsGroupRefusal(const QByteArray &rights)
{
    return rights == BlockedRights || rights == UnknownStudioRights;
}

QByteArray LoginRightsInForce(const QByteArray &rights)
{
    if (rights == OpenAccessMarker)
        return {};
    if (isMarker(rights))
        return NoRights();
    return rights;
}

QByteArray AccessRightsInForce(const QByteArray &rights)
{
    // Unlike at login, an empty text here takes all rights away.
    if (rights.isEmpty() || isMarker(rights))
        return NoRights();
    return rights;
}
