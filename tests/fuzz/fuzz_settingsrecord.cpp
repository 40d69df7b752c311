// Feeds arbitrary bytes to the console's settings file (Writ.inf) as it is read at start-up:
// the decoder with its range checks and defaults, the message about a damaged file, and the
// writer on what was read.
#include "console/shell/settingsfile.h"
#include "console/shell/settingsrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QString settingsPath;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    static QTemporaryDir dir;
    settingsPath = dir.filePath(QStringLiteral("Writ.inf"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    // The defaults a window of another design passes in.
    SettingsRecord defaults;
    defaults.FormHeight = 6970;
    defaults.FormWidth = 9420;
    defaults.FontName = "MS Sans Serif";
    defaults.FontSize = 8;
    defaults.showColumns({{1, 835}, {2, 1700}, {4, 1200}, {10, 2500}});

    const SettingsDecode decoded = decodeSettingsRecord(input, defaults);
    if (decoded.damaged())
        (void)settingsFaultMessage(QStringLiteral("Writ.inf"), decoded.faults);
    for (const QString &field : decoded.defaultedFields)
        (void)decoded.defaulted(field);
    const QByteArray written = encodeSettingsRecord(decoded.record);
    if (written.size() != SettingsRecord::Length)
        std::abort();
    // What was written reads back without a fault.
    if (decodeSettingsRecord(written, defaults).damaged())
        std::abort();

    // The same bytes as a file on disk, through the file class the start-up uses.
    {
        QFile file(settingsPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(input);
    }
    SettingsFile settings(settingsPath);
    const SettingsFile::Read read = settings.load(defaults);
    if (read.bytes != input || read.decode.record != decoded.record)
        std::abort();
    return 0;
}
