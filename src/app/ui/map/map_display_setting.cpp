/*
 * Shows a folding panel of map switches whose state is kept in providers rather than in the
 * widget. A click on the header only flips the stored flag; the subscription then calls
 * showExtended(), the layout gives the panel its new size, and the resize event puts it back at
 * the top right. Other subscriptions hide the whole panel or the row that depends on the user's
 * role.
 */
#include "ui/map/map_display_setting.h"

#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "ui/caution/caution_display_switch.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/delete_page_column.h"
#include "ui/map/map_page.h"
#include "ui/map/map_visibility_switch.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMapDisplaySettingMargin = 24;
constexpr QSize kFoldedSize(131, 58);
constexpr int kUnfoldedWidth = 250;
constexpr int kMapDisplaySettingHeaderHeight = 58;
constexpr int kMapDisplaySettingHeaderPadding = 16;
constexpr int kMapDisplaySettingTitleGap = 10;
constexpr int kMapDisplaySettingIconSize = 24;
constexpr int kMapDisplaySettingBottomPadding = 8;

// The settings glyph, turned half a turn while the panel is unfolded.
class SettingsGlyph final : public QWidget
{
public:
    SettingsGlyph() : _icon(HovantaIcons::icon(HovantaIcons::settings, kMapDisplaySettingIconSize, AppStyle::kWhite))
    {
        setFixedSize(kMapDisplaySettingIconSize, kMapDisplaySettingIconSize);
    }

    void setTurned(bool turned)
    {
        _turned = turned;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With the origin at the centre, the half turn leaves the icon in place: it spans -12 to
        // 12 on both axes either way.
        painter.translate(width() / 2.0, height() / 2.0);
        if (_turned) {
            painter.rotate(180);
        }
        // The source rectangle below is in the pixmap's own pixels, so at a ratio of 2 an image of
        // 48 by 48 is drawn into the 24 by 24 target and stays sharp.
        const QPixmap pixmap =
            _icon.pixmap(QSize(kMapDisplaySettingIconSize, kMapDisplaySettingIconSize), devicePixelRatioF());
        painter.drawPixmap(QRectF(-kMapDisplaySettingIconSize / 2.0, -kMapDisplaySettingIconSize / 2.0,
                                  kMapDisplaySettingIconSize, kMapDisplaySettingIconSize),
                           pixmap, QRectF(pixmap.rect()));
    }

private:
    QIcon _icon;
    bool _turned = false;
};

} // namespace

// The row that folds and unfolds the panel: folded, the title and the glyph centred in the whole button;
// unfolded, the title on the left and the turned glyph on the right.
class MapDisplaySetting::Header final : public QWidget
{
public:
    Header() : _glyph(new SettingsGlyph)
    {
        setObjectName(u"displaySettingHeader"_s);
        _row = new QHBoxLayout(this);
        _row->setSpacing(0);
        // setExtended() reaches the items by index: 0 stretch, 1 title, 2 gap, 3 stretch, 4 glyph,
        // 5 stretch. Adding or moving an item here means changing its constants too.
        _row->addStretch(1);
        _row->addWidget(AppStyle::kMapPanelTitle.label(u"表示設定"_s));
        _row->addSpacing(kMapDisplaySettingTitleGap);
        _row->addStretch(0);
        _row->addWidget(_glyph);
        _row->addStretch(1);
    }

    void setExtended(bool extended)
    {
        constexpr int kLeadingStretch = 0;
        constexpr int kMiddleStretch = 3;
        constexpr int kTrailingStretch = 5;
        // The stretches that hold 1 share the spare width. Folded, the two outer ones centre title
        // and glyph; unfolded, the middle one alone pushes them to opposite ends, 16 px from the
        // edges.
        _row->setStretch(kLeadingStretch, extended ? 0 : 1);
        _row->setStretch(kMiddleStretch, extended ? 1 : 0);
        _row->setStretch(kTrailingStretch, extended ? 0 : 1);
        _row->setContentsMargins(extended ? kMapDisplaySettingHeaderPadding : 0, 0,
                                 extended ? kMapDisplaySettingHeaderPadding : 0, 0);
        setFixedSize(extended ? QSize(kUnfoldedWidth, kMapDisplaySettingHeaderHeight) : kFoldedSize);
        _glyph->setTurned(extended);
    }

private:
    QHBoxLayout *_row;
    SettingsGlyph *_glyph;
};

