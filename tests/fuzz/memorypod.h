#pragma once

#include <QByteArray>
#include <QIODevice>

// A Pod port device in memory: whatever the host writes vanishes, except that the start-up
// command is answered at once with a 20-character reply; what is to be read is put in with
// feed(). Lets the report reader run without a serial line.
class MemoryPodDevice : public QIODevice {
    Q_OBJECT
public:
    explicit MemoryPodDevice(QObject *parent = nullptr);

    void feed(const QByteArray &bytes);
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QByteArray incoming_;
};

// Makes every Pod port open a MemoryPodDevice from now on.
void UseMemoryPods();
