#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "state/async_value.h"
#include "state/provider.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/record_list_delegate.h"
#include "ui/common/kit/record_table_model.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/named_parts.h"

class QHBoxLayout;
class QListView;
class QVBoxLayout;

namespace hv {

struct Auth;
class GradientButton;
class ManagementListHeader;
class StatePages;

// The body of every management page (bases, groups, accounts, attributes, rendezvous points): the title row (title,
// "登録" with the add icon), and a white rounded panel holding the dark header and the rows, each followed by a
// divider. The rows are a RecordTableModel over the provider's list in a list view whose delegate paints the cells (cut
// to the column's lines) and each row's "編集" and "削除" buttons; no row has a widget. The area under the header
// follows the list's state: a centred spinner while it loads, the rows, or nothing after a failure, with exactly one
// "データの取得に失敗しました。" retry dialog for each failure (a failure already there when the list binds
// counts; a failing retry is a new failure): the AsyncValueBinding policies OnLoading::spinner and
// OnFailure::retryDialog. The view stops following the list once its route is removed.
//
//   auto *list = new ManagementListView(u"拠点管理"_s, {{u"locationName"_s, 0, 3}, {u"prefectureName"_s, 96}});
//   list->bindRecords(container, locationNotifierProvider,
//                     {RecordColumn<Location>::text(u"拠点名"_s, &nameOf), ...}, [this] { reload(); },
//                     [this](const std::shared_ptr<Location> &location) { openForm(location); },
//                     [this](const std::shared_ptr<Location> &location) { detach(openDeletion(location)); });
//   connect(list, &ManagementListView::registerClicked, this, [this] { openForm(nullptr); });
class ManagementListView final : public QWidget, public NamedParts
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManagementListView)

    // The entry and the record type of a provider's AsyncValue<QList<T>>.
    template <class Value>
    struct ItemOf;
    template <class T>
    struct ItemOf<AsyncValue<QList<T>>> {
        using Item = T;
        using Record = typename RecordTableModel<T>::RecordType;
    };

