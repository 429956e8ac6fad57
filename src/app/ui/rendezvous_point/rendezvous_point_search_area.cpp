/*
 * Lays out the search conditions and keeps them in step with the page state in both directions.
 * Typed text goes through the bound text controllers, dropdown picks go to the state's choose
 * methods, and the button calls search() on what the state then holds. Coming back, a change of
 * the state or of the loaded fire-headquarters list runs showConditions, which rebuilds that
 * dropdown from both sources. A blank entry leads that dropdown only while it is enabled, so the
 * picking and the showing code must agree on this offset.
 */
#include "ui/rendezvous_point/rendezvous_point_search_area.h"

#include <optional>
#include <utility>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/bound_dropdown.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/rendezvous_point/fire_headquarters_notifier.h"
#include "ui/rendezvous_point/location_range_dropdowns.h"
#include "ui/rendezvous_point/rendezvous_point_page_state_notifier.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

// The boxes' widths in a window wide enough for them; in a narrower one they share what is left beside the
// labels and "検索" in these proportions, down to kRpSearchAreaMinBoxWidth.
constexpr int kRpSearchAreaDropdownWidth = 200;
constexpr int kGpsWidth = 160;
constexpr int kRpSearchAreaTextWidth = 320;
constexpr int kRpSearchAreaMinBoxWidth = 96;
constexpr int kRpSearchAreaSearchWidth = 217;
constexpr int kRpSearchAreaIconSize = 20;
constexpr int kRpSearchAreaGap = 12;
// The columns of the grid: label and box four times on the first line, then the room left over and "検索".
constexpr int kRpSearchAreaSpareColumn = 8;
constexpr int kRpSearchAreaSearchColumn = 9;
constexpr TextStyle kLabel{14, QFont::Bold};
constexpr TextStyle kNoResult{14, QFont::Normal, AppStyle::kDanger};

