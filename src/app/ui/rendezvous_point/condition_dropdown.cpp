/*
 * Shows a combo box, a spinner or a blank page in the same place, depending on how far its data
 * has come. The binding reports what to show and showPage picks the page of the stacked layout;
 * with followBinding(false) the box stays in front whatever is reported. Owners fill the box
 * through setItems, and the user's choice leaves through picked.
 */
#include "ui/rendezvous_point/condition_dropdown.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/admin_form_dialog.h"

using namespace Qt::StringLiterals;

namespace hv {

ConditionDropdown::ConditionDropdown(const QString &objectName, int width, QWidget *parent)
    : QWidget(parent), _area(new QStackedLayout(this)), _loading(new QWidget),
      _box(AdminFormDialog::dropdown(QString())), _empty(new QWidget),
      _binding(new AsyncValueBinding(this, {OnLoading::spinner, OnFailure::retryDialog, FollowFrom::current, false}))
{
    _box->setObjectName(objectName);
    // A box the user may not change (a cs user's group, the fire headquarters before a base) reads as such.
    _box->setStyleSheet(_box->styleSheet() + u"QComboBox:disabled { background-color: #EEEEEE; color: #6C6C6C; }"_s);
    setFixedWidth(width);
    auto *spinner = new QVBoxLayout(_loading);
    spinner->setContentsMargins(0, 0, 0, 0);
    spinner->addWidget(new CircularProgressIndicator, 0, Qt::AlignCenter);
    // The height is the box's for all three pages, so switching between them does not move the
    // form around it.
    setFixedHeight(_box->minimumHeight());
    _area->addWidget(_loading);
    _area->addWidget(_box);
    _area->addWidget(_empty);
    _area->setCurrentWidget(_box);
    // QComboBox emits activated for a choice by the user, not for an index set in code, so
    // setItems does not come back as a pick.
    connect(_box, &QComboBox::activated, this, &ConditionDropdown::picked);
    _binding->onShown([this](AsyncValueBinding::Shown shown) { showPage(shown); });
}

ConditionDropdown::~ConditionDropdown() = default;

void ConditionDropdown::followBinding(bool follows)
{
    _follows = follows;
    showPage(_shown);
}

void ConditionDropdown::showPage(AsyncValueBinding::Shown shown)
{
    // Remembered even while the binding is not followed, so followBinding(true) can show the
    // latest report at once.
    _shown = shown;
    if (!_follows || shown == AsyncValueBinding::Shown::content) {
        _area->setCurrentWidget(_box);
    } else {
        _area->setCurrentWidget(shown == AsyncValueBinding::Shown::loading ? _loading : _empty);
    }
}

void ConditionDropdown::setItems(const QStringList &texts, int current)
{
    // Clearing and refilling move the current index; blocking signals hides those steps from
    // listeners.
    const QSignalBlocker quiet(_box);
    _box->clear();
    _box->addItems(texts);
    _box->setCurrentIndex(current);
}

void ConditionDropdown::setUsable(bool usable)
{
    _box->setEnabled(usable);
}

} // namespace hv
