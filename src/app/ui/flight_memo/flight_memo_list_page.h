#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "model/entity/flight_memo.h"
#include "state/provider_element.h"
#include "ui/common/kit/async_value_binding.h"

class QCheckBox;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace hv {

class ProviderContainer;

// A square outlined button with a white icon; a tap acts only while active.
class PagerButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagerButton)

public:
    PagerButton(char16_t icon, std::function<void()> action, bool active, QWidget *parent = nullptr);
    ~PagerButton() override;
    [[nodiscard]] bool isActive() const { return _active; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    char16_t _icon;
    std::function<void()> _action;
    bool _active;
};

// First, back, "page / pages", next, last.
class FlightMemoPager final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoPager)

public:
    explicit FlightMemoPager(ProviderContainer &container, QWidget *parent = nullptr);
    ~FlightMemoPager() override;
};

// One past memo: its tick box (editing only) and its date, which opens the memo's view.
class FlightMemoItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoItem)

public:
    FlightMemoItem(ProviderContainer &container, int page, const FlightMemo &memo, bool editable, bool ticked,
                   QWidget *parent = nullptr);
    ~FlightMemoItem() override;

    [[nodiscard]] qint64 flightMemoId() const { return _id; }
    // Shows the selection without reporting it back.
    void setTicked(bool ticked);

private:
    qint64 _id;
    QCheckBox *_box = nullptr;
};

// "すべて選択" over the memos of one page.
class SelectAllFlightMemoItem final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectAllFlightMemoItem)

public:
    SelectAllFlightMemoItem(ProviderContainer &container, int page, const QList<qint64> &ids, bool ticked,
                            QWidget *parent = nullptr);
    ~SelectAllFlightMemoItem() override;

    void setTicked(bool ticked);

private:
    QCheckBox *_box;
};

// The history tab: the past memos 100 a page with the pager, ticked and deleted together by cs users online.
class FlightMemoListPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlightMemoListPage)

public:
    explicit FlightMemoListPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~FlightMemoListPage() override;

private:
    void followSelections();
    // The binding's page, unless a deletion runs (the spinner) or was refused (the failure text).
    void showPage();
    void refresh();
    // The tick boxes follow the selection in place: rebuilding the rows would move the list under the pointer.
    void updateTicks();
    QCoro::Task<> confirmDeletion();

    ProviderContainer &_container;
    AsyncValueBinding *_binding;
    QStackedLayout *_pages;
    QWidget *_errorText;
    QVBoxLayout *_controls = nullptr;
    QVBoxLayout *_rows = nullptr;
    QScrollArea *_scroll = nullptr;
    std::vector<ProviderSubscription> _listening;
    std::vector<ProviderSubscription> _selections;
    AsyncValueBinding::Shown _bound = AsyncValueBinding::Shown::loading;
    bool _refreshQueued = false;
};

} // namespace hv
