#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>

class QSocketNotifier;

// The callback object of the test console and the commands it takes.
class TestConsole : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Cuebird.CBClientClass")
public:
    TestConsole(const QDBusConnection &bus, const QString &path);

    bool exportObject();
    void startReadingCommands();
    void command(const QByteArray &line);

public Q_SLOTS:
    Q_SCRIPTABLE void ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber,
                                       qint16 AGroup, QByteArray &outReturnData,
                                       qint16 &outALineNumber, qint16 &outAGroup);
    Q_SCRIPTABLE void ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup,
                                    QByteArray &outReturnCode, qint16 &outAGroup);
    Q_SCRIPTABLE void ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                        qint32 TheBackColor, qint32 TheForeColor,
                                        QByteArray &outMessageString, qint16 &outMessageGroupValue,
                                        qint32 &outTheBackColor, qint32 &outTheForeColor);
    Q_SCRIPTABLE void ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal,
                                     qint16 &outTheNextCall, qint16 &outTheMessageGroupVal);

private Q_SLOTS:
    void registrationDropped();

private:
    // Prints the call; true when it is to be answered normally.
    bool received(const QByteArray &call, const QVariantList &outs);
    void request(const QString &interface, const QString &path, const QString &member,
                 const QVariantList &arguments, const QByteArray &label);
    void readCommands();

    QDBusConnection bus_;
    QString path_;
    bool refusing_ = false;
    bool holding_ = false;
    int delayMs_ = 0;
    // Answers one callback in this many and never the others (1: every one).
    int answerEvery_ = 1;
    int sinceAnswer_ = 0;
    QList<QDBusMessage> held_;
    QSocketNotifier *input_ = nullptr;
    QByteArray pending_;
};

// Writes one output line at once.
void printLine(const QByteArray &line);
// Bytes outside "!".."~" and the backslash as \xHH; "" for nothing.
QByteArray escapeText(const QByteArray &text);
// The reverse of the \xHH escapes.
QByteArray unescapeText(const QByteArray &text);
