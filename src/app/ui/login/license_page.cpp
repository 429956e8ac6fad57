/*
 * Lays out a heading with a close button above two panes, where the selected row on the left
 * decides which licence text stands on the right. The constructor loads all the texts at once
 * through components() and hands a copy to the selection handler, so switching rows reads no
 * assets. List rows and loaded entries share one index, which holds as long as both follow the
 * order of the constant table.
 */
#include "ui/login/license_page.h"

#include <array>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/util/app_info.h"
#include "common/util/load_asset.h"
#include "common/util/log.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The page's own metrics, in logical pixels.
constexpr int kLicensePadding = 24; // around the page and between its parts
constexpr int kLicenseListWidth = 280;
constexpr int kLicenseTitleSpacing = 4;
constexpr int kLicenseItemPaddingVertical = 12;
constexpr int kLicenseItemPaddingHorizontal = 16;

// Plain UTF-16 pointers let the table be constexpr; components() turns them into QString.
struct ComponentFile {
    const char16_t *name;
    const char16_t *file; // under asset/licenses/
};

// What the program links or embeds; keep in step with the build's dependencies.
constexpr std::array kComponentFiles{
    ComponentFile{u"Qt 6", u"qt.txt"},
    ComponentFile{u"QCoro", u"qcoro.txt"},
    ComponentFile{u"SQLite", u"sqlite.txt"},
    ComponentFile{u"xxHash", u"xxhash.txt"},
    ComponentFile{u"OpenSSL", u"openssl.txt"},
    ComponentFile{u"QtKeychain", u"qtkeychain.txt"},
    ComponentFile{u"Material Icons", u"material_icons.txt"},
    ComponentFile{u"Noto Sans CJK JP", u"noto_sans_cjk.txt"},
};

// A text that raises AssetError is logged and comes back empty, so its component still gets a row,
// with a blank right pane. Other exceptions pass through to the caller.
QString readLicense(const QString &file)
{
    try {
        return loadAsset(u"asset/licenses/"_s + file);
    } catch (const AssetError &) {
        log.error(u"licence text missing: "_s + file);
        return {};
    }
}

// The list and text panes in the dark scheme.
QString paneStyleSheet()
{
    // One arg() call fills all six places in a single pass; %3 and %4 give the rows "padding: 12px
    // 16px", vertical first.
    return u"QListWidget, QPlainTextEdit { background: %1; color: %2; border: none; }"
           "QListWidget::item { padding: %3px %4px; }"
           "QListWidget::item:selected { background: %5; color: %6; }"_s.arg(
               AppStyle::kLicenseSurface.name(), AppStyle::kLicenseText.name(),
               QString::number(kLicenseItemPaddingVertical), QString::number(kLicenseItemPaddingHorizontal),
               AppStyle::kLicenseSelection.name(), AppStyle::kWhite.name());
}

// Returns a bar without a parent; the caller's layout adopts it. `page` is what the button closes
// and also the context of the connection, so the handler goes away with the page.
QWidget *header(QWidget *page)
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(kLicenseTitleSpacing);
    QLabel *title = AppStyle::kLicenseTitle.label(u"KIVO Nure.dev"_s);
    title->setObjectName(u"licenseTitle"_s);
    QLabel *version = AppStyle::kLicenseVersion.label(appVersion());
    version->setObjectName(u"licenseVersion"_s);
    titles->addWidget(title);
    titles->addWidget(version);
    row->addLayout(titles);
    row->addStretch();
    auto *close = new OutlinedButton(u"閉じる"_s, AppStyle::blackFontButton(), AppStyle::kButtonLabel);
    close->setObjectName(u"closeButton"_s);
    // Looked up at the click, because header() runs inside the page's constructor, before the page
    // can be on a route.
    QObject::connect(close, &QAbstractButton::clicked, page, [page] {
        if (Navigator *navigator = Navigator::of(page)) {
            navigator->close(page);
        }
    });
    row->addWidget(close, 0, Qt::AlignTop);
    return bar;
}

} // namespace

LicensePage::LicensePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"licensePage"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kLicensePadding, kLicensePadding, kLicensePadding, kLicensePadding);
    column->setSpacing(kLicensePadding);
    column->addWidget(header(this));

    const QList<Component> all = components();
    auto *list = new QListWidget;
    list->setObjectName(u"licenseList"_s);
    list->setFixedWidth(kLicenseListWidth);
    list->setFont(AppStyle::kLicenseName.font());
    auto *text = new QPlainTextEdit;
    text->setObjectName(u"licenseText"_s);
    text->setReadOnly(true);
    text->setFont(AppStyle::kLicenseBody.font());
    for (const Component &component : all) {
        list->addItem(component.name);
    }
    // The casts give both panes one type, which the braced list needs to be deduced.
    for (QWidget *pane : {static_cast<QWidget *>(list), static_cast<QWidget *>(text)}) {
        pane->setStyleSheet(paneStyleSheet());
    }
    // `all` is captured by value because the handler outlives the constructor. The row is -1 when
    // nothing is selected, and the text is then cleared.
    connect(list, &QListWidget::currentRowChanged, text, [text, all](int row) {
        text->setPlainText(row >= 0 && row < all.size() ? all.at(row).licenseText : QString());
    });
    // Has to follow the connect above: the step from row -1 to 0 emits currentRowChanged, which
    // fills the right pane for the first time.
    list->setCurrentRow(0);

    auto *panes = new QHBoxLayout;
    panes->setSpacing(kLicensePadding);
    panes->addWidget(list);
    // The list keeps its fixed width, so the stretch factor gives the text pane the remaining
    // width.
    panes->addWidget(text, 1);
    column->addLayout(panes, 1);
}

LicensePage::~LicensePage() = default;

// Yields one entry per table row in table order, also where a text could not be read.
QList<LicensePage::Component> LicensePage::components()
{
    QList<Component> all;
    for (const ComponentFile &file : kComponentFiles) {
        all.append({QString::fromUtf16(file.name), readLicense(QString::fromUtf16(file.file))});
    }
    return all;
}

void LicensePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), AppStyle::kLicenseBackground);
}

} // namespace hv
