// Consoles over TCP: logins, registrations and what closing a connection leaves behind, the
// profile store, the guards against bad input, and the change of the listening port. Real
// sockets on loopback against a server with two Pods on simulators.
#include "tests/server/tcpfixture.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/listenport.h"
#include "server/service/userlookups.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// Studio A's status: its ten Pod ports, then both hybrids and both phone sets.
QByteArray studioAStatus()
{
    QByteArray status;
    for (int j = 1; j <= 10; ++j)
        status += QByteArray::number(j) + '\x03';
    return status + "True\x03True\x03True\x03True\x03";
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray portBytes(quint16 port)
{
    return QByteArray(1, char(port & 0xff)) + char(port >> 8) + QByteArray(2, '\0');
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

} // namespace

class TcpSessionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void openLoginRegistersWithFirstPushes();
    void checkedLoginIsRefusedAndAccepted();
    void blockedGroupIsDroppedAndRefusedReloginUnregisters();
    void profileIsStoredInTwoPartsAndReturned();
    void profileOnlyUnderTheCheckedName();
    void profileLandsOnTheSessionsOwnAccount();
    void closingDropsEveryRegistration();
    void badPacketsDoNotStopTheRest();
    void endlessPacketClosesTheConnection();
    void listeningPortChanges();

private:
    TcpFixture fixture_;
};

void TcpSessionsTest::init()
{
    QVERIFY(fixture_.start());
}

void TcpSessionsTest::cleanupTestCase()
{
    fixture_.stop();
}

void TcpSessionsTest::openLoginRegistersWithFirstPushes()
{
    fixture_.window().setPasswordRequired(false);
    TcpConsole console;
    QVERIFY(console.connectTo(fixture_.port()));

    // Nothing before a login: the registration is dropped and not replayed later.
    console.send(request(PacketKind::StudioRegister, 1));
    console.send(request(PacketKind::PasswordARequest, 1));
    auto login = console.next();
    QVERIFY(login);
    QCOMPARE(login->kind(), PacketKind::PasswordAReply);
    QCOMPARE(login->AltInfo, quint8('F'));
    QCOMPARE(login->GroupNo, quint8(0));
    QCOMPARE(login->Buffer, QByteArray("XX"));
    QVERIFY(Model().studio(1)->Client_Collection.isEmpty());

    console.send(request(PacketKind::StudioRegister, 1, PacketNone, 5));
    auto status = console.next();
    QVERIFY(status);
    QCOMPARE(status->kind(), PacketKind::StudioStatusReply);
    QCOMPARE(status->GroupNo, quint8(1));
    QCOMPARE(status->Buffer, studioAStatus());

    // The first pushes: every studio line's caller data, the message, the next call.
    for (int line = 0; line < 10; ++line) {
        auto data = console.next();
        QVERIFY2(data, qPrintable(QStringLiteral("line %1").arg(line)));
        QCOMPARE(data->kind(), PacketKind::CallerDataPush);
        QCOMPARE(data->LineNo, quint8(line));
        QCOMPARE(data->GroupNo, quint8(1));
        QCOMPARE(data->Buffer, QByteArray());
    }
    auto message = console.next();
    QVERIFY(message);
    QCOMPARE(message->kind(), PacketKind::FlashMessagePush);
    QCOMPARE(message->Buffer, QByteArray("12632256\x02"
                                         "0\x02"));
    auto next = console.next();
    QVERIFY(next);
    QCOMPARE(next->kind(), PacketKind::NextCallPush);
    QCOMPARE(next->LineNo, PacketNone);
    QCOMPARE(next->GroupNo, quint8(1));
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);

    // Replies other than the status carry the connection group, not the one asked about.
    console.send(request(PacketKind::LineStatusRequest, 2));
    auto table = console.take(PacketKind::LineStatusTable);
    QVERIFY(table);
    QCOMPARE(table->GroupNo, quint8(1));
    QCOMPARE(table->Buffer, Model().studio(2)->Current_Status);
    QCOMPARE(table->Buffer.size(), 90);
}

