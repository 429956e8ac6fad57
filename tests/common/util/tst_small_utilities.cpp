#include <set>

#include <QTest>

#include "common/constant/menu_title.h"
#include "common/constant/select_marker_state_type.h"
#include "common/util/file_picker_util.h"
#include "common/util/load_asset.h"

using hv::FilePickerUtil;
using hv::MenuTitle;
using hv::SelectMarkerStateType;

class TestSmallUtilities final : public QObject
{
    Q_OBJECT

private slots:
    void isValidImageFileExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("expected");
        QTest::newRow("jpg") << QStringLiteral("jpg") << true;
        QTest::newRow("jpeg") << QStringLiteral("jpeg") << true;
        QTest::newRow("JPG") << QStringLiteral("JPG") << true;
        QTest::newRow("JPEG") << QStringLiteral("JPEG") << true;
        QTest::newRow("mixed case") << QStringLiteral("Jpg") << false;
        QTest::newRow("png") << QStringLiteral("png") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("with the dot") << QStringLiteral(".jpg") << false;
    }

    void isValidImageFileExtension()
    {
        QFETCH(QString, extension);
        QFETCH(bool, expected);
        QCOMPARE(FilePickerUtil::isValidImageFileExtension(extension), expected);
    }

    void selectMarkerStateFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SelectMarkerStateType>("expected");
        QTest::newRow("none") << QStringLiteral("none") << SelectMarkerStateType::none;
        QTest::newRow("selecting") << QStringLiteral("selecting") << SelectMarkerStateType::selecting;
        QTest::newRow("adding") << QStringLiteral("adding") << SelectMarkerStateType::adding;
        QTest::newRow("unknown") << QStringLiteral("unknown") << SelectMarkerStateType::none;
        QTest::newRow("other case") << QStringLiteral("Adding") << SelectMarkerStateType::none;
        QTest::newRow("empty") << QString() << SelectMarkerStateType::none;
    }

    void selectMarkerStateFromText()
    {
        QFETCH(QString, text);
        QFETCH(SelectMarkerStateType, expected);
        QCOMPARE(hv::selectMarkerStateTypeFrom(text), expected);
        if (expected != SelectMarkerStateType::none) {
            QCOMPARE(hv::text(expected), text);
        }
    }

    // The menu lists its entries in declaration order; the sync icon is fixed, the others must not collide.
    void menuTitles()
    {
        QStringList labels;
        std::set<char16_t> icons;
        for (const auto &entry : enumTable(MenuTitle{})) {
            labels.append(hv::label(entry.value).toString());
            icons.insert(hv::icon(entry.value));
        }
        QCOMPARE(labels, (QStringList{QStringLiteral("アカウント管理"), QStringLiteral("アカウント属性管理"),
                                      QStringLiteral("拠点管理"), QStringLiteral("拠点グループ管理"),
                                      QStringLiteral("RP管理"), QStringLiteral("データ同期")}));
        QCOMPARE(int(hv::icon(MenuTitle::syncData)), 59417);
        QCOMPARE(icons.size(), size_t(6));
    }

    void loadAssetReadsResource()
    {
        const QString path = QStringLiteral("asset/test/load_asset_sample.json");
        const QString text = hv::loadAsset(path);
        QVERIFY2(text.contains(u"羽田"), qPrintable(text));
        QCOMPARE(hv::loadAsset(path), text);
    }

    void loadAssetOfMissingPathFails()
    {
        QVERIFY_THROWS_EXCEPTION(hv::AssetError, hv::loadAsset(QStringLiteral("asset/json/missing.json")));
        QVERIFY_THROWS_EXCEPTION(hv::AssetError, hv::loadAsset(QString()));
    }
};

QTEST_GUILESS_MAIN(TestSmallUtilities)
#include "tst_small_utilities.moc"
