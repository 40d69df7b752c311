// Consoles over TCP across an apply of the configuration: the apply discards every
// registration, so the connections that held one are closed and their consoles register
// afresh; a connection without a registration is left alone. A refused apply changes nothing.
#include "tests/server/tcpfixture.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include "platform/database.h"

#include <QPushButton>
#include <QTest>

namespace {
const QString Warning =
    QStringLiteral("There are 2 connections to this server! \r\n"
                   "Configuring at this time could cause disconnection or unpredictable results "
                   "in these clients! \r\nDo you wish to continue?");
const QString Refusal = QStringLiteral("Each Studio Group must have at least one line assigned "
                                       "to it.");
} // namespace

class TcpApplyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void applyClosesRegisteredConnections_data();
    void applyClosesRegisteredConnections();

private:
    TcpFixture fixture_;
};

void TcpApplyTest::init()
{
    QVERIFY(fixture_.start());
    fixture_.window().setPasswordRequired(false);
}

void TcpApplyTest::cleanupTestCase()
{
    fixture_.stop();
}

void TcpApplyTest::applyClosesRegisteredConnections_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("good apply") << false;
    QTest::newRow("refused apply") << true;
}

void TcpApplyTest::applyClosesRegisteredConnections()
{
    QFETCH(bool, refused);
    auto a = fixture_.openConsole();
    auto b = fixture_.openConsole();
    auto unregistered = fixture_.openConsole();
    QVERIFY(a && b && unregistered);
    QVERIFY(TcpFixture::registerFor(*a, 1));
    QVERIFY(TcpFixture::registerFor(*b, 2));

    // "&Configure" warns first, then asks for the administrator's password.
    ScriptedPrompter &prompter = fixture_.harness().prompter();
    const qsizetype asked = prompter.questions().size();
    prompter.addAnswers({QStringLiteral("yes"), QStringLiteral("text:Robin")});
    fixture_.window().Command1->click();
    Configure *editor = Forms::configureIfLoaded();
    QVERIFY(editor);
    QCOMPARE(prompter.questions().at(asked).text, Warning);
    if (refused) {
        // Studio B left without a line: the apply refuses it.
        Database db = Database::open(fixture_.harness().path(QStringLiteral("StudioConfig.mdb")));
        QString fields;
        for (int j = 1; j <= 20; ++j)
            fields += QStringLiteral("%1LineEnabled%2 = 0").arg(j > 1 ? ", " : "").arg(j);
        db.exec(QStringLiteral("UPDATE StudioDefs SET ") + fields +
                QStringLiteral(" WHERE \"Studio Number\" = 2"));
        prompter.addAnswer(QStringLiteral("ok"));
    }
    QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
    if (refused)
        QCOMPARE(prompter.questions().last().text, Refusal);
    else
        QTRY_VERIFY_WITH_TIMEOUT(!Forms::configureIfLoaded(), 30000);

    if (refused) {
        // A refused apply puts nothing in force: both consoles stay registered and linked, and
        // their Pods' states keep reaching them.
        QVERIFY(a->sync() && b->sync());
        QVERIFY(a->isConnected() && b->isConnected());
        QVERIFY(!fixture_.trace().contains("WinsockInt_CloseSession Error"));
        a->clear();
        fixture_.podA().command("ring 4");
        auto push = a->take(PacketKind::LineStatusPush, 30000);
        QVERIFY(push);
        QCOMPARE(push->Buffer.mid(9, 3), QByteArray("R03"));
        return;
    }

    // Both registered consoles see their link drop, and the server says why.
    QVERIFY(a->waitForDisconnected(30000));
    QVERIFY(b->waitForDisconnected(30000));
    QCOMPARE(fixture_.trace().count("WinsockInt_CloseSession Error - The configuration was "
                                    "applied"),
             2);
    // The connection that never registered is still answered.
    QVERIFY(unregistered->isConnected());
    QVERIFY(unregistered->sync());

    // A console that comes back and registers gets the pushes again.
    auto back = fixture_.openConsole();
    QVERIFY(back);
    QVERIFY(TcpFixture::registerFor(*back, 1));
    back->clear();
    fixture_.podA().command("ring 4");
    auto push = back->take(PacketKind::LineStatusPush, 30000);
    QVERIFY(push);
    QCOMPARE(push->Buffer.mid(9, 3), QByteArray("R03"));
}

QTEST_MAIN(TcpApplyTest)
#include "tst_tcp_apply.moc"