void TcpSessionsTest::checkedLoginIsRefusedAndAccepted()
{
    const qint32 bob = TcpFixture::addUser("Bob", "secret");
    QVERIFY(bob != NoUserID);
    Linehub &w = fixture_.window();
    w.setPasswordRequired(true);
    TcpConsole console;
    QVERIFY(console.connectTo(fixture_.port()));

    struct Attempt {
        PacketKind kind;
        quint8 group;
        QByteArray buffer;
        quint8 altInfo;
        QByteArray answer;
    };
    const QList<Attempt> attempts{
        // The automatic login and a wrong password are refused while a password is required.
        {PacketKind::PasswordARequest, 1, {}, 'T', {}},
        {PacketKind::PasswordARequest, 1, credentials("Bob", "wrong"), 'T', {}},
        {PacketKind::PasswordBRequest, 1, credentials("Bob", "Secret"), 'F', {}},
        {PacketKind::PasswordBRequest, 1, credentials("bob", "secret"), 'T', DefaultRights},
        {PacketKind::PasswordARequest, 2, credentials("BOB", "secret"), 'F', DefaultRights},
        // A group no studio has: accepted with its marker.
        {PacketKind::PasswordBRequest, 9, credentials("Bob", "secret"), 'T', UnknownStudioRights},
    };
    for (const Attempt &a : attempts) {
        // Dropped while no login stands; otherwise its answer would come first.
        console.send(request(PacketKind::StudioStatusRequest, 1));
        console.send(request(a.kind, a.group, PacketNone, PacketNone, a.buffer));
        auto answer = console.next();
        QVERIFY(answer);
        QCOMPARE(answer->kind(), a.kind == PacketKind::PasswordARequest
                                     ? PacketKind::PasswordAReply
                                     : PacketKind::PasswordBReply);
        QCOMPARE(answer->AltInfo, a.altInfo);
        QCOMPARE(answer->Buffer, a.answer);
        // A refused login leaves the connection logged out; an accepted one logs it in.
        const bool accepted = !a.answer.isEmpty();
        console.send(request(PacketKind::StudioStatusRequest, 1));
        console.send(request(PacketKind::PasswordARequest, 1, PacketNone, PacketNone,
                             credentials("nobody", "x")));
        auto after = console.next();
        QVERIFY(after);
        QCOMPARE(after->kind(),
                 accepted ? PacketKind::StudioStatusReply : PacketKind::PasswordAReply);
        if (accepted)
            QVERIFY(console.take(PacketKind::PasswordAReply)); // and logged out again
        console.clear();
    }

    // With the check off the automatic login and a wrong password get in unchecked; the
    // other login kind still checks.
    w.setPasswordRequired(false);
    console.send(request(PacketKind::PasswordARequest, 1, PacketNone, PacketNone,
                         credentials("Bob", "wrong")));
    auto open = console.take(PacketKind::PasswordAReply);
    QVERIFY(open);
    QCOMPARE(open->AltInfo, quint8('F'));
    QCOMPARE(open->Buffer, OpenAccessMarker);
    console.send(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                         credentials("Bob", "wrong")));
    auto refused = console.take(PacketKind::PasswordBReply);
    QVERIFY(refused);
    QCOMPARE(refused->AltInfo, quint8('F'));
    QCOMPARE(refused->Buffer, QByteArray());
}

