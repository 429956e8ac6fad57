/*
 * Checks that the data folder is built from a fixed name under the generic data location, and that
 * the temporary folder is the system's own.
 */
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include "common/constant/storage_names.h"
#include "platform/directories.h"

using namespace Qt::StringLiterals;

class TestDirectories final : public QObject
{
    Q_OBJECT

private slots:
    // Renaming the executable must not move the program's data.
    void applicationSupportIsNamedByTheConstant()
    {
        // Must come before any path is looked up: it points Qt's data location at a test folder,
        // for the expected path as well.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(u"renamed-org"_s);
        QCoreApplication::setApplicationName(u"renamed-program"_s);
        const hv::StandardDirectories directories;
        const QString support = directories.applicationSupport();
        QCOMPARE(support,
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u'/' + hv::kAppStorageName);
        QVERIFY(!support.contains(u"renamed"));
        QCOMPARE(directories.temporary(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    }
};

QTEST_GUILESS_MAIN(TestDirectories)
#include "tst_directories.moc"
