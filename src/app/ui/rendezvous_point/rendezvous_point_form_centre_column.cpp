/*
 * Builds the middle part of the form once and then redraws two things on each change of the form's
 * state: the duplicate note and the fire-headquarters dropdown. The other inputs are bound to the
 * form's controllers or built as fields of their own. The dropdown has a second source, an
 * asynchronous list for the current prefecture, so both the form's changes and the list's progress
 * end in showFireHeadquarters. That method draws from the members the binding's callbacks fill,
 * and starts a new binding when the prefecture has changed.
 */
#include "ui/rendezvous_point/rendezvous_point_form_centre_column.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui/common/app_style.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_register_date_field.h"
#include "ui/rendezvous_point/rendezvous_point_select_fields.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpFormCentreColumnTextLimit = 100;
constexpr int kCodeLimit = 10;
constexpr int kSpinnerSize = 32;
constexpr TextStyle kDuplicated{14, QFont::Normal, AppStyle::kDanger};

} // namespace

RendezvousPointFormCentreColumn::RendezvousPointFormCentreColumn(ProviderContainer &container, QWidget *parent)
    : RendezvousPointFormColumn(container, u"centreColumn"_s, parent)
{
    EditingRendezvousPointNotifier &state = form();
    QVBoxLayout *layout = rows();
    // Passes false for `optional`, so typing here does not go through reportEdits; the map page
    // beside it passes true.
    QLineEdit *gps = filteredBox(u"gpsNumberInput"_s, u"例：1234"_s, state.gpsNumberEditController(),
                                 InputFilters::asciiAlphanumeric(kCodeLimit), false);
    QLineEdit *mapPage = filteredBox(u"mapPageInput"_s, u"例：56A1"_s, state.mapPageEditController(),
                                     InputFilters::asciiAlphanumeric(kCodeLimit), true);
    // The note shares a block with the two inputs, so it sits 4 pixels below them (half of
    // kRowGap) and not the 16 that separate the column's rows.
    auto *gpsBlock = new QWidget;
    auto *gpsLayout = new QVBoxLayout(gpsBlock);
    gpsLayout->setContentsMargins(0, 0, 0, 0);
    gpsLayout->setSpacing(kRowGap / 2);
    gpsLayout->addWidget(pair(field(u"GPS番号"_s, true, gps), field(u"地図ページ"_s, false, mapPage)));
    _duplicated = kDuplicated.label(u"※このGPS番号はすでに登録されています"_s);
    _duplicated->setObjectName(u"duplicatedGpsNumber"_s);
    gpsLayout->addWidget(_duplicated);
    layout->addWidget(gpsBlock);
    layout->addWidget(field(u"RP名称（かな）"_s, false,
                            textBox(u"rubiInput"_s, u"RP名称のふりがなを入力してください"_s, state.rubiEditController(),
                                    kRpFormCentreColumnTextLimit, true)));
    layout->addWidget(field(u"緯度（北緯）"_s, true, coordinateRow(u"latitude"_s, true)));
    layout->addWidget(field(u"RP注意事項"_s, false,
                            textBox(u"precautionsInput"_s, u"例：電線あり、冬季使用可能、要散水"_s,
                                    state.precautionsEditController(), kRpFormCentreColumnTextLimit, true)));
    layout->addWidget(pair(field(u"ADIZ"_s, false, selectAdizField(container)),
                           field(u"登録日"_s, false, new SelectRegisterDateField(container))));
    layout->addWidget(field(u"管轄消防本部"_s, false, fireHeadquartersField()));
    layout->addWidget(field(u"消防無線呼出名称"_s, false,
                            textBox(u"namingInput"_s, u"消防無線呼出名称を入力してください"_s,
                                    state.namingEditController(), kRpFormCentreColumnTextLimit, true)));
    layout->addStretch(1);
    // Both calls come after the widgets are built, because refresh uses the note, the stack and
    // the dropdown without a null check. Listening covers later changes only, so the state as it
    // is now needs the explicit refresh.
    followForm();
    refresh();
}

RendezvousPointFormCentreColumn::~RendezvousPointFormCentreColumn() = default;

