#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "state/async_value.h"
#include "state/provider.h"

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace hv {

class GradientButton;

// One column of an administration list: its header title, its width (0 makes it take the free width, in
// proportion to `stretch`), how many lines a cell shows before it is cut with an ellipsis, and the prefix of
// its cells' objectNames (the cell of row 3 is `<key>3`).
struct AdminColumn {
    QString title;
    QString key;
    int width = 0;
    int stretch = 1;
    int lines = 2;
};

// One row: its cells in column order, and whether it offers "編集" and "削除" (without them the row keeps an
// empty slot of their size, so the columns stay aligned).
struct AdminRow {
    QStringList cells;
    bool hasButtons = true;
};

// The body of an administration page: the title row (title, "登録" with the add icon), and a white rounded
// panel holding the dark header and the rows, each followed by a divider. The area under the header follows
// the list's state: a centred spinner while it loads, the rows, or nothing after a failure, with exactly one
// "データの取得に失敗しました。" retry dialog for each failure (a failure already there when the list binds
// counts; a failing retry is a new failure). The rows are widgets: every cell is an ElidedLabel named by its
// column. The view stops following the list once its route is removed.
//
//   auto *list = new AdminListView(u"拠点管理"_s, columns);
//   list->bind(container, locationNotifierProvider,
//              [this](const QList<std::shared_ptr<Location>> &locations) { _shown = locations; return rows(); },
//              [&container] { detach(container.notifier(locationNotifierProvider).fetchLocations()); });
//   connect(list, &AdminListView::editClicked, this, [this](int row) { edit(_shown.at(row)); });
class AdminListView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminListView)

public:
    enum class Shown { loading, rows, empty };

    AdminListView(const QString &title, QList<AdminColumn> columns, QWidget *parent = nullptr);
    ~AdminListView() override;

    // Follows a provider whose value is AsyncValue<QList<T>> from its current value on. toRows turns the list
    // into rows (the page keeps the list to map a row number back to its record); retry runs when the user
    // asks to load again.
    template <class P, class ToRows>
    void bind(ProviderContainer &container, const P &provider, ToRows toRows, std::function<void()> retry)
    {
        using Value = typename P::Element::Value;
        _retry = std::move(retry);
        _subscription = container.listen(
            provider, [this, toRows](const Value &, const Value &next) mutable { apply(next, toRows); });
        apply(container.read(provider), toRows);
    }

    // Shows the rows directly (for a list that is not an AsyncValue).
    void showRows(const QList<AdminRow> &rows);
    void showLoading();
    // The empty area after a failure, with its retry dialog once per failure.
    void showFailure();
    // The failure is over (data or a new load): the next failure asks again.
    void clearFailure() { _failed = false; }

    // Names for tests, as a screen's design gives them.
    void setListName(const QString &name);
    // Each row's widget is `<prefix><row>`.
    void setRowNamePrefix(const QString &prefix) { _rowPrefix = prefix; }
    void setRegisterButtonName(const QString &name);
    // The row buttons are named `<edit>` and `<delete>`, followed by the row number when asked.
    void setRowButtonNames(const QString &edit, const QString &del, bool withRowNumber);

    [[nodiscard]] Shown shown() const { return _shown; }
    [[nodiscard]] int rowCount() const { return _rowCount; }
    [[nodiscard]] GradientButton *registerButton() const { return _register; }

signals:
    void registerClicked();
    void editClicked(int row);
    void deleteClicked(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    template <class T, class ToRows>
    void apply(const AsyncValue<QList<T>> &value, ToRows &toRows)
    {
        if (value.isLoading()) {
            clearFailure();
            showLoading();
        } else if (value.hasError()) {
            showFailure();
        } else if (value.hasValue()) {
            clearFailure();
            showRows(toRows(*value.value()));
        }
    }

    QWidget *buildHeader() const;
    QWidget *buildRow(int index, const AdminRow &row);
    QWidget *rowButtons(int index);
    QCoro::Task<> askRetry();
    void watchRouteRemoval();

    QList<AdminColumn> _columns;
    GradientButton *_register;
    QStackedLayout *_area;
    QWidget *_loading;
    QScrollArea *_scroll;
    QWidget *_empty;
    QString _rowPrefix;
    std::optional<QString> _editName;
    std::optional<QString> _deleteName;
    bool _numberButtons = false;
    Shown _shown = Shown::loading;
    int _rowCount = 0;
    bool _failed = false;
    bool _watchingRoute = false;
    std::function<void()> _retry;
    ProviderSubscription _subscription;
};

} // namespace hv
