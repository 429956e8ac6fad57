#pragma once

#include <utility>

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "state/provider.h"

class QPushButton;

namespace hv {

// The register date's picker range: 1 January of the year before `now` to 31 December of the year after.
[[nodiscard]] std::pair<QDate, QDate> registerDateRange(const QDateTime &now);

// The register date as a flat "yyyy/MM/dd" button that opens a date picker over the navigator.
class SelectRegisterDateField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectRegisterDateField)

public:
    explicit SelectRegisterDateField(ProviderContainer &container, QWidget *parent = nullptr);
    ~SelectRegisterDateField() override;

private:
    void refresh();
    QCoro::Task<> pick();

    ProviderContainer &_container;
    QPushButton *_button;
    ProviderSubscription _form;
};

} // namespace hv
