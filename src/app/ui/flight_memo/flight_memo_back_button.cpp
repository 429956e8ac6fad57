/*
 * Lays out the head of a sub-page as arrow, centred title and blank. A mouse release on the arrow
 * runs the callback it was built with. That callback asks the flight memo panel's notifier to
 * close the sub-page.
 */
#include "ui/flight_memo/flight_memo_back_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/common/app_style.h"
#include "ui/common/elided_label.h"
#include "ui/common/menu/stack_menu_white_title.h"
#include "ui/flight_memo/flight_memo_home_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kArrow = 52;

// The arrow picture as a button.
class BackArrow final : public QLabel
{
public:
    explicit BackArrow(std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        setObjectName(u"FlightMemoBackArrow"_s);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kArrow, kArrow);
        // The label is made only for its pixmap; setPixmap() keeps its own share of it, so the
        // label can go.
        const QLabel *image = AppStyle::imageLabel(u"asset/image/search_back_52px.png", kArrow);
        setPixmap(image->pixmap());
        delete image;
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed, so dragging off the arrow before
        // letting go cancels the tap.
        if (rect().contains(event->position().toPoint())) {
            _onTap();
        }
    }

private:
    std::function<void()> _onTap;
};

} // namespace

FlightMemoBackButton::FlightMemoBackButton(ProviderContainer &container, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"FlightMemoBackButton"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Held by reference: the container must outlive the arrow.
    row->addWidget(new BackArrow([&container] { container.read(flightMemoPanelNotifierProvider)->closeSubPage(); }));
    row->addWidget(stackMenuWhiteTitle(title), 1, Qt::AlignCenter);
    // As wide as the arrow, so the title is centred on the whole row.
    row->addSpacing(kArrow);
}

FlightMemoBackButton::~FlightMemoBackButton() = default;

} // namespace hv
