/*
 * Pins down the edge behaviour of several small, unrelated helpers: the image extension check, the
 * parsing of marker states, the menu's labels and icons, and asset loading. The first two run from
 * data tables whose rows mix accepted input with near misses such as another letter case or an
 * empty string. The menu test walks the whole enum table, so adding or moving an entry changes its
 * result. The asset tests read from the application's resources and need no files prepared on
 * disk.
 */
#include <set>

#include <QTest>

#include "common/constant/menu_title.h"
#include "common/constant/select_marker_state_type.h"
#include "common/util/file_picker_util.h"
#include "common/util/load_asset.h"

using namespace Qt::StringLiterals;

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
        QTest::newRow("jpg") << u"jpg"_s << true;
        QTest::newRow("jpeg") << u"jpeg"_s << true;
        QTest::newRow("JPG") << u"JPG"_s << true;
        QTest::newRow("JPEG") << u"JPEG"_s << true;
        // Upper and lower case are both accepted, but only as a whole word: JPG passes and Jpg
        // does not.
        QTest::newRow("mixed case") << u"Jpg"_s << false;
        QTest::newRow("png") << u"png"_s << false;
        QTest::newRow("empty") << QString() << false;
        // Callers have to strip the dot first, since the extension is compared without it.
        QTest::newRow("with the dot") << u".jpg"_s << false;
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
        QTest::newRow("none") << u"none"_s << SelectMarkerStateType::none;
        QTest::newRow("selecting") << u"selecting"_s << SelectMarkerStateType::selecting;
        QTest::newRow("adding") << u"adding"_s << SelectMarkerStateType::adding;
        // Unrecognised text falls back to none instead of failing, and matching is case-sensitive,
        // so Adding gives none too.
        QTest::newRow("unknown") << u"unknown"_s << SelectMarkerStateType::none;
        QTest::newRow("other case") << u"Adding"_s << SelectMarkerStateType::none;
        QTest::newRow("empty") << QString() << SelectMarkerStateType::none;
    }

    void selectMarkerStateFromText()
    {
        QFETCH(QString, text);
        QFETCH(SelectMarkerStateType, expected);
        QCOMPARE(hv::selectMarkerStateTypeFrom(text), expected);
        // The way back to text is checked just for the other states. Several inputs share none, so
        // "unknown" could not be recovered from it.
        if (expected != SelectMarkerStateType::none) {
            QCOMPARE(hv::text(expected), text);
        }
    }

    // The menu lists its entries in declaration order; the sync icon is fixed, the others must not collide.
    void menuTitles()
    {
        QStringList labels;
        std::set<char16_t> icons;
        // The MenuTitle{} value serves to pick the table by type; its namespace is also how the
        // unqualified call finds enumTable.
        for (const auto &entry : enumTable(MenuTitle{})) {
            labels.append(hv::label(entry.value).toString());
            icons.insert(hv::icon(entry.value));
        }
        QCOMPARE(labels, (QStringList{u"アカウント管理"_s, u"アカウント属性管理"_s, u"拠点管理"_s,
                                      u"拠点グループ管理"_s, u"RP管理"_s, u"データ同期"_s}));
        QCOMPARE(int(hv::icon(MenuTitle::syncData)), 59417);
        // A set drops duplicates, so six icons for six labels means no two entries share one.
        QCOMPARE(icons.size(), size_t(6));
    }

    void loadAssetReadsResource()
    {
        const QString path = u"asset/test/load_asset_sample.json"_s;
        const QString text = hv::loadAsset(path);
        QVERIFY2(text.contains(u"羽田"), qPrintable(text));
        // A repeated load of the same path must give the same text as the first.
        QCOMPARE(hv::loadAsset(path), text);
    }

    void loadAssetOfMissingPathFails()
    {
        // A missing asset and an empty path both throw, so a caller never has to tell a failed
        // load from an empty file.
        QVERIFY_THROWS_EXCEPTION(hv::AssetError, hv::loadAsset(u"asset/json/missing.json"_s));
        QVERIFY_THROWS_EXCEPTION(hv::AssetError, hv::loadAsset(QString()));
    }
};

QTEST_GUILESS_MAIN(TestSmallUtilities)
#include "tst_small_utilities.moc"