QLabel *caption(const QString &text)
{
    QLabel *label = kLabel.label(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A box as wide as `width` when there is room, narrower down to the minimum when there is not.
void shareSearchAreaWidth(QWidget *box, int width)
{
    // The expanding policy lets the box grow with its column, the maximum stops it at its full
    // width, and the minimum is where shrinking ends. The vertical policy stays as the box came.
    box->setMinimumWidth(kRpSearchAreaMinBoxWidth);
    box->setMaximumWidth(width);
    box->setSizePolicy(QSizePolicy::Expanding, box->sizePolicy().verticalPolicy());
}

} // namespace

// Container and state are held by reference and used by the callbacks connected here, so both must
// outlive this widget.
RendezvousPointSearchArea::RendezvousPointSearchArea(ProviderContainer &container, RendezvousPointPageState &state,
                                                     QWidget *parent)
    : QWidget(parent), _container(container), _state(state),
      _range(new LocationRangeDropdowns(container, state, kRpSearchAreaDropdownWidth, this)),
      _fireHeadquarters(
          LocationRangeDropdowns::conditionDropdown(u"fireHeadquartersDropdown"_s, kRpSearchAreaDropdownWidth)),
      _noResult(kNoResult.label(u"※一致するRPは見つかりませんでした"_s))
{
    setObjectName(u"rendezvousPointSearchArea"_s);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kRpSearchAreaGap);
    grid->setVerticalSpacing(kRpSearchAreaGap);
    QLineEdit *gps = FormDialog::textBox(QString(), kGpsWidth);
    gps->setObjectName(u"gpsNumberTextField"_s);
    LineEditBinder::bind(gps, &state._gpsTextController());
    // The order here fixes the columns: pair n, counted from 0, takes column 2n for its label and
    // 2n + 1 for its box. The GPS box, n = 3, lands in column 7, right before the spare column 8,
    // so a fifth pair would collide with the spare and button columns.
    const std::pair<QString, QWidget *> firstLine[] = {{u"管理拠点グループ："_s, _range->groups()},
                                                       {u"拠点："_s, _range->locations()},
                                                       {u"管轄消防本部："_s, _fireHeadquarters},
                                                       {u"GPS番号："_s, gps}};
    int column = 0;
    for (const auto &[text, box] : firstLine) {
        // The same number serves as maximum width and as stretch factor. The stretches are 200,
        // 200, 200 and 160, which sum to 760, so the GPS box gets roughly 160/760 of the width
        // shared out.
        const int width = box == gps ? kGpsWidth : kRpSearchAreaDropdownWidth;
        shareSearchAreaWidth(box, width);
        grid->addWidget(caption(text), 0, column);
        grid->addWidget(box, 0, column + 1);
        // The boxes give up width in proportion to their full widths; the labels keep theirs.
        grid->setColumnStretch(column + 1, width);
        column += 2;
    }
    QLineEdit *name = FormDialog::textBox(QString(), kRpSearchAreaTextWidth);
    name->setObjectName(u"rendezvousPointNameTextField"_s);
    LineEditBinder::bind(name, &state._rpNameTextController());
    QLineEdit *address = FormDialog::textBox(QString(), kRpSearchAreaTextWidth);
    address->setObjectName(u"addressTextField"_s);
    LineEditBinder::bind(address, &state._addressTextController());
    // Each spans a box, a label and a box of the first line.
    grid->addWidget(caption(u"RP名称："_s), 1, 0);
    shareSearchAreaWidth(name, kRpSearchAreaTextWidth);
    // Columns 1 to 3 here and 5 to 7 for the address, with the address label in column 4 between
    // them.
    grid->addWidget(name, 1, 1, 1, 3);
    grid->addWidget(caption(u"住所："_s), 1, 4);
    shareSearchAreaWidth(address, kRpSearchAreaTextWidth);
    grid->addWidget(address, 1, 5, 1, 3);

    auto *search = new GradientButton(u"検索"_s, kRpSearchAreaSearchWidth);
    search->setObjectName(u"searchButton"_s);
    search->setIcon(HovantaIcons::icon(HovantaIcons::search, kRpSearchAreaIconSize, AppStyle::kWhite));
    search->setIconSize(QSize(kRpSearchAreaIconSize, kRpSearchAreaIconSize));
    connect(search, &GradientButton::clicked, this, [this] { _state.search(); });
    // Only what the boxes at their full widths leave goes between them and "検索", which stays at the right.
    grid->setColumnStretch(kRpSearchAreaSpareColumn, 1);
    // Spans both lines and is centred between them.
    grid->addWidget(search, 0, kRpSearchAreaSearchColumn, 2, 1, Qt::AlignVCenter);

    // The grid was built without a parent; adding it to this layout is what makes its labels and
    // boxes children of the widget.
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(grid);
    _noResult->setObjectName(u"noSearchResultError"_s);
    rows->addWidget(_noResult);

    _fireHeadquarters->bind(
        container, fireHeadquartersNotifierProvider,
        [this](const std::optional<FireHeadquarters> &headquarters) {
            // Cleared before the check, so that a missing result empties the list and names from
            // an earlier load can't be picked.
            _fireHeadquartersList.clear();
            if (headquarters) {
                for (const QString &name : headquarters->fireHeadquartersList) {
                    _fireHeadquartersList << name;
                }
            }
            showConditions();
        },
        [this] { _state.retryFireHeadquarters(); });
    connect(_fireHeadquarters, &BoundDropdown::picked, this, [this](int index) {
        // Turns a dropdown index into a list index. Enabled with A and B loaded, the entries are
        // blank, A, B: index 2 minus offset 1 gives list index 1, B. Index 0 is the blank and
        // clears the choice. Any index outside the list is ignored.
        const int offset = _state.state()._fireHeadquarterEnable ? 1 : 0;
        if (index == 0 && offset == 1) {
            _state.chooseFireHeadquarter(QString());
        } else if (index - offset >= 0 && index - offset < _fireHeadquartersList.size()) {
            _state.chooseFireHeadquarter(_fireHeadquartersList.at(index - offset));
        }
    });
    _subscription =
        container.listen(rendezvousPointPageStateProvider, [this](const auto &, const auto &) { showConditions(); });
    // Shows the state as it stands at creation; the subscription above takes care of later
    // changes.
    showConditions();
}

RendezvousPointSearchArea::~RendezvousPointSearchArea() = default;

void RendezvousPointSearchArea::showConditions()
{
    const RendezvousPointPageValue &value = _state.state();

    _range->showChoice();

    QStringList headquarterTexts;
    // Must be added under the same condition as the offset in the picked handler, or each pick
    // would land one entry off.
    if (value._fireHeadquarterEnable) {
        headquarterTexts << QString();
    }
    headquarterTexts << _fireHeadquartersList;
    // The index already counts the blank entry: with blank, A, B the choice B gives 2. An empty
    // choice is handled first, since indexOf would otherwise find the blank at 0 and select it. A
    // name the list doesn't hold gives -1, no selection.
    const int chosen = value._fireHeadquarter.isEmpty() ? -1 : int(headquarterTexts.indexOf(value._fireHeadquarter));
    _fireHeadquarters->setItems(headquarterTexts, chosen);
    // Needs both: an enabled state whose names haven't arrived would offer nothing but the blank.
    _fireHeadquarters->setUsable(value._fireHeadquarterEnable && !_fireHeadquartersList.isEmpty());

    _noResult->setVisible(value._noSearchResultError);
}

} // namespace hv