MapDisplaySetting::MapDisplaySetting(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _header(new Header), _rows(new QWidget),
      _relatedBaseOnly(
          new MapVisibilitySwitch(container, u"自拠点グループ\nRPのみ表示"_s, isShowRpRelatedBaseOnlyMarkerProvider))
{
    setObjectName(u"mapDisplaySetting"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Ties the panel to its layout's size hint: hiding the rows shrinks it to the header, and
    // nobody has to resize it by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Header and rows were made without a parent; adding them to the column gives them to the
    // panel.
    column->addWidget(_header);
    column->addWidget(_rows);

    // The kit's divider, in the panel's darker colour.
    QWidget *divider = DeletePageColumn::divider();
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, AppStyle::kMapPanelDivider);
    divider->setPalette(palette);

    _rows->setObjectName(u"displaySettingRows"_s);
    _rows->setFixedWidth(kUnfoldedWidth);
    auto *rows = new QVBoxLayout(_rows);
    rows->setContentsMargins(0, 0, 0, kMapDisplaySettingBottomPadding);
    rows->setSpacing(0);
    rows->addWidget(divider);
    rows->addWidget(new CautionDisplaySwitch(container));
    rows->addWidget(_relatedBaseOnly);
    rows->addWidget(
        new MapVisibilitySwitch(container, u"一時停止ステータス\nRPを非表示"_s, isShowValidRpOnlyMarkerProvider));
    rows->addWidget(new MapVisibilitySwitch(container, u"吹き出しを表示"_s, isShowSpeechBubbleOfPinProvider));
    rows->addWidget(new MapVisibilitySwitch(container, u"空域を表示"_s, shouldShowAirspaceProvider));

    _extended = _container.listen(_shouldExtendSettingProvider, [this](bool, bool next) { showExtended(next); });
    // This listener and the next ignore the values they are given, since visibility depends on
    // both states and updateVisibility() reads them afresh.
    _placingState = _container.listen(selectCautionMarkerStateProvider,
                                      [this](const QString &, const QString &) { updateVisibility(); });
    _openingDialog = _container.listen(isOpeningMainPageDialogProvider, [this](bool, bool) { updateVisibility(); });
    _role = _container.listen(map_page::userRoleProvider, [this](UserRole, UserRole) { updateRoleRows(); });
    // The present state is applied by hand. The role comes first, so that showExtended() measures
    // the panel with the right rows in it.
    updateRoleRows();
    showExtended(_container.read(_shouldExtendSettingProvider));
    updateVisibility();
    // There is no place() here: the panel's own resize event does the first placing.
    if (parent) {
        parent->installEventFilter(this);
    }
}

MapDisplaySetting::~MapDisplaySetting() = default;

void MapDisplaySetting::showExtended(bool extended)
{
    _header->setExtended(extended);
    _rows->setVisible(extended);
    // The size follows now, not on a later turn, so the panel never shows at the other state's size.
    layout()->activate();
}

void MapDisplaySetting::updateVisibility()
{
    const QString state = _container.read(selectCautionMarkerStateProvider);
    // Any text but these two counts as not placing.
    const bool placing = state == u"selecting"_s || state == u"adding"_s;
    // Either reason is enough to hide the panel: when a detail closes while the state is still
    // "selecting", it stays hidden.
    setVisible(!placing && !_container.read(isOpeningMainPageDialogProvider));
}

void MapDisplaySetting::updateRoleRows()
{
    const UserRole role = _container.read(map_page::userRoleProvider);
    // For other roles the row takes no space and the panel gets shorter. A change made while
    // folded shows at the next unfolding, as the row lies inside _rows.
    _relatedBaseOnly->setVisible(role == UserRole::general || role == UserRole::cs);
}

void MapDisplaySetting::place()
{
    if (const QWidget *area = parentWidget()) {
        // Keeps the right edge still while the width changes: in a parent 1000 px wide the folded
        // panel of 131 starts at x = 845, the unfolded one of 250 at x = 726.
        move(area->width() - kMapDisplaySettingMargin - width(), kMapDisplaySettingMargin);
    }
}

bool MapDisplaySetting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    // The base result is passed on, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void MapDisplaySetting::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Folding and unfolding change the width without any resize of the parent, so the event filter
    // alone would leave the right edge in the wrong place.
    place();
}

void MapDisplaySetting::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), AppStyle::kMapPanelRadius, AppStyle::kMapPanelRadius);
    painter.fillPath(box, AppStyle::kMapPanelBackground);
}

void MapDisplaySetting::mousePressEvent(QMouseEvent *event)
{
    // Presses on the panel stay here: the map beneath must not pan or drop a pin.
    event->accept();
    // The header has no mouse handling of its own, so a press on it reaches the panel, with the
    // position in the panel's coordinates.
    _pressedOnHeader = event->button() == Qt::LeftButton && _header->geometry().contains(event->position().toPoint());
}

void MapDisplaySetting::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool onHeader = _header->geometry().contains(event->position().toPoint());
    // A click needs the left button pressed and released on the header; a press there that ends on
    // the rows does nothing. The exchange stands first so that the mark is cleared whatever the
    // other conditions say.
    if (std::exchange(_pressedOnHeader, false) && onHeader && event->button() == Qt::LeftButton) {
        // Only the flag changes here; the listener from the constructor does the folding, as it
        // does for a change from elsewhere.
        _container.set(_shouldExtendSettingProvider, !_container.read(_shouldExtendSettingProvider));
    }
}

} // namespace hv
