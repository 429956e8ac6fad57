// The attribute form as the user sees it: free bases only, the three boxes and the done button of both
// forms, the bodies, a failed save that can be sent again, and the retry dialogs of failed lists.
#include <memory>

#include <QComboBox>
#include <QTest>

#include "state/detach.h"
#include "support/admin_screen_rig.h"
#include "ui/account_attribute/account_attribute_form_dialog.h"
#include "ui/account_attribute/account_attribute_notifier.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/gradient_button.h"

using namespace Qt::StringLiterals;
using hv::AccountAttribute;
using hv::AccountAttributeFormDialog;
using hv::AttributeBox;
using hv::DialogActionType;
using hv::Location;
using hv::LocationGroup;
using hv::test::AdminScreenRig;
using hv::test::baseNamed;
using hv::test::DialogOutcome;
using hv::test::recordOutcome;

namespace {

// The two flags are independent and decide which box offers the group: display for the rpGroup
// box, management for the csGroup box, both for either.
std::shared_ptr<LocationGroup> group(qint64 id, const QString &name, bool display, bool management)
{
    return std::make_shared<LocationGroup>(LocationGroup{.locationGroupId = id,
                                                         .locationGroupName = name,
                                                         .isRendezvousPointDisplayGroup = display,
                                                         .isCsManagementGroup = management});
}

// Attribute 1 on base 1, attribute 2 on base 3 under another name, attribute 3 without a base.
QList<AccountAttribute> attributes()
{
    // Together with the bases A to D from init, bases 1 and 3 are taken and B and D are free. The
    // second attribute is named unlike its base C, so a save shows which of the two names is sent.
    // The third has neither a base nor a CS group.
    return {AccountAttribute{.accountAttributeId = 1, .accountAttributeName = u"A"_s, .location = baseNamed(1, u"A"_s)},
            AccountAttribute{.accountAttributeId = 2,
                             .accountAttributeName = u"旧名称"_s,
                             .location = baseNamed(3, u"C"_s),
                             .rendezvousPointDisplayGroup = group(2, u"RPのみ"_s, true, false),
                             .csManagementGroup = group(1, u"両方"_s, true, true)},
            AccountAttribute{.accountAttributeId = 3,
                             .accountAttributeName = u"基地なし"_s,
                             .rendezvousPointDisplayGroup = group(2, u"RPのみ"_s, true, false)}};
}

} // namespace

// Each test opens the form over the rig's fake server, works it through pick and done as a user
// would, and then checks the recorded request bodies and the action the form closed with.
class TestAccountAttributeFormDialog final : public QObject
{
    Q_OBJECT

private:
    std::optional<AdminScreenRig> _rig;
    hv::ProviderSubscription _page; // the page's hold on the attribute list
    // The outer optional stays empty until the form has closed; the inner one is the action it
    // closed with. It is shared because the detached coroutine in open writes to it later.
    DialogOutcome _outcome;

