// The descriptor limit a server raises at start: the soft limit goes up to the hard one.
#include "platform/descriptorlimit.h"

#include <QTest>

#include <sys/resource.h>

class DescriptorLimitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void softLimitRisesToTheHardOne();
};

void DescriptorLimitTest::softLimitRisesToTheHardOne()
{
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 128)
        QSKIP("The hard limit leaves no room to lower the soft one");
    rlimit lowered = saved;
    lowered.rlim_cur = 64;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    QString error;
    QVERIFY2(RaiseDescriptorLimit(&error), qPrintable(error));
    rlimit now{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &now), 0);
    QCOMPARE(now.rlim_cur, saved.rlim_max);
    QCOMPARE(now.rlim_max, saved.rlim_max);
    // Already at the hard limit: nothing to do, and no failure.
    QVERIFY(RaiseDescriptorLimit());
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

QTEST_MAIN(DescriptorLimitTest)
#include "tst_descriptorlimit.moc"
