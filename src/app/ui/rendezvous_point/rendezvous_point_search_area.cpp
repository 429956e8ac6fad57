#include "ui/rendezvous_point/rendezvous_point_search_area.h"

#include <optional>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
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

constexpr int kRpSearchAreaDropdownWidth = 200;
constexpr int kGpsWidth = 160;
constexpr int kRpSearchAreaTextWidth = 320;
constexpr int kRpSearchAreaSearchWidth = 217;
constexpr int kRpSearchAreaIconSize = 20;
constexpr int kRpSearchAreaGap = 12;
constexpr TextStyle kLabel{14, QFont::Bold};
constexpr TextStyle kNoResult{14, QFont::Normal, AppStyle::kDanger};

QLabel *caption(const QString &text)
{
    QLabel *label = kLabel.label(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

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
    grid->addWidget(caption(u"管理拠点グループ："_s), 0, 0);
    grid->addWidget(_range->groups(), 0, 1);
    grid->addWidget(caption(u"拠点："_s), 0, 2);
    grid->addWidget(_range->locations(), 0, 3);
    grid->addWidget(caption(u"管轄消防本部："_s), 0, 4);
    grid->addWidget(_fireHeadquarters, 0, 5);
    grid->addWidget(caption(u"GPS番号："_s), 0, 6);
    QLineEdit *gps = FormDialog::textBox(QString(), kGpsWidth);
    gps->setObjectName(u"gpsNumberTextField"_s);
    LineEditBinder::bind(gps, &state._gpsTextController());
    grid->addWidget(gps, 0, 7);
    grid->addWidget(caption(u"RP名称："_s), 1, 0);
    QLineEdit *name = FormDialog::textBox(QString(), kRpSearchAreaTextWidth);
    name->setObjectName(u"rendezvousPointNameTextField"_s);
    LineEditBinder::bind(name, &state._rpNameTextController());
    grid->addWidget(name, 1, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(caption(u"住所："_s), 1, 4);
    QLineEdit *address = FormDialog::textBox(QString(), kRpSearchAreaTextWidth);
    address->setObjectName(u"addressTextField"_s);
    LineEditBinder::bind(address, &state._addressTextController());
    grid->addWidget(address, 1, 5, 1, 3, Qt::AlignLeft);

    auto *search = new GradientButton(u"検索"_s, kRpSearchAreaSearchWidth);
    search->setObjectName(u"searchButton"_s);
    search->setIcon(HovantaIcons::icon(HovantaIcons::search, kRpSearchAreaIconSize, AppStyle::kWhite));
    search->setIconSize(QSize(kRpSearchAreaIconSize, kRpSearchAreaIconSize));
    connect(search, &GradientButton::clicked, this, [this] { _state.search(); });

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(grid);
    row->addStretch(1);
    row->addWidget(search, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    _noResult->setObjectName(u"noSearchResultError"_s);
    column->addWidget(_noResult);

    _fireHeadquarters->bind(
        container, fireHeadquartersNotifierProvider,
        [this](const std::optional<FireHeadquarters> &headquarters) {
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
        const int offset = _state.state()._fireHeadquarterEnable ? 1 : 0;
        if (index == 0 && offset == 1) {
            _state.chooseFireHeadquarter(QString());
        } else if (index - offset >= 0 && index - offset < _fireHeadquartersList.size()) {
            _state.chooseFireHeadquarter(_fireHeadquartersList.at(index - offset));
        }
    });
    _subscription =
        container.listen(rendezvousPointPageStateProvider, [this](const auto &, const auto &) { showConditions(); });
    showConditions();
}

RendezvousPointSearchArea::~RendezvousPointSearchArea() = default;

void RendezvousPointSearchArea::showConditions()
{
    const RendezvousPointPageValue &value = _state.state();

    _range->showChoice();

    QStringList headquarterTexts;
    if (value._fireHeadquarterEnable) {
        headquarterTexts << QString();
    }
    headquarterTexts << _fireHeadquartersList;
    const int chosen = value._fireHeadquarter.isEmpty() ? -1 : int(headquarterTexts.indexOf(value._fireHeadquarter));
    _fireHeadquarters->setItems(headquarterTexts, chosen);
    _fireHeadquarters->setUsable(value._fireHeadquarterEnable && !_fireHeadquartersList.isEmpty());

    _noResult->setVisible(value._noSearchResultError);
}

} // namespace hv
