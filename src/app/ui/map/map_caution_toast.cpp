/*
 * Draws a rounded notice with a message and a cancel button and keeps it centred above the bottom
 * edge of its parent. The constructor fills the row, takes the size from it once and then filters
 * the parent's events, so that each resize of the parent runs place() again. The button only runs
 * the callback given at construction; nothing here hides or deletes the toast.
 */
#include "ui/map/map_caution_toast.h"

#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/common/app_style.h"
#include "ui/common/kit/outlined_button.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMapCautionToastRadius = 48;
constexpr QMargins kMapCautionToastPadding{32, 16, 32, 16};
constexpr int kMapCautionToastGap = 32;
constexpr QMargins kCancelPadding{37, 15, 37, 15};
constexpr TextStyle kMessage{17, QFont::Bold, AppStyle::kWhite};
constexpr TextStyle kCancelLabel{18, QFont::Black, AppStyle::kWhite};

} // namespace

MapCautionToast::MapCautionToast(std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), _onCancel(std::move(onCancel))
{
    setObjectName(u"mapCautionToast"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kMapCautionToastPadding);
    row->setSpacing(kMapCautionToastGap);
    row->addWidget(kMessage.label(u"注意情報の場所をクリックしてください"_s));
    const QString cancelText = u"キャンセル"_s;
    const QFontMetrics metrics(kCancelLabel.font());
    // The button's size comes from its text: the text width plus 74 and the line height plus 30.
    const QSize cancelSize(metrics.horizontalAdvance(cancelText) + kCancelPadding.left() + kCancelPadding.right(),
                           metrics.height() + kCancelPadding.top() + kCancelPadding.bottom());
    const ButtonStyle style{AppStyle::kWhite, AppStyle::kWhite, Qt::transparent, 16, cancelSize};
    auto *cancel = new OutlinedButton(cancelText, style, kCancelLabel);
    cancel->setObjectName(u"mapCautionToastCancel"_s);
    row->addWidget(cancel);
    // onCancel must be callable: an empty std::function throws when it is run.
    connect(cancel, &QAbstractButton::clicked, this, [this] { _onCancel(); });
    // Must come before place(), which reads width() and height().
    adjustSize();
    if (parent) {
        parent->installEventFilter(this);
        place();
    }
}

MapCautionToast::~MapCautionToast() = default;

void MapCautionToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppStyle::kCautionToastBackground);
    // Half the height caps the radius, so a toast 80 px high gets 40 instead of 48 and its ends
    // are full half circles.
    const qreal radius = std::min<qreal>(kMapCautionToastRadius, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void MapCautionToast::place()
{
    // Needs a parent; both callers make sure of one. In a parent of 1000 by 800, a toast of 400 by
    // 80 goes to x = 300, y = 696.
    const QWidget *area = parentWidget();
    move((area->width() - width()) / 2, area->height() - kBottomMargin - height());
}

bool MapCautionToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace hv
