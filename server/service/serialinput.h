#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The requests of a console: line commands to the studio's Pod, the studio's line-status
// string, caller data, flash messages, the next call, and the studio look-ups. Keeps no
// state: every member works on the run-time model. Studio groups are 1-based positions in
// the model; a number that names no studio fails inside the member, which traces it and
// answers its failure value.
class SerialInput {
public:
    QByteArray InputSerialPort(qint16 StudGrp) const;
    void setInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue);
    // A screener phone's own function ("P13" to "P15", "O13" to "O15") that a TCP line command
    // was rebuilt into: written to the studio's Pod as it is, since its digits name no studio
    // line. Otherwise as setInputSerialPort.
    void PhoneFunctionPost(qint16 StudGrp, const QByteArray &function);

    QByteArray OutputSerialPort(qint16 StudGrp) const;
    void setOutputSerialPort(qint16 StudGrp, const QByteArray &VNewValue);

    // The two puts store what a console sent, or refuse it (traced): a studio group or line
    // that does not exist, a text longer than a push or with the byte 05 in it. They answer
    // why they refused it, nothing when it was stored; a console on the bus is told, one over
    // TCP is not (no request is answered with an error packet).
    QByteArray CallerDataServer(qint16 Linenumber, qint16 StudGrp) const;
    std::optional<QString> setCallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                               const QByteArray &VNewValue);

    QByteArray MessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                qint32 TheForeColor) const;
    std::optional<QString> setMessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                               qint32 TheForeColor, const QByteArray &VNewValue);

    void SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal);
    QByteArray GetStudioNames() const;
    QByteArray GetStudioStatus(qint16 StdGrp) const;
    QByteArray GetTimes(qint16 StdGrp) const;
    qint16 GetPodType(qint16 StudGrp) const;
    QByteArray GetLineNumbers(qint16 StudGrp) const;

    // The Pod message a console's text becomes for a studio (type-2 port remapping), or
    // nothing when it is not to be written. Exposed for the tests of the remapping.
    static std::optional<QByteArray> PodMessageFor(const struct StudioItem &studio,
                                                   const QByteArray &command);

private:
    // Writes a console's command to the studio's Pod port; `remap` says whether its digits
    // are a studio line to turn into the Pod port on a 30-line Pod.
    void writeToStudioPod(qint16 StudGrp, const QByteArray &command, bool remap);
};
