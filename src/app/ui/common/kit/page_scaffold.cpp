/*
 * Stacks a fixed-height title bar over a body that takes the remaining height, and paints the
 * white ground and the rule behind both. The constructor builds the two layouts that derived pages
 * fill, one at the end of the bar and one in the body. The bar's back button calls the virtual
 * back(), which by default asks the page's Navigator to close it.
 */
#include "ui/common/kit/page_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/common/app_style.h"
#include "ui/common/kit/ink_button.h"
#include "ui/common/navigator.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kTitleBarHeight = 64;
constexpr int kTitleBarPadding = 8;
constexpr int kBackButtonSize = 48;
constexpr int kBodyPadding = 24;
constexpr qreal kChevronStroke = 2.5;

// A round button with a left-pointing chevron.
class BackButton final : public InkButton
{
public:
    BackButton()
    {
        setObjectName(u"backButton"_s);
        setFixedSize(kBackButtonSize, kBackButtonSize);
    }
    Q_DISABLE_COPY_MOVE(BackButton)
    ~BackButton() override = default;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath chevron;
        // At 48 px the chevron runs from about (26.9, 15.4) to its tip at (18.2, 24) and back out
        // to (26.9, 32.6).
        chevron.moveTo(box.width() * 0.56, box.height() * 0.32);
        chevron.lineTo(box.width() * 0.38, box.height() * 0.5);
        chevron.lineTo(box.width() * 0.56, box.height() * 0.68);
        painter.setPen(QPen(isEnabled() ? AppStyle::kBlack : AppStyle::kThemeDisabled, kChevronStroke, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
        QPainterPath shape;
        shape.addEllipse(box);
        paintInk(painter, shape, AppStyle::kBlack);
    }
};

} // namespace

// The two layouts start without a parent; addLayout and setLayout below attach them to the widget
// tree, which then owns them.
PageScaffold::PageScaffold(const QString &title, QWidget *parent)
    : QWidget(parent), _title(AppStyle::kTitle.label(title)), _actions(new QHBoxLayout), _body(new QVBoxLayout)
{
    auto *bar = new QWidget;
    bar->setObjectName(u"pageTitleBar"_s);
    bar->setFixedHeight(kTitleBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(kTitleBarPadding, 0, kTitleBarPadding, 0);
    row->setSpacing(kTitleBarPadding);
    auto *back = new BackButton;
    // The signal reaches a derived page's override of back(), so such a page needs no connection
    // of its own.
    connect(back, &QAbstractButton::clicked, this, &PageScaffold::back);
    row->addWidget(back);
    _title->setObjectName(u"pageTitle"_s);
    row->addWidget(_title, 1);
    _actions->setSpacing(AppStyle::kButtonSpacing);
    row->addLayout(_actions);

    auto *content = new QWidget;
    content->setObjectName(u"pageBody"_s);
    _body->setContentsMargins(kBodyPadding, kBodyPadding, kBodyPadding, kBodyPadding);
    content->setLayout(_body);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(content, 1);
}

PageScaffold::~PageScaffold() = default;

QString PageScaffold::title() const
{
    return _title->text();
}

void PageScaffold::setTitle(const QString &title)
{
    _title->setText(title);
}

void PageScaffold::back()
{
    // Without a Navigator around the page, back does nothing.
    if (Navigator *navigator = Navigator::of(this)) {
        navigator->close(this);
    }
}

void PageScaffold::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The bar and the body are plain widgets that by default paint no background, so this fill and
    // the rule show through them.
    painter.fillRect(rect(), AppStyle::kWhite);
    // The rule under the title bar.
    painter.fillRect(QRect(0, kTitleBarHeight - 1, width(), 1), AppStyle::kDivider);
}

} // namespace hv
