#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <functional>

// The commands a console child takes on standard input, one a line: each whole line (blanks
// around it trimmed) is run in turn. A command may wait inside, letting other events run: more
// input is read once it is done. The end of the input (the program that started the child is
// gone) ends the child.
class StdinLines : public QObject {
public:
    explicit StdinLines(std::function<void(const QByteArray &line)> run);

private:
    void readInput();

    std::function<void(const QByteArray &)> m_run;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};
