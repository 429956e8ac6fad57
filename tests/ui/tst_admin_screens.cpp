// The administration screens as the menus open them for a system administrator: Esc never takes one away,
// whatever holds the focus, and each screen and its form fit the smallest window the program allows as well as
// the one it opens at.
#include <memory>
#include <optional>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "common/constant/menu_title.h"
#include "support/account_fakes.h"
#include "support/admin_screen_rig.h"
#include "support/layout_faults.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/management_list_view.h"
#include "ui/common/menu/menu_screens.h"

using namespace Qt::StringLiterals;
using hv::MenuTitle;
using hv::test::AdminScreenRig;

Q_DECLARE_METATYPE(MenuTitle)

namespace {

constexpr int kAdminScreensLimitMs = 10000;

// The longest names the demo data holds, so that a cut shows.
const QString kLongName = u"東京消防庁多摩地区航空隊立川飛行センター第二格納庫"_s;

std::shared_ptr<hv::LocationGroup> longGroup(qint64 id)
{
    return std::make_shared<hv::LocationGroup>(
        hv::LocationGroup{.locationGroupId = id, .locationGroupName = kLongName + QString::number(id)});
}

void addScreens()
{
    QTest::addColumn<MenuTitle>("title");
    QTest::newRow("accounts") << MenuTitle::accountManagement;
    QTest::newRow("account attributes") << MenuTitle::accountAttributeManagement;
    QTest::newRow("bases") << MenuTitle::locationManagement;
    QTest::newRow("base groups") << MenuTitle::locationGroupManagement;
}

} // namespace

class TestAdminScreens final : public QObject
{
    Q_OBJECT

private:
    hv::test::AccountServer _accounts;
    std::optional<AdminScreenRig> _rig;

    // The screen of that menu entry, opened from a plain page as from the map, with its rows shown.
    QWidget *openScreen(MenuTitle title)
    {
        std::vector<hv::ProviderOverride> accounts = hv::test::accountRepositoryFakes(_accounts);
        accounts.pop_back(); // the attributes come from the admin server with the other lists
        _rig.emplace(std::move(accounts));
        for (qint64 id = 1; id <= 3; ++id) {
            _rig->server.locations << hv::test::baseNamed(id, kLongName + QString::number(id));
            _rig->server.groups << longGroup(id);
            _rig->server.attributes << hv::AccountAttribute{.accountAttributeId = id,
                                                            .accountAttributeName = kLongName,
                                                            .location = _rig->server.locations.constLast(),
                                                            .rendezvousPointDisplayGroup = longGroup(id),
                                                            .csManagementGroup = longGroup(id)};
            _accounts.users << std::make_shared<hv::User>(
                hv::User{.userId = u"demo-user-with-a-long-id-%1"_s.arg(id),
                         .companyId = u"demo"_s,
                         .role = hv::code(hv::UserRole::dataAdmin).toString(),
                         .accountAttribute = _rig->server.attributes.constLast()});
        }
        auto *from = new QWidget;
        _rig->navigator().open(from, hv::RouteOptions::page());
        hv::openMenuScreen(_rig->container(), from, title);
        if (!QTest::qWaitFor([this] { return _rig->navigator().stack().routes().size() == 1 && list(); },
                             kAdminScreensLimitMs) ||
            !QTest::qWaitFor([this] { return list()->shown() == hv::ManagementListView::Shown::rows; },
                             kAdminScreensLimitMs)) {
            qWarning("the screen did not show its rows");
        }
        return _rig->top();
    }
    hv::ManagementListView *list()
    {
        return _rig->top() ? _rig->top()->findChild<hv::ManagementListView *>() : nullptr;
    }

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    void cleanup()
    {
        _rig.reset();
        _accounts = {};
    }

    // Esc, twice, with the focus in a box, in a dropdown or on nothing: the screen and what was typed stay.
    void escapeKeepsTheScreen_data() { addScreens(); }
    void escapeKeepsTheScreen()
    {
        QFETCH(MenuTitle, title);
        QWidget *screen = openScreen(title);
        QVERIFY(_rig->window().isActive());
        QList<QWidget *> inputs{screen->findChild<QComboBox *>(), screen->findChild<QLineEdit *>(), nullptr};
        for (QWidget *input : std::as_const(inputs)) {
            if (auto *text = qobject_cast<QLineEdit *>(input)) {
                text->setText(u"kept"_s);
            }
            if (input && input->isVisible()) {
                input->setFocus();
            } else {
                _rig->navigator().setFocus();
            }
            _rig->window().press(Qt::Key_Escape);
            _rig->window().press(Qt::Key_Escape);
            QCoreApplication::processEvents();
            QCOMPARE(_rig->navigator().stack().routes().size(), 1);
            QCOMPARE(_rig->top(), screen);
            QVERIFY(screen->isVisible());
            if (auto *text = qobject_cast<QLineEdit *>(input)) {
                QCOMPARE(text->text(), u"kept"_s);
            }
        }
    }

    // No label, box or button of the screen, or of the form its "登録" opens, overlaps another or is cut.
    void theScreenAndItsFormFitEveryWindow_data()
    {
        QTest::addColumn<MenuTitle>("title");
        QTest::addColumn<QSize>("size");
        for (const QSize size : hv::test::kWindowSizes) {
            for (const auto &[title, name] : {std::pair{MenuTitle::accountManagement, "accounts"},
                                              std::pair{MenuTitle::accountAttributeManagement, "account attributes"},
                                              std::pair{MenuTitle::locationManagement, "bases"},
                                              std::pair{MenuTitle::locationGroupManagement, "base groups"}}) {
                QTest::addRow("%s, %dx%d", name, size.width(), size.height()) << title << size;
            }
        }
    }
    void theScreenAndItsFormFitEveryWindow()
    {
        QFETCH(MenuTitle, title);
        QFETCH(QSize, size);
        QWidget *screen = openScreen(title);
        const QString name = hv::enumEntry(title)->name.toString();
        hv::test::layOutAt(screen, size, name);
        HV_VERIFY_LAYOUT(screen);

        QTest::mouseClick(list()->registerButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(_rig->navigator().stack().routes().size(), 2, kAdminScreensLimitMs);
        QWidget *form = _rig->top();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        hv::test::layOutAt(form, size, name + u"_form"_s);
        HV_VERIFY_LAYOUT(form);
        QVERIFY(_rig->navigator().rect().contains(form->geometry()));
    }
};

QTEST_MAIN(TestAdminScreens)
#include "tst_admin_screens.moc"
