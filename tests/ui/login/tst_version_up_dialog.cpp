/*
 * Checks which download addresses the version-up dialog passes on to the URL opener. The data slot
 * pairs an address with the expected outcome, and Qt Test runs the test slot once per row. A run
 * builds its own window and recording opener, clicks the update button and compares the recorded
 * URLs, so nothing carries over between rows.
 */
#include <memory>

#include <QAbstractButton>
#include <QTest>

#include "model/entity/app_version.h"
#include "support/navigator_window.h"
#include "support/recording_url_opener.h"
#include "ui/common/navigator.h"
#include "ui/login/version_up_dialog.h"

using namespace Qt::StringLiterals;
using hv::test::NavigatorWindow;
using hv::test::RecordingUrlOpener;

class TestVersionUpDialog final : public QObject
{
    Q_OBJECT

private slots:
    // The address comes from the server: only a web page may reach the system's handler.
    void updateOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << u"https://example.invalid/app/setup.zip"_s << true;
        QTest::newRow("https, upper case") << u"HTTPS://EXAMPLE.invalid/setup.zip"_s << true;
        QTest::newRow("http on 127.0.0.1") << u"http://127.0.0.1:28080/download/app.zip"_s << true;
        QTest::newRow("http on localhost") << u"http://localhost/app.zip"_s << true;
        QTest::newRow("http on ::1") << u"http://[::1]:28080/app.zip"_s << true;
        QTest::newRow("http elsewhere") << u"http://example.invalid/app.zip"_s << false;
        // The host here is the whole of 127.0.0.1.example.invalid, so a check on how the host
        // begins would wrongly accept it.
        QTest::newRow("http, loopback-looking host") << u"http://127.0.0.1.example.invalid/app.zip"_s << false;
        // Text before the @ is user information; the host is example.invalid.
        QTest::newRow("http, loopback as user name") << u"http://localhost@example.invalid/app.zip"_s << false;
        QTest::newRow("http on another loopback address") << u"http://127.0.0.2/app.zip"_s << false;
        QTest::newRow("file") << u"file:///C:/Windows/System32/calc.exe"_s << false;
        QTest::newRow("file on a share") << u"file://server/share/setup.exe"_s << false;
        QTest::newRow("UNC") << u"\\\\server\\share\\setup.exe"_s << false;
        QTest::newRow("network path") << u"//server/share/setup.exe"_s << false;
        QTest::newRow("custom scheme") << u"hovanta-update://install?package=1"_s << false;
        QTest::newRow("settings scheme") << u"ms-settings:privacy"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        // The third slash leaves the host part empty: the right scheme alone is not enough.
        QTest::newRow("https without host") << u"https:///setup.zip"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void updateOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        NavigatorWindow window;
        QVERIFY(window.isActive());
        // Shared with the dialog, so the test can still read the record after the click.
        auto opener = std::make_shared<RecordingUrlOpener>();
        const hv::AppVersion version{.version = u"1.4.0"_s, .mustUpdate = true, .appDownloadUrl = address};
        auto *dialog = new hv::VersionUpDialog(version, opener);
        const hv::RouteHandle route =
            window.navigator().open(dialog, hv::RouteOptions::dialog().withDismissable(false));
        window.click(dialog->findChild<QAbstractButton *>(u"updateButton"_s));
        // Comparing whole lists also catches an address opened twice. QUrl lower-cases scheme and
        // host, so the upper-case row compares equal in either spelling.
        QCOMPARE(opener->opened, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
        QVERIFY(route.isOpen()); // as for every address: the dialog stays
    }
};

QTEST_MAIN(TestVersionUpDialog)
#include "tst_version_up_dialog.moc"
