/*
 * Checks the error type and the tracing wrapper: the numbers behind the codes, what a
 * PlatformError carries, and what RunTraced leaves in the debug log when its body throws. The
 * trace test turns debug mode on, opens a log in a temporary directory and runs three bodies. It
 * then closes the log and reads it back as raw bytes.
 */
#include "common/trace.h"
#include "platform/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codesKeepThePlatformNumbers();
    void errorCarriesCodeAndDescription();
    void tracedRecordsWhatTheBodyThrows();
};

void TestErrors::codesKeepThePlatformNumbers()
{
    QCOMPARE(int(ErrorCode::FileNotFound), 3024);
    QCOMPARE(int(ErrorCode::NoCurrentRecord), 3021);
    QCOMPARE(int(ErrorCode::CancelledByBoundControl), 3426);
    QCOMPARE(int(ErrorCode::AddressInUse), 10048);
    QCOMPARE(int(ErrorCode::SocketNotConnected), 40006);
}

void TestErrors::errorCarriesCodeAndDescription()
{
    // The é takes two bytes in UTF-8, so the what() check below fails if that text is held in
    // another encoding.
    const PlatformError given(ErrorCode::FileNotFound, QStringLiteral("Could not find 'é.mdb'."));
    QCOMPARE(given.code(), ErrorCode::FileNotFound);
    QCOMPARE(given.description(), QStringLiteral("Could not find 'é.mdb'."));
    QCOMPARE(QString::fromUtf8(given.what()), given.description());

    // An error built from a code alone must still have a description to show.
    const PlatformError plain(ErrorCode::NoCurrentRecord);
    QVERIFY(!plain.description().isEmpty());
}

void TestErrors::tracedRecordsWhatTheBodyThrows()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("LHDebug.txt"));
    SetDebugMode(true);
    QVERIFY(OpenDebugLog(log));

    bool ran = false;
    QVERIFY(RunTraced("Linehub_PassReqMenu_Click", [&] { ran = true; }));
    QVERIFY(ran);
    QVERIFY(!RunTraced("Linehub_Form_Load", [] {
        throw PlatformError(ErrorCode::FileNotFound, QStringLiteral("Could not find file."));
    }));
    // An exception of a standard type is stopped as well, and its what() text takes the place of
    // the description.
    QVERIFY(!RunTraced("Configure_Form_Load", [] { throw std::runtime_error("disk gone"); }));
    CloseDebugLog();
    SetDebugMode(false);

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Either line end passes, as the bytes are read back without text translation.
    QVERIFY2(written.contains("  Linehub_Form_Load Error - Could not find file.\r\n") ||
                 written.contains("  Linehub_Form_Load Error - Could not find file.\n"),
             written.constData());
    QVERIFY(written.contains("  Configure_Form_Load Error - disk gone"));
    // A body that finishes normally leaves no line with its name.
    QVERIFY(!written.contains("Linehub_PassReqMenu_Click"));
}

QTEST_MAIN(TestErrors)
#include "tst_errors.moc"
