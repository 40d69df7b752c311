#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Procedures of subsystems that are not built yet, which the built ones already call, record
// each call here in the order made ("NextButton_Click", "OnKappa1_Click(3)"). When a subsystem
// arrives, its real procedure takes the stand-in's place.
class StandIns {
public:
    void record(const QString &call) { m_calls.append(call); }
    const QStringList &calls() const { return m_calls; }
    void clear()
    {
        m_calls.clear();
        m_counts.clear();
    }
    // Calls made many times a second are only counted.
    void count(const QString &call) { ++m_counts[call]; }
    int countOf(const QString &call) const { return m_counts.value(call); }

private:
    QStringList m_calls;
    QHash<QString, int> m_counts;
};
