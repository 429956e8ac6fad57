/*
 * Compares the parameters each screen-event call returns with the full expected set, so an extra
 * key fails a test just as a missing one does. The calls are free functions whose results can be
 * checked directly, without a window. Only the version test leans on state shared across the
 * process, and it does so in a fixed order: read the empty version, set it, try to set it again,
 * then send the event.
 */
#include <QTest>

#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "common/util/screen_event_logger.h"
#include "model/entity/auth.h"

using hv::ScreenEventParameters;

class TestScreenEventLogger final : public QObject
{
    Q_OBJECT

private slots:
    // Start-up sets the version once from the build; a later call changes nothing.
    void appOpenCarriesVersionAndBuild()
    {
        // The version is still empty here because nothing in this process has set it yet. Qt Test
        // runs slots in declaration order, so a slot placed above this one must not set the
        // version.
        QCOMPARE(hv::appVersion(), QString());
        hv::setAppVersion(hv::BuildSettings::appVersion(), hv::BuildSettings::appBuildNumber());
        hv::setAppVersion(QStringLiteral("9.9.9"), QStringLiteral("1"));
        // The version and build number are joined as version(build), here 1.3.0 and 62371. The
        // literal has to follow the build settings whenever they change.
        QCOMPARE(hv::sendEventAppOpen(),
                 (ScreenEventParameters{{QStringLiteral("app_version"), QStringLiteral("1.3.0(62371)")}}));
    }

    void loginCarriesCompanyAndRoleOnly_data()
    {
        QTest::addColumn<hv::Auth>("auth");
        QTest::addColumn<ScreenEventParameters>("expected");
        // The token, expiry and user id are filled in so that the comparison fails if one of them
        // ever reaches the event.
        const hv::Auth full{.accessToken = QStringLiteral("secret-token"),
                            .expiresIn = 3600,
                            .tokenType = QStringLiteral("Bearer"),
                            .companyId = QStringLiteral("C01"),
                            .userId = QStringLiteral("u1"),
                            .role = QStringLiteral("heli_cs")};
        QTest::newRow("online login") << full
                                      << ScreenEventParameters{{QStringLiteral("company_id"), QStringLiteral("C01")},
                                                               {QStringLiteral("role"), QStringLiteral("heli_cs")}};
        // Both keys stay in the event when the values are absent; they then carry an empty string.
        QTest::newRow("company and role absent")
            << hv::Auth{.accessToken = QStringLiteral("secret-token")}
            << ScreenEventParameters{{QStringLiteral("company_id"), QString()}, {QStringLiteral("role"), QString()}};
    }

    void loginCarriesCompanyAndRoleOnly()
    {
        QFETCH(hv::Auth, auth);
        QFETCH(ScreenEventParameters, expected);
        QCOMPARE(hv::sendEventLogin(auth), expected);
    }

    void syncDataNamesTheMenu()
    {
        const QString key = QStringLiteral("menu_mode");
        // Calling without an argument has to give the extended menu, so this also pins the
        // default.
        QCOMPARE(hv::sendEventSyncData(), (ScreenEventParameters{{key, QStringLiteral("extendedMenu")}}));
        QCOMPARE(hv::sendEventSyncData(false), (ScreenEventParameters{{key, QStringLiteral("notExtendedMenu")}}));
    }

    void searchCoordinateNamesTheInput()
    {
        const QString key = QStringLiteral("input_mode");
        QCOMPARE(hv::sendEventSearchCoordinate(true), (ScreenEventParameters{{key, QStringLiteral("text")}}));
        QCOMPARE(hv::sendEventSearchCoordinate(false), (ScreenEventParameters{{key, QStringLiteral("dropdown")}}));
    }
};

QTEST_GUILESS_MAIN(TestScreenEventLogger)
#include "tst_screen_event_logger.moc"
