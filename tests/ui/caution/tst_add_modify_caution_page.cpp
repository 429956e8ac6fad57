#include <memory>
#include <optional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "common/constant/caution_page_type.h"
#include "common/constant/dialog_action_type.h"
#include "model/entity/caution.h"
#include "state/provider_container.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/navigator_window.h"
#include "ui/caution/add_modify_caution_page.h"
#include "ui/common/app_look_and_feel.h"

using namespace Qt::StringLiterals;
using hv::AddModifyCautionPage;
using hv::Caution;
using hv::CautionPageType;
using hv::DegMinSec;
using hv::DialogActionType;
using hv::RouteBarrier;

Q_DECLARE_METATYPE(CautionPageType)
Q_DECLARE_METATYPE(RouteBarrier::Kind)

namespace {

QStringList partsOf(const QWidget *page, const QString &key)
{
    QStringList texts;
    for (const QLineEdit *box : page->findChild<QWidget *>(key)->findChildren<QLineEdit *>()) {
        if (!box->isReadOnly()) {
            return {u"editable"_s};
        }
        texts.append(box->text());
    }
    return texts;
}

bool shows(const QWidget *page, const QString &text)
{
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == text) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestAddModifyCautionPage final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // Placed by the page kind, closed only by its own buttons; the title follows the caution's id; the
    // position shows as texts nobody can edit; "キャンセル" closes with cancel.
    void opensByPageKindAndCancels_data()
    {
        QTest::addColumn<CautionPageType>("type");
        QTest::addColumn<std::optional<qint64>>("cautionId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<RouteBarrier::Kind>("barrier");
        QTest::addColumn<QPointF>("alignment");
        QTest::newRow("add, at the tapped point")
            << CautionPageType::add << std::optional<qint64>() << u"注意情報を登録"_s << RouteBarrier::Kind::transparent
            << QPointF(1, -1);
        QTest::newRow("modify, from the detail") << CautionPageType::modify << std::optional<qint64>(5)
                                                 << u"注意情報を編集"_s << RouteBarrier::Kind::colour << QPointF(0, 0);
    }
    void opensByPageKindAndCancels()
    {
        QFETCH(CautionPageType, type);
        QFETCH(std::optional<qint64>, cautionId);
        QFETCH(QString, title);
        QFETCH(RouteBarrier::Kind, barrier);
        QFETCH(QPointF, alignment);
        hv::test::FakeClock clock;
        hv::ProviderContainer container(clock);
        hv::test::NavigatorWindow window;
        QVERIFY(window.isActive());
        const auto caution = std::make_shared<const Caution>(
            Caution{.cautionId = cautionId,
                    .latitudeDms = DegMinSec{.degree = 35, .minute = 40, .second = 52.32},
                    .longitudeDms = DegMinSec{.degree = 139, .minute = 7, .second = 0}});

        const hv::AddModifyCautionOpener open = container.read(hv::addModifyCautionPageProvider);
        QCoro::Task<std::optional<DialogActionType>> closed = open(container, window.navigator(), type, caution);
        const auto *page = qobject_cast<AddModifyCautionPage *>(window.top());
        QVERIFY(page);
        QCOMPARE(page->type(), type);
        QCOMPARE(page->width(), 480);
        const hv::RouteOptions &options = window.navigator().stack().top().options();
        QCOMPARE(options.barrier.kind, barrier);
        QCOMPARE(options.alignment, alignment);
        QVERIFY(!options.dismissable);
        QVERIFY(shows(page, title));
        QVERIFY(shows(page, u"緯度（北緯）"_s));
        QVERIFY(shows(page, u"経度（東経）"_s));
        QCOMPARE(partsOf(page, u"latitudeDms"_s), (QStringList{u"35"_s, u"40"_s, u"52"_s}));
        QCOMPARE(partsOf(page, u"longitudeDms"_s), (QStringList{u"139"_s, u"07"_s, u"00"_s}));

        window.press(Qt::Key_Escape);
        window.click(QPoint(5, 595));
        QCOMPARE(window.routesShowing<AddModifyCautionPage>(), 1);
        window.click(page->findChild<QWidget *>(u"cancelButton"_s));
        QCOMPARE(hv::test::awaitTask(std::move(closed)), std::optional<DialogActionType>(DialogActionType::cancel));
    }
};

QTEST_MAIN(TestAddModifyCautionPage)
#include "tst_add_modify_caution_page.moc"
