#pragma once

#include <QObject>
#include <QTimer>

// Gives the memory freed after a flood or a crowd of peers back to the system. The C library
// keeps freed heap for later use, so Linehub's resident size stayed at its peak after the
// pressure passed; every 10 s, when more than 16 MiB lie free in the heap, it is trimmed
// (malloc_trim, every arena).
class HeapTrim : public QObject {
    Q_OBJECT
public:
    explicit HeapTrim(QObject *parent = nullptr);

private:
    void look();
    QTimer timer_;
};
