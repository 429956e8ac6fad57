/*
 * Checks the set of flags that records how far the local database setup has come: its defaults,
 * its copies with some flags changed, and its JSON and text forms. The state is a plain value, so
 * progress is expressed by deriving a new state from an earlier one with copyWith().
 */
#include <QTest>

#include "model/entity/setup_local_db_state.h"

using namespace Qt::StringLiterals;

namespace hv {

class SetupLocalDbStateTest final : public QObject
{
    Q_OBJECT

private slots:
    void initialStateIsAllFalse();
    void copyWithKeepsOtherFlags();
    void textForm();
};

void SetupLocalDbStateTest::initialStateIsAllFalse()
{
    const SetupLocalDbState initial;
    // Names each flag, so a default that turned to true would show up here.
    QCOMPARE(initial, (SetupLocalDbState{.hasError = false,
                                         .didSetupAllData = false,
                                         .didSetupAddress = false,
                                         .didSetupRendezvousPoint = false,
                                         .didSetupFlightMemo = false,
                                         .didSetupCautions = false,
                                         .didSetupSettings = false}));
    // The two raw strings are joined into one before _ba applies, so the break after the comma
    // adds nothing to the expected bytes.
    QCOMPARE(encodeOrdered(toJsonFields(initial)),
             R"({"hasError":false,"didSetupAllData":false,"didSetupAddress":false,"didSetupRendezvousPoint":false,)"
             R"("didSetupFlightMemo":false,"didSetupCautions":false,"didSetupSettings":false})"_ba);
}

void SetupLocalDbStateTest::copyWithKeepsOtherFlags()
{
    // copyWith() takes pairs of a member pointer and its new value; with no pairs it returns an
    // equal copy.
    const SetupLocalDbState addressDone = SetupLocalDbState{}.copyWith(&SetupLocalDbState::didSetupAddress, true);
    QCOMPARE(addressDone.copyWith(), addressDone);
    QCOMPARE(qHash(addressDone.copyWith(), 0), qHash(addressDone, 0));

    // Setting the error flag must not clear progress already made: didSetupAddress stays true, and
    // addressDone itself is unchanged.
    const SetupLocalDbState failed = addressDone.copyWith(&SetupLocalDbState::hasError, true);
    QVERIFY(failed.hasError);
    QVERIFY(failed.didSetupAddress);
    QVERIFY(addressDone != failed);
    QCOMPARE(failed, (SetupLocalDbState{.hasError = true, .didSetupAddress = true}));

    // Several pairs may go in one call. Two flags were set before and two are added, so four are
    // true.
    const SetupLocalDbState twoSteps =
        failed.copyWith(&SetupLocalDbState::didSetupCautions, true, &SetupLocalDbState::didSetupSettings, true);
    QCOMPARE(twoSteps,
             (SetupLocalDbState{
                 .hasError = true, .didSetupAddress = true, .didSetupCautions = true, .didSetupSettings = true}));
}

void SetupLocalDbStateTest::textForm()
{
    QCOMPARE(toString(SetupLocalDbState{.didSetupSettings = true}),
             u"SetupLocalDbState(hasError: false, didSetupAllData: false, didSetupAddress: false, "
             u"didSetupRendezvousPoint: false, didSetupFlightMemo: false, didSetupCautions: false, "
             u"didSetupSettings: true)"_s);
}

} // namespace hv

QTEST_GUILESS_MAIN(hv::SetupLocalDbStateTest)
#include "tst_setup_local_db_state.moc"