public:
    enum class Shown { loading, rows, empty };

    ManagementListView(const QString &title, QList<ListColumn> columns, QWidget *parent = nullptr);
    ~ManagementListView() override;

    // The model answers this role with whether a row offers "削除".
    static constexpr int kDeletableRole = RecordTableModelBase::kRawRole + 1;

    // Follows a provider whose value is AsyncValue<QList<T>> from its current value on; `take` hands a list
    // that came to the model. retry runs when the user asks to load again.
    template <class P, class Take>
    void bind(ProviderContainer &container, const P &provider, Take take, std::function<void()> retry)
    {
        using Item = typename ItemOf<typename P::Element::Value>::Item;
        _container = &container;
        _binding->setRetry(std::move(retry));
        _binding->bind(container, provider, [take](const QList<Item> &items) mutable { take(items); });
    }

    // As bind, into a model of these columns (in the order of the column table), and hands the record of the
    // row pressed to onEdit, and to onDelete on the next turn while the page is still shown (the list may have
    // been reloaded meanwhile; the record is the one that was pressed). A row whose record `deletable` refuses
    // keeps "編集" and an empty slot in place of "削除".
    template <class P, class OnEdit, class OnDelete>
    void bindRecords(ProviderContainer &container, const P &provider,
                     QList<RecordColumn<typename ItemOf<typename P::Element::Value>::Record>> columns,
                     std::function<void()> retry, OnEdit onEdit, OnDelete onDelete,
                     std::function<bool(const typename ItemOf<typename P::Element::Value>::Record &)> deletable = {})
    {
        using Item = typename ItemOf<typename P::Element::Value>::Item;
        auto *model = new RecordTableModel<Item>(std::move(columns), this);
        if (deletable) {
            model->setRowRole(kDeletableRole, [deletable](const auto &record) { return QVariant(deletable(record)); });
        }
        setModel(model);
        bind(
            container, provider, [model](const QList<Item> &items) { model->setRecords(items); }, std::move(retry));
        connect(this, &ManagementListView::editClicked, this, [model, onEdit](int row) mutable {
            if (row >= 0 && row < model->rowCount()) {
                onEdit(model->recordAt(row));
            }
        });
        connect(this, &ManagementListView::deleteClicked, this, [this, model, onDelete](int row) {
            if (row >= 0 && row < model->rowCount()) {
                whileShown(this, [onDelete, record = model->recordAt(row)]() mutable { onDelete(record); });
            }
        });
    }

    // Taken when a page opens a dialog from the list (right before it pushes it), and asked once the dialog has
    // closed whether the page may reload the list: only when the list was still shown as the dialog closed and
    // the user signed in when it opened still is, with no logout on its way. A dialog closed by a sign-out (a 401, a
    // logout) must send no request without credentials.
    //
    //   const ManagementListView::AfterDialog after = _list->afterDialog();
    //   co_await DeleteLocationPage::open(...);
    //   if (self && after.mayReload()) { reload(); }
    class AfterDialog final
    {
    public:
        [[nodiscard]] bool mayReload() const;

    private:
        friend class ManagementListView;
        AfterDialog(const ManagementListView *list, std::shared_ptr<const Auth> session);

        struct Watch;

        QPointer<const ManagementListView> _list;
        std::shared_ptr<const Auth> _session;
        std::shared_ptr<Watch> _watch;
    };
    [[nodiscard]] AfterDialog afterDialog() const;

    enum class TitleSide { afterTitle, beforeRegister };

    // Screen parts around the list: a widget between the title row and the panel (a search area); a button in
    // the title row, after the title or before "登録"; a widget in the header in place of a column's title (a
    // tick box, a sort cell), and one over the row buttons' end of the header (a pager). Each is owned by the
    // view from then on.
    void setSearchArea(QWidget *area);
    void addTitleButton(QWidget *button, TitleSide side);
    void setHeaderWidget(const QString &key, QWidget *widget);
    void setHeaderTrailing(QWidget *widget);

    // The name of the rows' view, as a screen's design gives it, and of the area inside it that holds the
    // painted rows (the design's column of rows).
    void setListName(const QString &name);
    void setRowsName(const QString &name);
    void setRegisterButtonName(const QString &name);
    // The row buttons' names for the test mode: `<edit><row>` and `<delete><row>`.
    void setRowButtonNames(const QString &edit, const QString &del);
    [[nodiscard]] std::optional<QRect> namedPartOnScreen(const QString &name) const override;

    // The binding's page: the spinner, the rows, or the empty area after a failure.
    [[nodiscard]] Shown shown() const;
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] GradientButton *registerButton() const { return _register; }

    // What the rows show, found by the column keys (lookups of tests and of the test mode).
    [[nodiscard]] QListView *rowsView() const { return _view; }
    [[nodiscard]] QAbstractItemModel *model() const;
    // The records bindRecords shows, in row order; empty before them or for another model.
    template <class Item>
    [[nodiscard]] QList<Item> records() const
    {
        const auto *shown = dynamic_cast<const RecordTableModel<Item> *>(model());
        return shown ? shown->records() : QList<Item>();
    }
    [[nodiscard]] QString cellText(int row, const QString &key) const;
    // The first row whose cell in that column reads `text`; -1 without one.
    [[nodiscard]] int rowWhere(const QString &key, const QString &text) const;
    // The lines the cell shows at the list's width.
    [[nodiscard]] QStringList visibleLines(int row, const QString &key) const;
    // Where the cell's text and the row's button of that label sit on the rows' viewport; empty when the row
    // does not show it.
    [[nodiscard]] QRect cellRect(int row, const QString &key) const;
    [[nodiscard]] QRect buttonRect(int row, const QString &label) const;

signals:
    void registerClicked();
    void editClicked(int row);
    void deleteClicked(int row);
    // A link or tick box of a column of that key was pressed.
    void cellClicked(int row, const QString &key);
    // A value came and the rows show it (each time, also a list equal to the last).
    void contentShown();

private:
    void setModel(RecordTableModelBase *model);

    GradientButton *_register;
    QVBoxLayout *_page;
    QHBoxLayout *_titleRow;
    ManagementListHeader *_header;
    QListView *_view;
    RecordListDelegate *_delegate;
    StatePages *_area;
    QString _editName;
    QString _deleteName;
    // Spinner on every load, one retry dialog per failure.
    AsyncValueBinding *_binding;
    // The container of the bound list, for the session a dialog opens under.
    ProviderContainer *_container = nullptr;
};

} // namespace hv
