// Feeds arbitrary bytes to the reader of a stored user profile, as the server returns it after
// a login, and writes the values read back as a profile text.
#include "console/shell/userprofile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray tail(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedUserProfile p = parseUserProfile(tail);
    if (p.fieldsRead < 0 || p.fieldsRead > UserProfileValues::FieldCount)
        std::abort();

    // The values a console applies, sent back as its profile.
    UserProfileValues values;
    values.flags = p.flags;
    values.FormHeight = p.FormHeight.value_or(0);
    values.FormWidth = float(p.FormWidth.value_or(0));
    values.StudioGroup = p.StudioGroup.value_or(1);
    values.WindowState = p.WindowState.value_or(0);
    values.SchedulePath = p.SchedulePath.value_or(QByteArray());
    values.LogDatabasePath = p.LogDatabasePath.value_or(QByteArray());
    values.Identity = p.Identity.value_or(QByteArray());
    values.Group = p.Group.value_or(0);
    values.Warning1 = p.Warning1.value_or(0);
    values.Warning2 = p.Warning2.value_or(0);
    values.HotListPath = p.HotListPath.value_or(QByteArray());
    if (p.complete())
        values.columns = p.columns;
    values.FontName = p.FontName.value_or(QByteArray());
    values.FontSize = p.FontSize.value_or(0);
    values.ClockOffset = p.ClockOffset.value_or(0);
    const QByteArray sent =
        buildUserProfile("fuzz", values, p.flag(ProfileFlag::Line20Mode) ? 20 : 10);
    const qsizetype nameEnd = sent.indexOf('\x03');
    if (nameEnd < 0)
        std::abort();
    // The tail of what was sent reads back whole.
    if (!parseUserProfile(sent.mid(nameEnd + 1)).complete())
        std::abort();
    (void)userProfileSavePacket(1, 1, sent);
    (void)profileResizesWindow(6970, 9420, p.FormHeight.value_or(0), p.FormWidth.value_or(0));
    return 0;
}
