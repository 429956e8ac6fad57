#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QRawFont>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include "common/constant/hovanta_icons.h"
#include "common/constant/menu_title.h"
#include "common/util/enum_table.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/app_style.h"
#include "ui/common/app_widget_style.h"
#include "ui/common/bundled_images.h"

using namespace Qt::StringLiterals;

using hv::AppStyle;
using hv::HovantaIcons;
using hv::MenuTitle;

namespace {

// The code points the design gives to particular glyphs; the program draws each with exactly these.
const QList<char16_t> kFixedCodePoints{
    59397, // close
    59398, // delete
    59399, // the rail's flight memos
    0xE80A, 0xE80B,
    59408, // back to the main screen
    59411, // logout
    59412, // open the extended menu
    59414, // search
    0xE815,
    59417, // data sync
    59421,  59422,  59423, 59424,
};

} // namespace

class TestIconsAndFonts final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { hv::installAppLookAndFeel(*qApp); }

    // Read in the format their name gives, before anything else here reads an image: a read that guesses the format
    // would load every image plugin, which at start-up competes with the keychain's thread loading its libraries.
    void bundledImagesAreReadWithoutTheImagePlugins()
    {
        const QImage logo = hv::BundledImages::image(AppStyle::kLoginLogo);
        QCOMPARE(logo.size(), QSize(1049, 240));
        QCOMPARE(logo.format(), QImage::Format_ARGB32_Premultiplied);
#ifdef Q_OS_LINUX
        QFile maps(u"/proc/self/maps"_s);
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image plugin was loaded");
#endif
    }

    void everyIconRowHasAGlyphInTheEmbeddedFont()
    {
        const QRawFont font = QRawFont::fromFont(HovantaIcons::font(24));
        QVERIFY(font.isValid());
        QCOMPARE(font.familyName(), HovantaIcons::kFontFamily.toString());
        for (const HovantaIcons::Glyph &glyph : HovantaIcons::kGlyphs) {
            QVERIFY2(font.supportsCharacter(QChar(glyph.fontCodePoint)),
                     qPrintable(QString::number(glyph.codePoint, 16)));
        }
    }

    // The menus draw these by their fixed code points; the management titles' own icons are free and must
    // keep off every fixed one except the sync entry's.
    void theMenusCodePointsAreDrawable_data()
    {
        QTest::addColumn<int>("codePoint");
        for (const int fixed : {59397, 59399, 59408, 59411, 59412, 59414, 59417}) {
            QTest::addRow("fixed %d", fixed) << fixed;
        }
        // The flight memo history's pager: first, back, next, last.
        for (const int pager : {59424, 59423, 59422, 59421}) {
            QTest::addRow("pager %d", pager) << pager;
        }
        for (const auto &entry : hv::enumTable(MenuTitle{})) {
            QTest::addRow("%s", qPrintable(entry.name.toString())) << int(hv::icon(entry.value));
        }
    }

    void theMenusCodePointsAreDrawable()
    {
        QFETCH(int, codePoint);
        const char16_t glyph = HovantaIcons::fontCodePoint(char16_t(codePoint));
        QVERIFY2(glyph != 0, "no row for the code point");
        QVERIFY(QRawFont::fromFont(HovantaIcons::font(24)).supportsCharacter(QChar(glyph)));
        QVERIFY(!HovantaIcons::icon(char16_t(codePoint), 24, AppStyle::kWhite).isNull());
    }

    void menuTitleIconsKeepOffTheFixedCodePoints()
    {
        for (const auto &entry : hv::enumTable(MenuTitle{})) {
            const char16_t codePoint = hv::icon(entry.value);
            if (entry.value == MenuTitle::syncData) {
                QCOMPARE(int(codePoint), 59417);
                continue;
            }
            QVERIFY2(!kFixedCodePoints.contains(codePoint), qPrintable(entry.name.toString()));
        }
    }

    void iconsDrawTheirGlyphInTheGivenColour()
    {
        const QColor red = AppStyle::kDanger;
        const QImage image = HovantaIcons::icon(HovantaIcons::delete_, 24, red).pixmap(24, 24).toImage();
        QCOMPARE(image.size(), QSize(24, 24));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    QCOMPARE(pixel.rgb(), red.rgb());
                    ++painted;
                }
            }
        }
        QVERIFY(painted > 24);
        QVERIFY(HovantaIcons::icon(0xE000, 24, red).isNull());
    }

    void theCodeFamilyDrawsTheJapaneseFace()
    {
        const QFont font = AppStyle::kTitle.font();
        QCOMPARE(QFontInfo(font).family(), u"Noto Sans CJK JP"_s);
        const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Japanese);
        for (const QChar c : u"ログイン"_s) {
            QVERIFY(raw.supportsCharacter(c));
        }
        // The heaviest weight in code draws the bold face.
        QVERIFY(QFontInfo(AppStyle::kButtonLabel.font()).bold());
    }

    // The packaged faces sit in a folder of the program's own; only font files in it are taken.
    void bundledFontsAreRegisteredFromTheirFolder()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(u":/hovanta/fonts/MaterialIcons-Regular.ttf"_s, folder.filePath(u"Bundled.ttf"_s)));
        QFile notAFont(folder.filePath(u"README.txt"_s));
        QVERIFY(notAFont.open(QIODevice::WriteOnly));
        notAFont.close();
        QCOMPARE(hv::registerFontsIn(folder.path()), 1);
        QCOMPARE(hv::registerFontsIn(folder.filePath(u"missing"_s)), 0);
    }

    void localeAndQtTextsAreJapanese()
    {
        QCOMPARE(QLocale().name(), u"ja_JP"_s);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"キャンセル"_s);
    }

    void scrollBarThumbsTakeTheThemeColour()
    {
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, 100);
        bar.setPageStep(10);
        bar.resize(8, 200);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.grab().toImage().pixelColor(4, 10), AppStyle::kScrollbarThumb);
    }

    // A check box of the theme's size: a dark border when off (Fusion's pale one is hard to see on white), the
    // theme's colour when on.
    void checkBoxesTakeTheThemeSizeAndContrast()
    {
        QCheckBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        QCOMPARE(indicator.size(), QSize(AppStyle::kCheckBoxSize, AppStyle::kCheckBoxSize));
        const QImage off = box.grab().toImage();
        QCOMPARE(off.pixelColor(indicator.left() + 1, indicator.center().y()), AppStyle::kCheckBoxBorder);
        box.setChecked(true);
        const QImage on = box.grab().toImage();
        QCOMPARE(on.pixelColor(indicator.left() + 2, indicator.top() + AppStyle::kCheckBoxSize / 4),
                 AppStyle::kPrimary);
    }

    // The thumb spans the whole track (no arrow buttons), keeps its minimum length and follows the value; a click
    // beside it pages.
    void scrollBarThumbSpansTheWholeTrack_data()
    {
        QTest::addColumn<int>("trackLength");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<QRect>("thumb");
        QTest::newRow("proportional, at the top") << 200 << 100 << 0 << QRect(0, 0, 8, 100);
        QTest::newRow("proportional, at the bottom") << 200 << 100 << 100 << QRect(0, 100, 8, 100);
        QTest::newRow("minimum length, in the middle") << 200 << 10000 << 5000 << QRect(0, 84, 8, 32);
        QTest::newRow("nothing to scroll") << 200 << 0 << 0 << QRect(0, 0, 8, 200);
        QTest::newRow("track shorter than the minimum") << 20 << 10000 << 10000 << QRect(0, 0, 8, 20);
    }

    void scrollBarThumbSpansTheWholeTrack()
    {
        QFETCH(int, trackLength);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(QRect, thumb);
        QScrollBar bar(Qt::Vertical);
        bar.setRange(0, maximum);
        bar.setPageStep(100);
        bar.setValue(value);
        bar.resize(hv::AppWidgetStyle::kScrollBarWidth, trackLength);
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.pageStep = bar.pageStep();
        QStyle *style = bar.style();
        QCOMPARE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar), thumb);
        QCOMPARE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar), QRect());
        if (thumb.bottom() + 1 < trackLength) {
            const QPoint below(4, thumb.bottom() + 2);
            QCOMPARE(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, below, &bar),
                     QStyle::SC_ScrollBarAddPage);
        }
    }
};

QTEST_MAIN(TestIconsAndFonts)
#include "tst_icons_and_fonts.moc"
