#pragma once

#include <QString>
#include <QWidget>

#include "state/provider.h"
#include "ui/common/input_filters.h"

class QLineEdit;
class QVBoxLayout;

namespace hv {

class EditingRendezvousPointNotifier;
class TextController;

// One of the rendezvous-point form's three columns: its fields top to bottom over the form's state, which the
// form keeps alive while it shows. The rows the columns share are built here.
class RendezvousPointFormColumn : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointFormColumn)

public:
    ~RendezvousPointFormColumn() override;

protected:
    RendezvousPointFormColumn(ProviderContainer &container, const QString &key, QWidget *parent);

    [[nodiscard]] ProviderContainer &container() const { return _container; }
    [[nodiscard]] EditingRendezvousPointNotifier &form() const { return *_form; }
    [[nodiscard]] QVBoxLayout *rows() const { return _rows; }

    // A labelled input below its label.
    static QWidget *field(const QString &label, bool required, QWidget *input);
    // Two labelled inputs side by side.
    static QWidget *pair(QWidget *left, QWidget *right);
    // A one-line box bound to `controller`, cut at `limit` code points; an optional field's edits re-evaluate
    // the form (the required ones report through their controllers).
    QLineEdit *textBox(const QString &key, const QString &hint, TextController *controller, int limit, bool optional);
    // A one-line box that admits what `filter` lets through; `optional` as for textBox.
    QLineEdit *filteredBox(const QString &key, const QString &hint, TextController *controller, InputFilter filter,
                           bool optional);
    // The latitude's or the longitude's degrees, minutes and seconds.
    QWidget *coordinateRow(const QString &key, bool latitude);
    // Calls `refresh` on every change of the form's state, from now on.
    void followForm();
    virtual void refresh() {}

    // Between two rows, and half of it between the rows of one field.
    static constexpr int kRowGap = 8;

private:
    void reportEdits(QLineEdit *edit);

    ProviderContainer &_container;
    EditingRendezvousPointNotifier *_form;
    QVBoxLayout *_rows;
    ProviderSubscription _following;
};

} // namespace hv
