#pragma once

#include <QString>
#include <QStringList>

// Procedures of subsystems that are not built yet, which the built ones already call, record
// each call here in the order made ("NextButton_Click", "OnKappa1_Click(3)"). When a subsystem
// arrives, its real procedure takes the stand-in's place.
class StandIns {
public:
    void record(const QString &call) { m_calls.append(call); }
    const QStringList &calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    QStringList m_calls;
};