void TcpSessionsTest::blockedGroupIsDroppedAndRefusedReloginUnregisters()
{
    const qint32 bob = TcpFixture::addUser("Bob", "secret");
    fixture_.setRights(bob, 2, BlockedRights);
    fixture_.window().setPasswordRequired(true);
    auto console = fixture_.loginConsole("Bob", "secret", 2);
    QVERIFY(console);
    QCOMPARE(console->all(PacketKind::PasswordBReply).value(0).Buffer, BlockedRights);
    fixture_.podB().clearReceived();

    // Every request for the blocked group goes unanswered and undone.
    console->send(request(PacketKind::StudioRegister, 2));
    console->send(request(PacketKind::StudioStatusRequest, 2));
    console->send(request(PacketKind::LineStatusRequest, 2));
    console->send(request(PacketKind::TimesRequest, 2));
    console->send(request(PacketKind::PodTypeRequest, 2));
    console->send(request(PacketKind::LineNumbersRequest, 2));
    console->send(request(PacketKind::PodCommandPost, 2, 0, 0, "N"));
    console->send(request(PacketKind::CallerDataPost, 2, 0, PacketNone, "\x02Eve\x02"));
    console->send(request(PacketKind::FlashMessagePost, 2, PacketNone, PacketNone,
                          "1\x02"
                          "2\x02hi"));
    console->send(request(PacketKind::NextCallPost, 2, 4));
    QVERIFY(console->sync());
    QCOMPARE(console->received().size(), 2); // the login and the time
    QVERIFY(Model().studio(2)->Client_Collection.isEmpty());
    QVERIFY(Model().studio(2)->Message.isEmpty());
    QCOMPARE(Model().studio(2)->NextCall, qint16(0));
    QVERIFY(Model().line(11)->Line_Data.isEmpty());

    // The group that is not blocked works; a refused login then ends the pushes too.
    QVERIFY(TcpFixture::registerFor(*console, 1));
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 1);
    console->send(request(PacketKind::PasswordBRequest, 1, PacketNone, PacketNone,
                          credentials("Bob", "guess")));
    auto refused = console->take(PacketKind::PasswordBReply);
    QVERIFY(refused);
    QCOMPARE(refused->AltInfo, quint8('F'));
    QVERIFY(Model().studio(1)->Client_Collection.isEmpty());

    fixture_.window().setPasswordRequired(false);
    auto other = fixture_.openConsole();
    QVERIFY(other);
    QVERIFY(TcpFixture::registerFor(*other, 1));
    console->clear();
    other->send(request(PacketKind::CallerDataPost, 1, 2, PacketNone,
                        " 77\x02"
                        "Ann\x02"));
    QVERIFY(other->take(PacketKind::CallerDataPush));
    QVERIFY(other->sync());
    QCOMPARE(console->count(PacketKind::CallerDataPush), 0);
    QVERIFY(TcpFixture::commands(fixture_.podB()).isEmpty());
}

void TcpSessionsTest::profileIsStoredInTwoPartsAndReturned()
{
    TcpFixture::addUser("Bob", "secret");
    fixture_.window().setPasswordRequired(true);
    auto console = fixture_.loginConsole("Bob", "secret");
    QVERIFY(console);
    QCOMPARE(console->all(PacketKind::PasswordBReply).value(0).Buffer, DefaultRights);

    QByteArray profile = "Bob\x03";
    for (int i = 0; i < 300; ++i)
        profile += char('a' + i % 26);
    console->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                          "Bob\x03" + profile));
    QVERIFY(console->sync());
    const auto stored = fixture_.storedProfile("Bob");
    QCOMPARE(stored.first, QString::fromLatin1(profile.left(254)));
    QCOMPARE(stored.second, QString::fromLatin1(profile.mid(254)));

    // The next checked login gets it back behind the rights.
    auto again = fixture_.loginConsole("BOB", "secret");
    QVERIFY(again);
    QCOMPARE(again->all(PacketKind::PasswordBReply).value(0).Buffer, DefaultRights + profile);

    // A profile that fits the first part empties the second; a short request is ignored.
    const QByteArray exact = profile.left(254);
    again->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                        "bob\x03" + exact));
    again->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                        "Bob\x03short profile"));
    QVERIFY(again->sync());
    QCOMPARE(fixture_.storedProfile("Bob"), qMakePair(QString::fromLatin1(exact), QString()));
}

void TcpSessionsTest::profileOnlyUnderTheCheckedName()
{
    TcpFixture::addUser("Bob", "secret");
    TcpFixture::addUser("Carol", "other");
    Linehub &w = fixture_.window();
    w.setPasswordRequired(true);
    auto bob = fixture_.loginConsole("Bob", "secret");
    QVERIFY(bob);
    const QByteArray profile = "Carol\x03" + QByteArray(40, 'c');
    bob->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                      "Carol\x03" + profile));
    QVERIFY(bob->sync());
    QCOMPARE(fixture_.storedProfile("Carol").first, QString());

    // While the check is off, an open session stores under the name it gives.
    w.setPasswordRequired(false);
    auto open = fixture_.openConsole();
    QVERIFY(open);
    open->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                       "Carol\x03" + profile));
    QVERIFY(open->sync());
    QCOMPARE(fixture_.storedProfile("Carol").first, QString::fromLatin1(profile));
}

