/*
 * Joins a combo box, the StatePages around it and an AsyncValueBinding into one form field. The
 * binding's state passes through the pages and leaves as listShown, while a pick goes straight
 * from the box to picked. The texts come from the owner through setItems(), usually out of its
 * onData callback.
 */
#include "ui/common/kit/bound_dropdown.h"

#include <QComboBox>
#include <QVBoxLayout>

#include "ui/common/kit/form_dialog.h"
#include "ui/common/kit/state_pages.h"

using namespace Qt::StringLiterals;

namespace hv {

// Members are initialised in the order the header declares them, so _box must stay ahead of
// _pages, which is built around it.
BoundDropdown::BoundDropdown(const QString &objectName, const QString &hint, bool dismissableError, QWidget *parent)
    : QWidget(parent), _box(FormDialog::dropdown(hint)), _pages(new StatePages(_box)),
      _binding(new AsyncValueBinding(
          this, {OnLoading::spinner, OnFailure::retryDialog, FollowFrom::current, dismissableError}))
{
    _box->setObjectName(objectName);
    _pages->setPageNames(objectName + u"Loading"_s, objectName + u"Empty"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);
    // The spinner and the failure page take the box's place, so the form around it never moves.
    setFixedHeight(_box->minimumHeight());
    // Wired up in the constructor because bind() can apply the provider's current value at once,
    // and that first listShown must not be lost.
    _pages->follow(_binding);
    connect(_pages, &StatePages::bindingShown, this, [this](AsyncValueBinding::Shown shown) {
        if (shown == AsyncValueBinding::Shown::content) {
            emit listShown();
        }
    });
    // activated, not currentIndexChanged: only the user's picks count, not the refills.
    connect(_box, &QComboBox::activated, this, &BoundDropdown::picked);
}

BoundDropdown::~BoundDropdown() = default;

bool BoundDropdown::showsList() const
{
    return _binding->shown() == AsyncValueBinding::Shown::content;
}

void BoundDropdown::followBinding(bool follows)
{
    _pages->setFollowing(follows);
}

void BoundDropdown::setItems(const QStringList &texts, int current)
{
    FormDialog::setItems(_box, texts, current);
}

void BoundDropdown::setHint(const QString &hint)
{
    _box->setPlaceholderText(hint);
}

void BoundDropdown::setUsable(bool usable)
{
    _box->setEnabled(usable);
}

} // namespace hv
