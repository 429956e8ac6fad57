#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "state/async_value.h"
#include "state/provider.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/request_overlay.h"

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
    // False keeps "編集" and puts an empty slot of its size in place of "削除".
    bool canDelete = true;
};

// The body of an administration page: the title row (title, "登録" with the add icon), and a white rounded
// panel holding the dark header and the rows, each followed by a divider. The area under the header follows
// the list's state: a centred spinner while it loads, the rows, or nothing after a failure, with exactly one
// "データの取得に失敗しました。" retry dialog for each failure (a failure already there when the list binds
// counts; a failing retry is a new failure): the AsyncValueBinding policies OnLoading::spinner and
// OnFailure::retryDialog. The rows are widgets: every cell is an ElidedLabel named by its
// column. The view stops following the list once its route is removed.
//
//   auto *list = new AdminListView(u"拠点管理"_s, columns);
//   list->bindRecords(container, locationNotifierProvider, &rowsOf, [this] { reload(); },
//                     [this](const std::shared_ptr<Location> &location) { openForm(location); },
//                     [this](const std::shared_ptr<Location> &location) { detach(openDeletion(location)); });
//   connect(list, &AdminListView::registerClicked, this, [this] { openForm(nullptr); });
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
        using Record = typename ListOf<typename P::Element::Value>::Record;
        _binding->setRetry(std::move(retry));
        _binding->bind(container, provider,
                       [this, toRows](const QList<Record> &records) mutable { showRows(toRows(records)); });
    }

    // As bind, and hands the record of the row pressed to onEdit, and to onDelete on the next turn while the
    // page is still shown (the list may have been reloaded meanwhile; the record is the one that was pressed).
    template <class P, class ToRows, class OnEdit, class OnDelete>
    void bindRecords(ProviderContainer &container, const P &provider, ToRows toRows, std::function<void()> retry,
                     OnEdit onEdit, OnDelete onDelete)
    {
        using Record = typename ListOf<typename P::Element::Value>::Record;
        auto shown = std::make_shared<QList<Record>>();
        bind(
            container, provider,
            [shown, toRows](const QList<Record> &records) mutable {
                *shown = records;
                return toRows(records);
            },
            std::move(retry));
        connect(this, &AdminListView::editClicked, this, [shown, onEdit](int row) mutable {
            if (row >= 0 && row < shown->size()) {
                onEdit(shown->at(row));
            }
        });
        connect(this, &AdminListView::deleteClicked, this, [this, shown, onDelete](int row) {
            if (row >= 0 && row < shown->size()) {
                whileShown(this, [onDelete, record = shown->at(row)]() mutable { onDelete(record); });
            }
        });
    }

    // Shows the rows directly (for a list that is not an AsyncValue).
    void showRows(const QList<AdminRow> &rows);
    void showLoading();
    // The empty area after a failure (the binding asks to load again).
    void showFailure();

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

private:
    template <class Value>
    struct ListOf;
    template <class T>
    struct ListOf<AsyncValue<QList<T>>> {
        using Record = T;
    };

    QWidget *buildHeader() const;
    QWidget *buildRow(int index, const AdminRow &row);
    QWidget *rowButtons(int index, bool canDelete);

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
    // Spinner on every load, one retry dialog per failure.
    AsyncValueBinding *_binding;
};

} // namespace hv