void TcpSessionsTest::profileLandsOnTheSessionsOwnAccount()
{
    // One login name in two spellings, as an older user editor let them be made.
    const QByteArray sharpS = "Stra\xdf"
                              "e";
    TcpFixture::addUser(sharpS, "Nest");
    TcpFixture::addUser("STRASSE", "Seed");
    fixture_.window().setPasswordRequired(true);
    auto console = fixture_.loginConsole("strasse", "Seed");
    QVERIFY(console);

    const QByteArray profile = "STRASSE\x03" + QByteArray(40, 'p');
    console->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                          "STRASSE\x03" + profile));
    QVERIFY(console->sync());
    QCOMPARE(fixture_.storedProfile("STRASSE").first, QString::fromLatin1(profile));
    QCOMPARE(fixture_.storedProfile(sharpS).first, QString());

    // The name spelled the other way is the same name, and the same account.
    const QByteArray again = sharpS + "\x03" + QByteArray(40, 'q');
    console->send(request(PacketKind::UserProfileSave, PacketNone, PacketNone, PacketNone,
                          sharpS + "\x03" + again));
    QVERIFY(console->sync());
    QCOMPARE(fixture_.storedProfile("STRASSE").first, QString::fromLatin1(again));
    QCOMPARE(fixture_.storedProfile(sharpS).first, QString());

    // Each password opens its own account and gets its own profile back. (A sharp s has no
    // scrambled form on the wire, so the console types the name in capitals.)
    auto other = fixture_.loginConsole("STRASSE", "Nest");
    QVERIFY(other);
    QCOMPARE(other->all(PacketKind::PasswordBReply).value(0).Buffer, DefaultRights);
    auto same = fixture_.loginConsole("Strasse", "Seed");
    QVERIFY(same);
    QCOMPARE(same->all(PacketKind::PasswordBReply).value(0).Buffer, DefaultRights + again);
}

void TcpSessionsTest::closingDropsEveryRegistration()
{
    Linehub &w = fixture_.window();
    w.setPasswordRequired(false);
    auto console = fixture_.openConsole();
    QVERIFY(console);
    // Two registrations for one group and one for another, the last without waiting for its
    // first pushes.
    QVERIFY(TcpFixture::registerFor(*console, 1));
    QVERIFY(TcpFixture::registerFor(*console, 1));
    console->send(request(PacketKind::StudioRegister, 2));
    QVERIFY(console->take(PacketKind::StudioStatusReply));
    QCOMPARE(Model().studio(1)->Client_Collection.size(), 2);
    QCOMPARE(Model().studio(2)->Client_Collection.size(), 1);

    console->close();
    QTRY_VERIFY_WITH_TIMEOUT(Model().studio(1)->Client_Collection.isEmpty() &&
                                 Model().studio(2)->Client_Collection.isEmpty(),
                             10000);
    QVERIFY(Model().NewClientQueue.isEmpty());

    // Nothing holds up the shut-down any more.
    const int asked = int(fixture_.harness().prompter().questions().size());
    w.close();
    QVERIFY(fixture_.harness().ended());
    QCOMPARE(fixture_.harness().prompter().questions().size(), asked);
}

void TcpSessionsTest::badPacketsDoNotStopTheRest()
{
    fixture_.window().setPasswordRequired(false);
    auto console = fixture_.openConsole();
    QVERIFY(console);
    console->sendRaw(
        // caller data for a studio line that does not exist
        BuildPacket(request(PacketKind::CallerDataPost, 1, 200, PacketNone, "x")) +
        // a colour that fits no colour value
        BuildPacket(request(PacketKind::FlashMessagePost, 1, PacketNone, PacketNone,
                            "99999999999\x02"
                            "0\x02hi")) +
        // a line command without its letter, and one for no phone or hybrid
        BuildPacket(request(PacketKind::PodCommandPost, 1, 2, 0)) +
        BuildPacket(request(PacketKind::PodCommandPost, 1, 2, 65, "P")) +
        // a kind nobody sends, noise, a group no studio has
        BuildPacket(request(PacketKind(77), 1)) + QByteArray("\x05\x05noise") +
        BuildPacket(request(PacketKind::StudioStatusRequest, 9)) +
        BuildPacket(request(PacketKind::TimeSyncRequest)));
    auto answer = console->next();
    QVERIFY(answer);
    QCOMPARE(answer->kind(), PacketKind::TimeSyncReply);
    QVERIFY(Model().studio(1)->Message.isEmpty());
    QVERIFY(fixture_.trace().contains("SerialInput_CallerDataServer Error - "));
    QCOMPARE(fixture_.trace().count("WinsockInt_Winsock1_DataArrival Error - "), 3);
    // The connection goes on as before.
    QVERIFY(console->sync());
}