QWidget *RendezvousPointFormCentreColumn::fireHeadquartersField()
{
    auto *box = new QWidget;
    _fireHeadquartersStack = new QStackedLayout(box);
    _fireHeadquarters = FormDialog::dropdown(u"管轄消防本部を選択してください"_s);
    _fireHeadquarters->setObjectName(u"fireHeadquartersDropdown"_s);
    // The signal `activated` comes from a user's choice and not from setCurrentIndex, so redrawing
    // never writes back into the form. Entry 0 is the empty one and is reported as an empty
    // string, which clears the choice.
    connect(_fireHeadquarters, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) {
            form().onFireHeadquartersChanged(index == 0 ? QString() : _fireHeadquarters->itemText(index));
        }
    });
    // The order of the two pages matters: showFireHeadquarters picks the dropdown as page 0 and
    // the spinner as page 1.
    _fireHeadquartersStack->addWidget(_fireHeadquarters);
    auto *spinner = new CircularProgressIndicator;
    spinner->setFixedSize(kSpinnerSize, kSpinnerSize);
    _fireHeadquartersStack->addWidget(spinner);
    return box;
}

void RendezvousPointFormCentreColumn::refresh()
{
    _duplicated->setVisible(form().state().isDuplicatedGpsNumber);
    showFireHeadquarters();
}

// Runs on every change of the form and on every step of the list's loading, so it has to be cheap
// and repeatable: it binds again only for another prefecture and refills the box only for other
// names.
void RendezvousPointFormCentreColumn::showFireHeadquarters()
{
    const EditingRendezvousPointEntity &state = form().state();
    if (state.prefectureCode != _fireHeadquartersPrefecture) {
        // Recorded before the binding starts. Should the binding report at once and call back into
        // this method, the prefecture already matches and no second binding is made.
        _fireHeadquartersPrefecture = state.prefectureCode;
        followFireHeadquarters();
    }
    // Copied after the possible switch of prefecture above, so names of the former one are not
    // shown.
    QStringList names = _fireHeadquartersLoaded;
    _fireHeadquartersStack->setCurrentIndex(_fireHeadquartersLoading ? 1 : 0);
    names.prepend(QString());
    const QString stored = state.fireHeadquarters.value_or(QString());
    int current = 0;
    // With the list A, B loaded, the names are "", A, B. A stored B gives index 2; a stored C is
    // not found, is appended and gives index 3. With nothing stored the index stays 0. While the
    // list is loading or has failed, the stored name is still kept this way as the only named
    // entry.
    if (!stored.isEmpty()) {
        current = static_cast<int>(names.indexOf(stored));
        if (current < 0) {
            names.append(stored);
            current = static_cast<int>(names.size()) - 1;
        }
    }
    // Clearing and refilling move the current index, and no index signal should leave the box for
    // that.
    const QSignalBlocker blocker(_fireHeadquarters);
    // Most edits of the form leave the names as they were; comparing first spares the box a
    // rebuild on each keystroke.
    if (names != _fireHeadquartersNames) {
        _fireHeadquartersNames = names;
        _fireHeadquarters->clear();
        _fireHeadquarters->addItems(names);
    }
    // The empty entry shows the placeholder.
    _fireHeadquarters->setCurrentIndex(current == 0 ? -1 : current);
}

// Drops the binding of the former prefecture and, if there is a current one, starts another.
// Called by showFireHeadquarters, which stores the prefecture first and draws the result
// afterwards.
void RendezvousPointFormCentreColumn::followFireHeadquarters()
{
    if (_fireHeadquartersList) {
        // Its late values belong to the prefecture chosen before.
        _fireHeadquartersList->unbind();
        _fireHeadquartersList->deleteLater();
    }
    // Reset before the early return too: without a prefecture there is nothing to load, and
    // neither old names nor a spinner may remain.
    _fireHeadquartersLoaded.clear();
    _fireHeadquartersLoading = false;
    if (!_fireHeadquartersPrefecture) {
        return;
    }
    // Watched while shown, so the list is fetched once for the prefecture. The spinner shows on every load; a
    // failure leaves the list empty and is only logged, as the box is optional.
    auto *binding = new AsyncValueBinding(this, {.loading = OnLoading::spinner, .failure = OnFailure::logOnly});
    _fireHeadquartersList = binding;
    // Set before bind, so that the first state the binding shows also reaches the spinner.
    binding->onShown([this](AsyncValueBinding::Shown shown) {
        _fireHeadquartersLoading = shown == AsyncValueBinding::Shown::loading;
        if (shown == AsyncValueBinding::Shown::failure) {
            _fireHeadquartersLoaded.clear();
        }
        showFireHeadquarters();
    });
    // This callback only stores the names; the box itself is refilled in showFireHeadquarters,
    // which the callback above and refresh call.
    binding->bind(container(), fireHeadquartersListFromPrefecture(*_fireHeadquartersPrefecture),
                  [this](const QList<QString> &names) { _fireHeadquartersLoaded = names; });
}

} // namespace hv
