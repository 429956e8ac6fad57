/*
 * Provides the building blocks from which the form's columns are put together: labelled fields,
 * pairs, text boxes bound to the form's controllers, and the listening that drives refresh. A
 * column's constructor adds its rows to the shared vertical layout first and calls followForm
 * last, since a change may call refresh from then on. Edits flow from a box into its controller,
 * and for optional boxes also as a notice to the form's notifier.
 */
#include "ui/rendezvous_point/rendezvous_point_form_column.h"

#include <utility>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpFormColumnNumberBoxWidth = 80;
// Between a field's label and its input.
constexpr int kRpFormColumnLabelGap = 4;

} // namespace

// The notifier is kept as a plain pointer taken from the container, so the provider must stay
// alive as long as the column does.
RendezvousPointFormColumn::RendezvousPointFormColumn(ProviderContainer &container, const QString &key, QWidget *parent)
    : QWidget(parent), _container(container), _form(&container.notifier(editingRendezvousPointProvider)),
      _rows(new QVBoxLayout(this))
{
    setObjectName(key);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(kRowGap * 2);
}

RendezvousPointFormColumn::~RendezvousPointFormColumn() = default;

// The returned box has no parent yet; the caller must add it to a layout, which then takes it
// over.
QWidget *RendezvousPointFormColumn::field(const QString &label, bool required, QWidget *input)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRpFormColumnLabelGap);
    layout->addWidget(FormDialog::labelRow(label, required));
    layout->addWidget(input);
    return box;
}

QWidget *RendezvousPointFormColumn::pair(QWidget *left, QWidget *right)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowGap * 2);
    // Equal stretch gives both halves the same share of the width, and the top alignment keeps
    // their labels level when one half is taller.
    layout->addWidget(left, 1, Qt::AlignTop);
    layout->addWidget(right, 1, Qt::AlignTop);
    return row;
}

QLineEdit *RendezvousPointFormColumn::textBox(const QString &key, const QString &hint, TextController *controller,
                                              int limit, bool optional)
{
    QLineEdit *edit = FormDialog::textBox(hint);
    edit->setObjectName(key);
    // Code points differ from QString's length: a character stored as a surrogate pair counts once
    // here but has length 2.
    CodePointLimitValidator::install(edit, limit);
    LineEditBinder::bind(edit, controller);
    if (optional) {
        reportEdits(edit);
    }
    return edit;
}

QLineEdit *RendezvousPointFormColumn::filteredBox(const QString &key, const QString &hint, TextController *controller,
                                                  InputFilter filter, bool optional)
{
    QLineEdit *edit = FormDialog::textBox(hint);
    edit->setObjectName(key);
    // No length validator is installed here; the callers' filters carry the limit themselves, as
    // in digitsOnly(5).
    LineEditBinder::bind(edit, controller, nullptr, std::move(filter));
    if (optional) {
        reportEdits(edit);
    }
    return edit;
}

void RendezvousPointFormColumn::reportEdits(QLineEdit *edit)
{
    // The signal `textEdited` is sent for the user's typing and not for setText, so text written
    // by the program does not count as an edit.
    connect(edit, &QLineEdit::textEdited, this, [this] { _form->onUnnessesarryTextChanged(); });
}

QWidget *RendezvousPointFormColumn::coordinateRow(const QString &key, bool latitude)
{
    return FormDialog::coordinateRow(key, _form->coordinates(), latitude, kRpFormColumnNumberBoxWidth, kRowGap);
}

void RendezvousPointFormColumn::followForm()
{
    // The old and new values are ignored, because refresh reads the state from the notifier
    // itself. The subscription is kept in a member, as the callback uses this column; a second
    // call would replace the first subscription.
    _following = _container.listen(editingRendezvousPointProvider, [this](const auto &, const auto &) { refresh(); });
}

} // namespace hv
