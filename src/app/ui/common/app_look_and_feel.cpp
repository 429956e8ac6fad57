/*
 * Sets up the application-wide fonts, locale, Qt translation, style and palette, and warms up the
 * font caches. The steps build on each other: the bundled fonts are registered before the family
 * name is mapped to one of them, and the style is in place before its standard palette is taken as
 * the base for the theme's colours. Failures to load a font or the translation are logged and
 * start-up goes on.
 */
#include "ui/common/app_look_and_feel.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QTranslator>

#include "common/util/log.h"
#include "ui/common/app_style.h"
#include "ui/common/app_widget_style.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

const QString kJapaneseFace = u"Noto Sans CJK JP"_s;
const QString kQtTranslatorName = u"qtbaseTranslator"_s;

QPalette themePalette(QPalette palette)
{
    for (const auto role : {QPalette::Window, QPalette::Base}) {
        palette.setColor(role, AppStyle::kWhite);
    }
    palette.setColor(QPalette::Highlight, AppStyle::kPrimary);
    palette.setColor(QPalette::HighlightedText, AppStyle::kWhite);
    palette.setColor(QPalette::Link, AppStyle::kPrimary);
    // Only the disabled group changes here; the roles above are set for every group.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, AppStyle::kThemeDisabled);
    }
    return palette;
}

void installQtTranslation(QApplication &app, const QLocale &locale)
{
    // The translator is found again by its object name, so a second call does not install another.
    // One that fails to load is deleted, which lets a later call try again.
    if (app.findChild<QTranslator *>(kQtTranslatorName, Qt::FindDirectChildrenOnly)) {
        return;
    }
    auto *translator = new QTranslator(&app);
    translator->setObjectName(kQtTranslatorName);
    if (translator->load(locale, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        log.error(u"Qt's Japanese translation is missing");
        delete translator;
    }
}

} // namespace

QLocale appLocale()
{
    return QLocale(QLocale::Japanese, QLocale::Japan);
}

// A missing folder gives an empty file list, hence 0 and no error.
int registerFontsIn(const QString &folder)
{
    int registered = 0;
    const QDir dir(folder);
    const QStringList files = dir.entryList({u"*.otf"_s, u"*.ttf"_s, u"*.ttc"_s}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        // Qt returns a font id from 0 up, or -1 on failure.
        if (QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0) {
            ++registered;
        } else {
            log.error(u"A bundled font could not be registered: " + file);
        }
    }
    return registered;
}

void installAppLookAndFeel(QApplication &app)
{
    registerFontsIn(QCoreApplication::applicationDirPath() + u"/data/fonts");
    QFont::insertSubstitution(AppStyle::kFontFamily.toString(), kJapaneseFace);
    const QLocale japanese = appLocale();
    QLocale::setDefault(japanese);
    installQtTranslation(app, japanese);
    // The application takes ownership of the style, and one already of this class is kept.
    if (!qobject_cast<AppWidgetStyle *>(QApplication::style())) {
        QApplication::setStyle(new AppWidgetStyle);
    }
    // Starting from the style's own palette, not the application's current one, gives the same
    // result on a repeated call.
    QApplication::setPalette(themePalette(QApplication::style()->standardPalette()));
    QApplication::setFont(TextStyle{}.font());
}

// Measuring a text forces Qt to load and shape its font, so the width itself is thrown away.
void openAppFaces()
{
    // The regular and the bold face, then the sizes of the login screen's inputs and of the buttons' label. The line
    // holds kana, kanji, Latin letters and a full-width sign: the font database looks up the fallback fonts once for
    // each script, and a lookup costs a fontconfig sort.
    for (const TextStyle &style :
         {TextStyle{}, TextStyle{.weight = QFont::Bold}, AppStyle::kLoginInput, AppStyle::kButtonLabel}) {
        (void)QFontMetrics(style.font()).horizontalAdvance(u"ログインID：半角英数のみ Ver."_s);
    }
}

} // namespace hv
