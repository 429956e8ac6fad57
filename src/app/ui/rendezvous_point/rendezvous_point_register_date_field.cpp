#include "ui/rendezvous_point/rendezvous_point_register_date_field.h"

#include <algorithm>
#include <memory>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/util/date_formatter.h"
#include "state/detach.h"
#include "ui/caution/caution_cancel_button.h"
#include "ui/common/app_look_and_feel.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/alert_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpRegisterDateFieldFieldHeight = 48;
constexpr int kRpRegisterDateFieldButtonWidth = 140;

// The picker's route: a calendar within the range, in the program's locale, "キャンセル" and "OK". It opens on the
// held date, selected; a held date outside the range opens on the nearest end, and an OK without a pick keeps
// the held date, since a confirm would otherwise store a date nobody chose. A click or Enter on a day is a pick,
// also on the day already selected, for which the calendar reports no change of selection.
class RegisterDatePicker final : public AlertDialog
{
public:
    RegisterDatePicker(QDate held, std::pair<QDate, QDate> range)
    {
        setObjectName(u"registerDatePicker"_s);
        markFirstFocus();
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(u"registerDateCalendar"_s);
        // Set on the calendar itself: it would otherwise take the locale of the window it is shown in, and a
        // locale that changes after it was built shifts its highlighted day off the selected one.
        calendar->setLocale(appLocale());
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setDateRange(range.first, range.second);
        calendar->setSelectedDate(std::clamp(held, range.first, range.second));
        const bool heldOutside = held < range.first || held > range.second;
        auto picked = std::make_shared<bool>(false);
        const auto pick = [picked] { *picked = true; };
        connect(calendar, &QCalendarWidget::selectionChanged, this, pick);
        connect(calendar, &QCalendarWidget::clicked, this, pick);
        connect(calendar, &QCalendarWidget::activated, this, pick);
        column()->addWidget(calendar);
        QHBoxLayout *buttons = addButtonRow();
        auto *cancel = new CautionCancelButton;
        cancel->setFixedWidth(kRpRegisterDateFieldButtonWidth);
        buttons->addWidget(cancel);
        auto *done = new GradientButton(u"OK"_s, kRpRegisterDateFieldButtonWidth);
        done->setObjectName(u"okButton"_s);
        buttons->addWidget(done);
        connect(done, &GradientButton::clicked, this, [this, calendar, heldOutside, picked] {
            if (Navigator *navigator = Navigator::of(this)) {
                if (heldOutside && !*picked) {
                    navigator->close(this);
                } else {
                    navigator->close(this, calendar->selectedDate());
                }
            }
        });
    }
};

} // namespace

std::pair<QDate, QDate> registerDateRange(const QDateTime &now)
{
    const int year = now.toLocalTime().date().year();
    return {QDate(year - 1, 1, 1), QDate(year + 1, 12, 31)};
}

SelectRegisterDateField::SelectRegisterDateField(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _button(new QPushButton)
{
    _button->setObjectName(u"registerDateButton"_s);
    _button->setFlat(true);
    _button->setFixedHeight(kRpRegisterDateFieldFieldHeight);
    _button->setCursor(Qt::PointingHandCursor);
    AppStyle::kBody.apply(_button);
    _button->setStyleSheet(u"text-align: left; padding-left: 12px; border: 1px solid %1; border-radius: 4px;"_s.arg(
        AppStyle::kThemeDisabled.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_button);
    connect(_button, &QPushButton::clicked, this, [this] { detach(pick()); });
    _form = container.listen(editingRendezvousPointProvider, [this](const auto &, const auto &) { refresh(); });
    refresh();
}

SelectRegisterDateField::~SelectRegisterDateField() = default;

void SelectRegisterDateField::refresh()
{
    const std::optional<QDateTime> date = _container.read(editingRendezvousPointProvider).registerDate;
    _button->setText(DateFormatter::dateStringForViewFromDateTime(date.value_or(_container.clock().now())));
}

QCoro::Task<> SelectRegisterDateField::pick()
{
    const QPointer<SelectRegisterDateField> self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    const QDateTime now = _container.clock().now();
    const std::optional<QDateTime> shown = _container.read(editingRendezvousPointProvider).registerDate;
    // The day in the date's own zone, as the button shows it and the body sends it.
    auto *picker = new RegisterDatePicker(shown.value_or(now).date(), registerDateRange(now));
    QCoro::Task<std::optional<QDate>> picking =
        navigator->push<QDate>(picker, RouteOptions::dialog().withDismissable(false));
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self || !picked) {
        co_return;
    }
    _container.notifier(editingRendezvousPointProvider).onRegisterDateChanged(picked->startOfDay());
}

} // namespace hv