    AccountAttributeFormDialog *open(std::optional<AccountAttribute> attribute = std::nullopt)
    {
        _outcome = std::make_shared<std::optional<std::optional<DialogActionType>>>();
        // The task of the form ends only when the form closes, so it is detached; waiting for it
        // here would block the test before it could click anything.
        hv::detach(recordOutcome(
            AccountAttributeFormDialog::open(_rig->navigator(), _rig->container(), std::move(attribute)), _outcome));
        auto *dialog = _rig->topAs<AccountAttributeFormDialog>();
        // Clicks need a window that is on screen. This only warns, because QVERIFY returns without
        // a value and cannot be used in a function that returns a pointer.
        if (dialog && !QTest::qWaitForWindowExposed(dialog)) {
            qWarning("the form was not shown");
        }
        return dialog;
    }
    static QComboBox *box(AccountAttributeFormDialog *dialog, AttributeBox which)
    {
        return dialog->dropdown(which)->box();
    }
    static QStringList items(AccountAttributeFormDialog *dialog, AttributeBox which)
    {
        QStringList names;
        for (int i = 0; i < box(dialog, which)->count(); ++i) {
            names << box(dialog, which)->itemText(i);
        }
        return names;
    }
    // An index below 0 means that nothing is chosen and is given back as an empty string, so tests
    // can compare it like any other text.
    static QString shown(AccountAttributeFormDialog *dialog, AttributeBox which)
    {
        return box(dialog, which)->currentIndex() < 0 ? QString() : box(dialog, which)->currentText();
    }
    // Emits activated, the signal of a choice by the user, which also comes when the item already
    // shown is chosen again. Setting the index would stay silent in that case, and
    // editShowsTheStoredValues depends on it. An unknown name fails the test but leaves only this
    // helper, so the caller's next lines still run.
    static void pick(AccountAttributeFormDialog *dialog, AttributeBox which, const QString &name)
    {
        const int index = items(dialog, which).indexOf(name);
        QVERIFY2(index >= 0, qPrintable(name));
        emit box(dialog, which)->activated(index);
    }
    static hv::GradientButton *done(AccountAttributeFormDialog *dialog)
    {
        return dialog->findChild<hv::GradientButton *>(u"applyButton"_s);
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }
    void init()
    {
        _rig.emplace();
        // The server is filled before the listen below, because listening starts the fetch of the
        // attributes.
        _rig->server.locations = {baseNamed(1, u"A"_s), baseNamed(2, u"B"_s), baseNamed(3, u"C"_s),
                                  baseNamed(4, u"D"_s)};
        _rig->server.groups = {group(1, u"両方"_s, true, true), group(2, u"RPのみ"_s, true, false),
                               group(3, u"CSのみ"_s, false, true)};
        _rig->server.attributes = attributes();
        _page = _rig->container().listen(hv::accountAttributeProvider, [](const auto &, const auto &) {});
        // The list must be there before a form opens: the form takes the used bases from it, and a
        // later check counts a single fetch.
        QTRY_VERIFY(_rig->container().read(hv::accountAttributeProvider).hasValue());
    }
    void cleanup()
    {
        // The subscription belongs to the rig's container, so it is closed before the rig is
        // destroyed.
        _page.close();
        _rig.reset();
        _outcome.reset();
    }

    void registerOffersFreeBasesAndNeedsAllThree()
    {
        AccountAttributeFormDialog *dialog = open();
        QCOMPARE(dialog->findChild<QWidget *>(u"formColumn"_s)->width(), 480);
        // A and C are used by attributes 1 and 2. The lists arrive asynchronously, hence the
        // retrying comparison.
        QTRY_COMPARE(items(dialog, AttributeBox::location), (QStringList{u"B"_s, u"D"_s}));
        QTRY_COMPARE(items(dialog, AttributeBox::rpGroup), (QStringList{u"両方"_s, u"RPのみ"_s}));
        // No retry is needed here, as both group boxes are filled from the one list that the line
        // above has waited for.
        QCOMPARE(items(dialog, AttributeBox::csGroup), (QStringList{u"両方"_s, u"CSのみ"_s}));
        QCOMPARE(box(dialog, AttributeBox::location)->placeholderText(), u"拠点を選択してください"_s);
        QCOMPARE(box(dialog, AttributeBox::rpGroup)->placeholderText(), u"拠点グループを選択してください"_s);
        QVERIFY(!done(dialog)->isEnabled());
        pick(dialog, AttributeBox::location, u"D"_s);
        pick(dialog, AttributeBox::rpGroup, u"RPのみ"_s);
        // Two of three boxes are not enough for a new attribute.
        QVERIFY(!done(dialog)->isEnabled());
        pick(dialog, AttributeBox::csGroup, u"CSのみ"_s);
        QVERIFY(done(dialog)->isEnabled());
        QCOMPARE(shown(dialog, AttributeBox::location), u"D"_s);
        QTest::mouseClick(done(dialog), Qt::LeftButton);
        QTRY_VERIFY(_outcome->has_value());
        QCOMPARE(**_outcome, std::optional(DialogActionType::add));
        // The name is not typed anywhere: it is that of the chosen base, so picking D sends "D"
        // with location ID 4.
        QCOMPARE(_rig->server.callsStartingWith(u"POST"_s),
                 QStringList{u"POST account-attributes {\"accountAttributeName\":\"D\",\"locationId\":4,"
                             u"\"rendezvousPointDisplayGroupId\":2,\"csManagementGroupId\":3}"_s});
        // The form shared the page's list: no second fetch of it.
        QCOMPARE(_rig->calls(u"GET account-attributes"_s), 1);
    }

