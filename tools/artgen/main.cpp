// artgen: draws the console's artwork at build time.
//
//   artgen <artwork folder> <built-ins folder>
//
// Writes the 28 skins as <name>.jpg into the artwork folder, and the pictures of the main
// window's design as <name>.png together with builtins.qrc (prefix /builtins) into the
// built-ins folder. The output depends only on this program, never on fonts or time.

#include "tools/artgen/catalogue.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Paints one picture and writes it under its name. The format serves as both file extension and
// encoder name. Failures are reported on stderr and returned as false, so the caller can carry on.
bool writePicture(const artgen::Picture &picture, const QDir &folder, const char *format)
{
    const QImage image = picture.paint();
    const QString fileName = picture.name + '.' + QString::fromLatin1(format);
    // Checked before the writer is created, so a picture of the wrong size never reaches the
    // folder.
    if (image.size() != picture.size) {
        std::fprintf(stderr, "artgen: %s is %dx%d, expected %dx%d\n", qPrintable(fileName),
                     image.width(), image.height(), picture.size.width(), picture.size.height());
        return false;
    }
    QImageWriter writer(folder.filePath(fileName), format);
    if (qstrcmp(format, "jpg") == 0)
        writer.setQuality(92);
    if (!writer.write(image)) {
        std::fprintf(stderr, "artgen: cannot write %s: %s\n", qPrintable(fileName),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// Names are relative to the list, which lies beside the pictures, and go in unescaped, so they
// must stay free of XML characters such as '&' and '<'.
bool writeResourceList(const QList<artgen::Picture> &pictures, const QDir &folder)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed run
    // leaves no half-written list.
    QSaveFile file(folder.filePath(QStringLiteral("builtins.qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/builtins\">\n";
    for (const artgen::Picture &picture : pictures)
        out << "  <file>" << picture.name << ".png</file>\n";
    out << "</qresource>\n</RCC>\n";
    // Pushes the stream's buffered text into the file; it has to happen before the commit.
    out.flush();
    return file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // Lets the tool run without a display. It must precede the QGuiApplication, which picks its
    // platform plugin on construction; a value already set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt has removed its own options by now, so three entries mean the program name and the two
    // folders.
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: artgen <artwork folder> <built-ins folder>\n");
        return 2;
    }
    QDir artwork(arguments.at(1));
    QDir builtins(arguments.at(2));
    // Making "." creates the folder itself with any missing parents, and succeeds if it already
    // exists.
    if (!artwork.mkpath(QStringLiteral(".")) || !builtins.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "artgen: cannot create the output folders\n");
        return 1;
    }

    // In the loops the write stands left of &&, so it still runs after a failure and one run
    // reports every bad picture.
    bool ok = true;
    for (const artgen::Picture &picture : artgen::skinPictures())
        ok = writePicture(picture, artwork, "jpg") && ok;
    const QList<artgen::Picture> pictures = artgen::builtinPictures();
    for (const artgen::Picture &picture : pictures)
        ok = writePicture(picture, builtins, "png") && ok;
    if (!writeResourceList(pictures, builtins)) {
        std::fprintf(stderr, "artgen: cannot write builtins.qrc\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
