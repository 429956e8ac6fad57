/*
 * Draws a round button that opens a choice of two further buttons as a dialog route over the
 * window. open() runs onOpen, builds the choice and keeps its route handle, which blocks a second
 * opening and tells closeChoice() which route to end. The choice's buttons call back through a
 * guarded pointer to the menu, so they do nothing once it is gone. An event filter on the parent
 * keeps the menu at the bottom right corner.
 */
#include "ui/map/map_float_menu.h"

#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/ink_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMapFloatMenuMenuIconSize = 44;
constexpr QSize kRegistrationSize{197, 56};
constexpr int kRegistrationIconSize = 24;
constexpr int kRegistrationGap = 10;
constexpr int kChoiceSpacing = 18;
constexpr int kCloseIconSize = 32;
constexpr TextStyle kRegistrationLabel{18, QFont::Bold, AppStyle::kBlack};
constexpr TextStyle kCloseLabel{14, QFont::Medium, AppStyle::kBlack};

// A round or pill-shaped button of the float menu: an icon and, beside or below it, a label.
class FloatMenuButton final : public InkButton
{
public:
    FloatMenuButton(QSize size, QColor fill, QColor ink, char16_t icon, int iconSize, QString label,
                    const TextStyle &labelStyle, Qt::Orientation orientation, QWidget *parent = nullptr)
        : InkButton(parent), _fill(fill), _ink(ink), _icon(icon), _iconSize(iconSize), _label(std::move(label)),
          _labelStyle(labelStyle), _orientation(orientation)
    {
        setFixedSize(size);
        // Takes the member, as the parameter has been moved from by now. paintEvent() draws _label
        // itself; the base class gets the text for text() and for accessibility.
        setText(_label);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half the height gives a circle for the 80 by 80 buttons and a pill with ends of radius
        // 28 for the one of 197 by 56.
        const qreal radius = height() / 2.0;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, _fill);
        const QPixmap icon = HovantaIcons::icon(_icon, _iconSize, _ink).pixmap(_iconSize, _iconSize);
        const QFont font = _labelStyle.font();
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(_ink);
        if (_orientation == Qt::Horizontal) {
            const int labelWidth = _label.isEmpty() ? 0 : metrics.horizontalAdvance(_label);
            // Icon, gap and label are centred as one block. With a label 108 px wide in the pill,
            // the total is 24 + 10 + 108 = 142, the icon starts at x = 27 and the label at x = 61.
            // Without a label the gap is dropped too.
            const int total = _iconSize + (labelWidth > 0 ? kRegistrationGap + labelWidth : 0);
            const int x = (width() - total) / 2;
            painter.drawPixmap(x, (height() - _iconSize) / 2, icon);
            painter.drawText(QRect(x + _iconSize + kRegistrationGap, 0, labelWidth, height()), Qt::AlignVCenter,
                             _label);
        } else {
            const int labelHeight = _label.isEmpty() ? 0 : metrics.height();
            const int y = (height() - _iconSize - labelHeight) / 2;
            painter.drawPixmap((width() - _iconSize) / 2, y, icon);
            painter.drawText(QRect(0, y + _iconSize, width(), labelHeight), Qt::AlignCenter, _label);
        }
        // Comes last, so that the ink lies over the icon and the label as well as the fill.
        paintInk(painter, shape, _ink);
    }

private:
    QColor _fill;
    QColor _ink;
    char16_t _icon;
    int _iconSize;
    QString _label;
    TextStyle _labelStyle;
    Qt::Orientation _orientation;
};

