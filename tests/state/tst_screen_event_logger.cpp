/*
 * Checks the parameters that the event functions return for app open, login, data sync and
 * coordinate search. Each test calls a function directly and compares the complete result, so an
 * extra parameter fails as surely as a missing one. The app version is state shared by the
 * process: the first test must find it unset before setting it, so nothing may set it earlier.
 */
#include <QTest>

#include "common/util/app_info.h"
#include "common/util/build_settings.h"
#include "model/entity/auth.h"
#include "state/screen_event_logger.h"

using namespace Qt::StringLiterals;

using hv::ScreenEventParameters;

class TestScreenEventLogger final : public QObject
{
    Q_OBJECT

private slots:
    // Start-up sets the version once from the build; a later call changes nothing.
    void appOpenCarriesVersionAndBuild()
    {
        QCOMPARE(hv::appVersion(), QString());
        hv::setAppVersion(hv::BuildSettings::appVersion(), hv::BuildSettings::appBuildNumber());
        hv::setAppVersion(u"9.9.9"_s, u"1"_s);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(hv::sendEventAppOpen(), (ScreenEventParameters{{u"app_version"_s, u"1.3.0(62371)"_s}}));
    }

    void loginCarriesCompanyAndRoleOnly_data()
    {
        QTest::addColumn<hv::Auth>("auth");
        QTest::addColumn<ScreenEventParameters>("expected");
        // Token, lifetime and user ID are filled in so that the comparison shows they stay out of
        // the event.
        const hv::Auth full{.accessToken = u"secret-token"_s,
                            .expiresIn = 3600,
                            .tokenType = u"Bearer"_s,
                            .companyId = u"C01"_s,
                            .userId = u"u1"_s,
                            .role = u"heli_cs"_s};
        QTest::newRow("online login") << full
                                      << ScreenEventParameters{{u"company_id"_s, u"C01"_s}, {u"role"_s, u"heli_cs"_s}};
        // Both keys stay when the fields are absent, with empty text as their values.
        QTest::newRow("company and role absent")
            << hv::Auth{.accessToken = u"secret-token"_s}
            << ScreenEventParameters{{u"company_id"_s, QString()}, {u"role"_s, QString()}};
    }

    void loginCarriesCompanyAndRoleOnly()
    {
        QFETCH(hv::Auth, auth);
        QFETCH(ScreenEventParameters, expected);
        QCOMPARE(hv::sendEventLogin(auth), expected);
    }

    void syncDataNamesTheMenu()
    {
        const QString key = u"menu_mode"_s;
        // Without an argument the event names the extended menu; an explicit false gives the other
        // text.
        QCOMPARE(hv::sendEventSyncData(), (ScreenEventParameters{{key, u"extendedMenu"_s}}));
        QCOMPARE(hv::sendEventSyncData(false), (ScreenEventParameters{{key, u"notExtendedMenu"_s}}));
    }

    void searchCoordinateNamesTheInput()
    {
        const QString key = u"input_mode"_s;
        QCOMPARE(hv::sendEventSearchCoordinate(true), (ScreenEventParameters{{key, u"text"_s}}));
        QCOMPARE(hv::sendEventSearchCoordinate(false), (ScreenEventParameters{{key, u"dropdown"_s}}));
    }
};

QTEST_GUILESS_MAIN(TestScreenEventLogger)
#include "tst_screen_event_logger.moc"
