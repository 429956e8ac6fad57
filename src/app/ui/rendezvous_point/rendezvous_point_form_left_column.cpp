/*
 * Lays out the first part of the form and keeps its base dropdown and management code in step with
 * the form's state. Choosing a base goes to the notifier, and the state change that follows comes
 * back through refresh, which rebuilds the dropdown and the code text. The member _bases mirrors
 * the dropdown's items in the same order, and that is what lets an index be turned back into a
 * base. The remaining inputs work through their controllers or are fields of their own, so refresh
 * leaves them alone.
 */
#include "ui/rendezvous_point/rendezvous_point_form_left_column.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/common/app_style.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_select_fields.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpFormLeftColumnTextLimit = 100;
constexpr int kPhoneLimit = 15;
constexpr int kElevationLimit = 5;
// As tall as an input.
constexpr int kCodeHeight = 48;

} // namespace

RendezvousPointFormLeftColumn::RendezvousPointFormLeftColumn(ProviderContainer &container, QWidget *parent)
    : RendezvousPointFormColumn(container, u"leftColumn"_s, parent), _base(FormDialog::dropdown(u"拠点を選択"_s)),
      _managementCode(AppStyle::kBody.label(QString()))
{
    EditingRendezvousPointNotifier &state = form();
    QVBoxLayout *layout = rows();
    _base->setObjectName(u"locationDropdown"_s);
    // Reacts to the user's choice only, not to the index set in refresh, so a redraw cannot start
    // a new change. The range check guards the lookup in _bases.
    connect(_base, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < _bases.size()) {
            form().onLocationChanged(_bases.at(index));
        }
    });
    _managementCode->setObjectName(u"managementCode"_s);
    _managementCode->setMinimumHeight(kCodeHeight);
    layout->addWidget(pair(field(u"拠点名"_s, true, _base), field(u"管理コード"_s, false, _managementCode)));
    layout->addWidget(field(u"RP名称"_s, true,
                            textBox(u"rendezvousPointNameInput"_s, u"RP名称を入力してください"_s,
                                    state.rendezvousPointNameEditController(), kRpFormLeftColumnTextLimit, true)));
    layout->addWidget(
        field(u"電話番号/連絡先"_s, false,
              filteredBox(u"phoneNumberInput"_s, u"RPの連絡先を入力してください"_s, state.phoneNumberEditController(),
                          InputFilters::phoneNumber(kPhoneLimit), true)));
    layout->addWidget(field(u"地表面・広さ"_s, false,
                            textBox(u"surfaceInput"_s, u"例：草地、30x40、2機着陸可能、構造物"_s,
                                    state.surfaceEditController(), kRpFormLeftColumnTextLimit, true)));
    QLineEdit *elevation = filteredBox(u"elevationInput"_s, u"標高を入力"_s, state.elevationEditController(),
                                       InputFilters::digitsOnly(kElevationLimit), true);
    layout->addWidget(
        pair(field(u"標高（ft）"_s, false, elevation), field(u"ステータス"_s, false, selectStatusField(container))));
    auto *address = new QWidget;
    auto *addressLayout = new QVBoxLayout(address);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(kRowGap);
    addressLayout->addWidget(pair(selectPrefectureField(container), selectCityField(container)));
    addressLayout->addWidget(textBox(u"addressInput"_s, u"つづきの住所を入力してください"_s,
                                     state.adressEditController(), kRpFormLeftColumnTextLimit, true));
    layout->addWidget(field(u"所在地（住所）"_s, true, address));
    layout->addWidget(field(u"RP背景色"_s, false, selectBubbleBackgroundColorField(container)));
    layout->addStretch(1);
    // Listening reports later changes only; the explicit refresh fills the dropdown and the code
    // from the state as it stands.
    followForm();
    refresh();
}

RendezvousPointFormLeftColumn::~RendezvousPointFormLeftColumn() = default;

void RendezvousPointFormLeftColumn::refresh()
{
    const EditingRendezvousPointEntity &state = form().state();
    // A copy, so the base appended below stays out of the form's own list. It also drops an item
    // appended by an earlier refresh.
    _bases = state.locations;
    int current = -1;
    for (int i = 0; i < _bases.size(); ++i) {
        // Compared by id and not by pointer, since the chosen base may be another object than the
        // listed one. If an id occurred twice, the last one would be selected.
        if (state.location && _bases.at(i)->locationId == state.location->locationId) {
            current = i;
        }
    }
    // For example, with bases 3 and 5 on offer, a chosen base 9 that has a name becomes the third
    // item and current is 2. A chosen base without a name is not added; if it is not on offer
    // either, current stays -1 and no item is selected.
    if (current < 0 && state.location && !state.location->locationName.isEmpty()) {
        // A base outside the offered ones (a point of another group's base) is shown as one more item.
        _bases.append(state.location);
        current = static_cast<int>(_bases.size()) - 1;
    }
    // The box is emptied and refilled on each change of the form; the blocker keeps the passing
    // index changes from being signalled.
    const QSignalBlocker blocker(_base);
    _base->clear();
    // Items must follow the order of _bases exactly, because the handler of `activated` looks the
    // base up by the item's index.
    for (const auto &base : _bases) {
        _base->addItem(base->locationName);
    }
    _base->setCurrentIndex(current);
    // A part that is missing or empty shows as a dash. A major code 12 without a sub code reads
    // "12", six spaces, "-"; with no base chosen, both parts are dashes.
    const auto code = [](const std::optional<QString> &part) { return part && !part->isEmpty() ? *part : u"-"_s; };
    const std::shared_ptr<Location> &chosen = state.location;
    _managementCode->setText(code(chosen ? chosen->managementCodeMajor : std::nullopt) + u"      "_s +
                             code(chosen ? chosen->managementCodeSub : std::nullopt));
}

} // namespace hv