// The choice over the whole window, at the float menu's corner: the registration pill above the close button.
class FloatMenuChoice final : public QWidget
{
public:
    FloatMenuChoice(const std::function<void()> &onRegistration, const std::function<void()> &onClose)
    {
        setObjectName(u"mapFloatMenuChoice"_s);
        auto *column = new QVBoxLayout(this);
        // The navigator keeps dialogs within its insets; the rest of the menu's margin is the choice's own.
        column->setContentsMargins(0, 0, MapFloatMenu::kRightMargin - AppStyle::kDialogInsets.right(),
                                   MapFloatMenu::kBottomMargin - AppStyle::kDialogInsets.bottom());
        column->setSpacing(kChoiceSpacing);
        auto *registration =
            new FloatMenuButton(kRegistrationSize, AppStyle::kFloatMenuChoice, AppStyle::kBlack, HovantaIcons::warning,
                                kRegistrationIconSize, u"注意情報登録"_s, kRegistrationLabel, Qt::Horizontal);
        registration->setObjectName(u"mapFloatMenuCautionRegistration"_s);
        auto *close = new FloatMenuButton(QSize(MapFloatMenu::kSize, MapFloatMenu::kSize), AppStyle::kFloatMenuChoice,
                                          AppStyle::kBlack, HovantaIcons::close, kCloseIconSize, u"閉じる"_s,
                                          kCloseLabel, Qt::Vertical);
        close->setObjectName(u"mapFloatMenuClose"_s);
        column->addWidget(registration, 0, Qt::AlignRight);
        column->addWidget(close, 0, Qt::AlignRight);
        // The lambdas copy the callbacks. The parameters are references, in open() to temporaries
        // that end with the statement, so capturing by reference would leave them dangling.
        QObject::connect(registration, &QAbstractButton::clicked, this, [onRegistration] { onRegistration(); });
        QObject::connect(close, &QAbstractButton::clicked, this, [onClose] { onClose(); });
    }
};

} // namespace

MapFloatMenu::MapFloatMenu(std::function<void()> onOpen, std::function<void()> onClose,
                           std::function<void()> onCautionRegistration, QWidget *parent)
    : QWidget(parent), _onOpen(std::move(onOpen)), _onClose(std::move(onClose)),
      _onCautionRegistration(std::move(onCautionRegistration))
{
    setObjectName(u"mapFloatMenu"_s);
    setFixedSize(kSize, kSize);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The empty label makes the button draw its icon alone in the middle; the label style passed
    // along has no visible effect.
    auto *button =
        new FloatMenuButton(QSize(kSize, kSize), AppStyle::kFloatMenuButton, AppStyle::kWhite, HovantaIcons::add,
                            kMapFloatMenuMenuIconSize, QString(), kCloseLabel, Qt::Vertical);
    button->setObjectName(u"mapFloatMenuButton"_s);
    layout->addWidget(button);
    connect(button, &QAbstractButton::clicked, this, &MapFloatMenu::open);
    if (parent) {
        // Without a parent there is neither a filter nor a place: place() uses the parent
        // unchecked.
        parent->installEventFilter(this);
        place();
    }
}

MapFloatMenu::~MapFloatMenu() = default;

void MapFloatMenu::open()
{
    Navigator *navigator = Navigator::of(this);
    // Without a navigator nothing happens at all, not even onOpen. The second test ignores a click
    // while the choice is still up.
    if (!navigator || _choice.isOpen()) {
        return;
    }
    _onOpen();
    // The choice may outlive the menu (the page closes under it at a logout).
    const QPointer<MapFloatMenu> self(this);
    auto *choice = new FloatMenuChoice(
        [self] {
            if (self) {
                // The route is closed before the callback runs, so whatever the callback opens
                // does not come up over the choice.
                self->closeChoice();
                self->_onCautionRegistration();
            }
        },
        [self] {
            if (self) {
                // Here the callback runs first, while choice() still gives the open route. It must
                // not delete the menu, because closeChoice() is called on it next.
                self->_onClose();
                self->closeChoice();
            }
        });
    // Alignment (1, 1) is the bottom right corner. The insets and the column's margins add up to
    // the menu's 48 and 24: with a right inset of 40, say, the column adds 8. The close button
    // thus keeps the same distance from its corner as the menu's button does.
    _choice = navigator->open(choice, RouteOptions::dialog()
                                          .withBarrier(RouteBarrier::dimmed(AppStyle::kFloatMenuBarrier))
                                          .withDismissable(false)
                                          .withAlignment(QPointF(1, 1)));
}

void MapFloatMenu::closeChoice()
{
    // Exactly the choice: a detail may lie above it.
    if (Navigator *navigator = Navigator::of(this); navigator && _choice.isOpen()) {
        navigator->close(_choice);
    }
    // Reset even when there was nothing to close, so that choice() gives a null handle again.
    _choice = {};
}

void MapFloatMenu::place()
{
    const QWidget *area = parentWidget();
    // Uses kSize instead of the current size, which is fixed to it. In a parent of 1280 by 720 the
    // menu goes to x = 1152, y = 616.
    move(area->width() - kRightMargin - kSize, area->height() - kBottomMargin - kSize);
}

bool MapFloatMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    // The event is only observed: the base result lets the parent go on with its resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace hv