void TcpSessionsTest::endlessPacketClosesTheConnection()
{
    fixture_.window().setPasswordRequired(false);
    auto flooding = fixture_.openConsole();
    auto bystander = fixture_.openConsole();
    QVERIFY(flooding && bystander);
    QVERIFY(TcpFixture::registerFor(*flooding, 1));

    flooding->sendRaw("\x04\x04" + QByteArray(70000, 'a'));
    QVERIFY(flooding->waitForDisconnected());
    QVERIFY(fixture_.trace().contains("WinsockInt_Winsock1_DataArrival Error - "));
    QVERIFY(fixture_.trace().contains("without an end mark"));
    QTRY_VERIFY_WITH_TIMEOUT(Model().studio(1)->Client_Collection.isEmpty(), 10000);
    QVERIFY(bystander->sync());
}

void TcpSessionsTest::listeningPortChanges()
{
    Linehub &w = fixture_.window();
    w.setPasswordRequired(false);
    ScriptedPrompter &prompter = fixture_.harness().prompter();
    const quint16 first = w.listenPort();
    auto early = fixture_.openConsole();
    QVERIFY(early);
    qRegisterMetaType<QTcpServer *>();
    QSignalSpy replaced(&w, &Linehub::listenerChanged);

    // No answer, or the port in force, changes nothing.
    prompter.addAnswers(
        {QStringLiteral("text:"), QStringLiteral("cancel"), QStringLiteral("text:%1").arg(first)});
    for (int i = 0; i < 3; ++i)
        ChangeListeningPort(w);
    QCOMPARE(prompter.questions().last().text, QStringLiteral("Input a new Socket Number."));
    QCOMPARE(prompter.questions().last().defaultText, QString::number(first));
    QCOMPARE(replaced.count(), 0);

    const quint16 second = freePort();
    prompter.addAnswer(QStringLiteral("text:%1 please").arg(second));
    ChangeListeningPort(w);
    QCOMPARE(w.listenPort(), second);
    QCOMPARE(replaced.count(), 1);
    auto late = fixture_.openConsole();
    QVERIFY(late);
    QVERIFY(early->sync()); // accepted before the change, still served

    // A port in use: the operator is told and the port in force stays, also in the file.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, 0));
    const int asked = int(prompter.questions().size());
    prompter.addAnswers(
        {QStringLiteral("text:%1").arg(squatter.serverPort()), QStringLiteral("ok")});
    ChangeListeningPort(w);
    QCOMPARE(prompter.questions().size(), asked + 2);
    const PromptQuestion told = prompter.questions().last();
    QCOMPARE(told.kind, PromptKind::Message);
    QVERIFY2(told.text.startsWith(
                 QStringLiteral("Socket %1 could not be used").arg(squatter.serverPort())),
             qPrintable(told.text));
    QVERIFY(
        told.text.endsWith(QStringLiteral("Linehub is still listening on socket %1.").arg(second)));
    QCOMPARE(w.listenPort(), second);
    QVERIFY(fixture_.trace().contains("Linehub_TSockNum_Click Error - "));
    auto after = fixture_.openConsole();
    QVERIFY(after);

    w.mnuForceShutdown_Click();
    QVERIFY(fixture_.harness().ended());
    QCOMPARE(readFile(fixture_.harness().path(QStringLiteral("Linehub.inf"))).left(4),
             portBytes(second));
}

QTEST_MAIN(TcpSessionsTest)
#include "tst_tcp_sessions.moc"