    // The edit form shows the stored values with done disabled; picking the value shown enables it, and the
    // attribute takes its base's name.
    void editShowsTheStoredValues()
    {
        AccountAttributeFormDialog *dialog = open(attributes().at(1));
        QTRY_COMPARE(shown(dialog, AttributeBox::location), u"C"_s);
        // The attribute's own base C is offered next to the free ones, though it counts as used; A
        // stays out because another attribute holds it.
        QCOMPARE(items(dialog, AttributeBox::location), (QStringList{u"B"_s, u"C"_s, u"D"_s}));
        QTRY_COMPARE(shown(dialog, AttributeBox::rpGroup), u"RPのみ"_s);
        QCOMPARE(shown(dialog, AttributeBox::csGroup), u"両方"_s);
        QVERIFY(!done(dialog)->isEnabled());
        QCOMPARE(done(dialog)->text(), u"変更する"_s);
        // Chooses the value already shown. Done reacts to the act of choosing, not to a difference
        // from the stored value.
        pick(dialog, AttributeBox::rpGroup, u"RPのみ"_s);
        QVERIFY(done(dialog)->isEnabled());

        // A failed save keeps the form with done enabled; a second tap sends the same body again.
        _rig->server.saves.push_back(hv::test::networkFailure());
        QTest::mouseClick(done(dialog), Qt::LeftButton);
        QTRY_VERIFY(_rig->topAs<hv::ErrorDialog>());
        QVERIFY(_rig->dialogs().last().endsWith(u"ErrorDialog (fixed)"_s));
        // The error dialog of a save offers no retry, unlike those of failed lists; the user sends
        // again with the form's own button.
        QVERIFY(!_rig->topAs<hv::ErrorDialog>()->findChild<QAbstractButton *>(u"retryButton"_s));
        _rig->closeTop();
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(dialog));
        QVERIFY(done(dialog)->isEnabled());
        QTest::mouseClick(done(dialog), Qt::LeftButton);
        QTRY_VERIFY(_outcome->has_value());
        QCOMPARE(**_outcome, std::optional(DialogActionType::modify));
        // The stored name is replaced by "C", the name of base 3, although the base was not
        // touched. The second body must equal the first, so the failure changed nothing in the
        // form.
        const QString body = u"PATCH account-attributes {\"accountAttributeId\":2,\"accountAttributeName\":\"C\","
                             u"\"locationId\":3,\"rendezvousPointDisplayGroupId\":2,\"csManagementGroupId\":1}"_s;
        QCOMPARE(_rig->server.callsStartingWith(u"PATCH"_s), (QStringList{body, body}));
    }

    void editWithoutABaseWaitsForOne()
    {
        AccountAttributeFormDialog *dialog = open(attributes().at(2));
        QTRY_COMPARE(shown(dialog, AttributeBox::rpGroup), u"RPのみ"_s);
        QCOMPARE(shown(dialog, AttributeBox::location), QString());
        QCOMPARE(shown(dialog, AttributeBox::csGroup), QString());
        pick(dialog, AttributeBox::rpGroup, u"両方"_s);
        // Choosing a group is not enough while the base is empty.
        QVERIFY(!done(dialog)->isEnabled());
        pick(dialog, AttributeBox::location, u"B"_s);
        // The CS group is still empty here, so an edit needs less than a registration, which asks
        // for all three.
        QVERIFY(done(dialog)->isEnabled());
        QTest::mouseClick(done(dialog), Qt::LeftButton);
        QTRY_VERIFY(_outcome->has_value());
        // The empty CS group is sent as ID 0, while the two chosen boxes send their real IDs, 2
        // for B and 1 for the group.
        QCOMPARE(_rig->server.callsStartingWith(u"PATCH"_s),
                 QStringList{u"PATCH account-attributes {\"accountAttributeId\":3,\"accountAttributeName\":\"B\","
                             u"\"locationId\":2,\"rendezvousPointDisplayGroupId\":1,\"csManagementGroupId\":0}"_s});
    }

    // An edit whose group list failed never sends its groups as 0: with both retry dialogs closed, a new base
    // still leaves "変更する" disabled.
    void editWithAFailedGroupListStaysDisabled()
    {
        // One queued failure: the first fetch of the groups uses it up, and a later fetch would
        // succeed.
        _rig->server.groupLists = {hv::test::networkFailure()};
        AccountAttributeFormDialog *dialog = open(attributes().at(1));
        QTRY_COMPARE(_rig->dialogs().filter(u"ErrorDialog"_s).size(), 2);
        // One dialog for each group box. Each turn waits for an error dialog to be on top and
        // closes it without a retry.
        for (int i = 0; i < 2; ++i) {
            QTRY_VERIFY(_rig->topAs<hv::ErrorDialog>());
            QTest::mouseClick(_rig->topAs<hv::ErrorDialog>()->findChild<QAbstractButton *>(u"closeButton"_s),
                              Qt::LeftButton);
        }
        QTRY_COMPARE(_rig->top(), static_cast<QWidget *>(dialog));
        QTRY_COMPARE(shown(dialog, AttributeBox::location), u"C"_s);
        pick(dialog, AttributeBox::location, u"B"_s);
        // In editWithoutABaseWaitsForOne a chosen base was enough. Here the stored groups 2 and 1
        // could not be shown, and saving them as 0 would wipe them.
        QVERIFY(!done(dialog)->isEnabled());
        QCOMPARE(_rig->server.callsStartingWith(u"PATCH"_s), QStringList());
    }

    // Each group box asks on its own; a retry in either fetches the groups again.
    void failedGroupsAskTwice()
    {
        _rig->server.groupLists = {hv::test::networkFailure()};
        AccountAttributeFormDialog *dialog = open();
        QTRY_COMPARE(_rig->dialogs().filter(u"ErrorDialog"_s).size(), 2);
        QVERIFY(_rig->dialogs().last().endsWith(u"(fixed)"_s));
        // The bases load on their own, so a failed group list does not empty the location box.
        QTRY_COMPARE(items(dialog, AttributeBox::location), (QStringList{u"B"_s, u"D"_s}));
        // Closes the first dialog without a retry, to show that the second one can still fetch the
        // groups for the form.
        QTest::mouseClick(_rig->topAs<hv::ErrorDialog>()->findChild<QAbstractButton *>(u"closeButton"_s),
                          Qt::LeftButton);
        QTRY_VERIFY(_rig->topAs<hv::ErrorDialog>());
        QTest::mouseClick(_rig->topAs<hv::ErrorDialog>()->findChild<QAbstractButton *>(u"retryButton"_s),
                          Qt::LeftButton);
        QTRY_COMPARE(items(dialog, AttributeBox::csGroup), (QStringList{u"両方"_s, u"CSのみ"_s}));
        // The failed fetch and one retry make two: both group boxes share one request, even though
        // each shows its own dialog.
        QCOMPARE(_rig->calls(u"GET location-groups"_s), 2);
        QCOMPARE(_rig->top(), static_cast<QWidget *>(dialog));
    }
};

// Widgets and mouse clicks need a full QApplication, unlike the notifier tests.
QTEST_MAIN(TestAccountAttributeFormDialog)
#include "tst_account_attribute_form_dialog.moc"
