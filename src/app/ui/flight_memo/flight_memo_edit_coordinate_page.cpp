/*
 * Shows the coordinate entry of a destination pick: a name with its register button, the two rows
 * of parts, and the action buttons. Input goes to the notifier, and the page's listener brings the
 * new state back. Flags are applied at once, while replaced parts or a changed input mode schedule
 * a build, which fills the parts, sets the mode of the boxes and offers the name. The name itself
 * lives only in its line edit until it is registered.
 */
#include "ui/flight_memo/flight_memo_edit_coordinate_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "state/provider_container.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/panel_dropdown.h"
#include "ui/common/toggle_switch.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kFlightMemoEditCoordinateRowHeight = 46;
constexpr int kFlightMemoEditCoordinateRegisterWidth = 160;
constexpr int kRegisterHeight = 56;
constexpr int kFlightMemoEditCoordinateIconSize = 24;

QLabel *flightMemoEditCoordinatePanelLabel(const QString &text,
                                           Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    return AppStyle::kMapPanelLabel.label(text, alignment);
}

} // namespace

FlightMemoEditCoordinateHeaderView::FlightMemoEditCoordinateHeaderView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _name(new QLineEdit),
      _register(new GradientButton(u"登録"_s, kFlightMemoEditCoordinateRegisterWidth))
{
    setObjectName(u"FlightMemoEditCoordinateHeaderView"_s);
    _name->setObjectName(u"pointNameField"_s);
    _name->setAlignment(Qt::AlignCenter);
    _name->setFixedHeight(kFlightMemoEditCoordinateRowHeight);
    _name->setStyleSheet(panelInputStyleSheet(u"QLineEdit"_s));
    _register->setObjectName(u"coordinateRegisterButton"_s);
    _register->setFixedHeight(kRegisterHeight);
    _register->setIcon(HovantaIcons::icon(HovantaIcons::listAdd, kFlightMemoEditCoordinateIconSize, AppStyle::kWhite));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(flightMemoEditCoordinatePanelLabel(u"名称："_s));
    row->addWidget(_name, 1);
    column->addLayout(row);
    column->addWidget(_register, 0, Qt::AlignHCenter);
    // The page has to hold its subscription before it creates this header, because the provider is
    // disposed when nobody holds it.
    FlightMemoEditCoordinateNotifier &notifier = container.notifier(flightMemoEditCoordinateProvider);
    // Enter and the focus loss that follows both finish the edit; the step is idempotent.
    connect(_name, &QLineEdit::editingFinished, this, [this] {
        _name->clearFocus();
        _container.notifier(flightMemoEditCoordinateProvider).pointNameEditingComplete();
    });
    // The name is read at the click. The result can be ignored: a failed check has already lowered
    // the flag that disables this button.
    connect(_register, &GradientButton::clicked, this,
            [this] { _container.notifier(flightMemoEditCoordinateProvider).registerEntry(_name->text()); });
    setRegisterEnabled(notifier.state().enableSearchInCoordinateForFlight);
}

FlightMemoEditCoordinateHeaderView::~FlightMemoEditCoordinateHeaderView() = default;

void FlightMemoEditCoordinateHeaderView::build()
{
    // Only an empty field takes the picked entry's name, so a typed name survives every rebuild.
    if (_name->text().isEmpty()) {
        _name->setText(_container.notifier(flightMemoEditCoordinateProvider).initialName());
    }
}

void FlightMemoEditCoordinateHeaderView::setRegisterEnabled(bool enabled)
{
    _register->setEnabled(enabled);
}

void FlightMemoEditCoordinateHeaderView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a restored window, and return before
    // _listening is touched. The first other show sets it, so later ones don't subscribe again.
    if (event->spontaneous() || std::exchange(_listening, true)) {
        return;
    }
    // Starts once control is back in the event loop, outside the show event. With this as context,
    // the call is dropped if the header is gone by then.
    QTimer::singleShot(0, this, [this] {
        _clear = _container.listen(shouldClearPointName, [this](bool, bool) { clearNameIfAsked(); });
        // The flag outlives the page, so a request may have been raised before the listening
        // began; the listener alone would miss it.
        clearNameIfAsked();
    });
}

void FlightMemoEditCoordinateHeaderView::clearNameIfAsked()
{
    // Lowering the flag can call the listener again, but that call finds it false and stops, so
    // each request empties the field once.
    if (_container.read(shouldClearPointName)) {
        _name->clear();
        _container.set(shouldClearPointName, false);
    }
}

FlightMemoEditCoordinatePage::FlightMemoEditCoordinatePage(ProviderContainer &container, QWidget *parent)
    : CoordinateEntryView(parent), _container(container)
{
    setObjectName(u"FlightMemoEditCoordinatePage"_s);
    // Held first: the page's state lives exactly as long as the page.
    _state = container.listen(flightMemoEditCoordinateProvider, [this](const FlightMemoEditCoordinateState &prev,
                                                                       const FlightMemoEditCoordinateState &next) {
        // Flags need no rebuild: a check that only turns the buttons on or off leaves the fields
        // in place.
        showFlags(next);
        if (prev.replacements != next.replacements || prev.isTextEditModeForFlight != next.isTextEditModeForFlight) {
            scheduleBuild();
        }
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    // Created after _state is held, since its constructor already reads the notifier, and before
    // showFlags() is first called, which uses it.
    _header = new FlightMemoEditCoordinateHeaderView(container);
    column->addWidget(_header);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(flightMemoEditCoordinatePanelLabel(u"緯度（北緯）："_s, Qt::AlignLeft | Qt::AlignBottom), 1);
    titleRow->addWidget(flightMemoEditCoordinatePanelLabel(u"テキスト入力"_s));
    titleRow->addWidget(textModeSwitch());
    column->addLayout(titleRow);
    // True gives the latitude parts; the call below the longitude title passes false for the other
    // three.
    column->addWidget(fieldRow(true));
    column->addWidget(longitudeTitle());
    column->addWidget(fieldRow(false));
    column->addSpacing(24);
    column->addLayout(buttonRow());
    column->addStretch();
    // The listener reports changes only, so the first flags are applied by hand, after the switch
    // and the buttons exist.
    showFlags(notifier().state());
}

FlightMemoEditCoordinatePage::~FlightMemoEditCoordinatePage() = default;

FlightMemoEditCoordinateNotifier &FlightMemoEditCoordinatePage::notifier() const
{
    // Looked up on every call, so the page keeps no reference that could outlast the notifier.
    return _container.notifier(flightMemoEditCoordinateProvider);
}

// Gives the base view the notifier as its set of actions, so the shared controls reach this page's
// choose(), touch(), search() and reset().
CoordinateEntryActions &FlightMemoEditCoordinatePage::entry() const
{
    return notifier();
}

bool FlightMemoEditCoordinatePage::isDigitBox(const QWidget *focused) const
{
    // The name field is no digit box: leaving it finishes the name instead.
    return CoordinateEntryView::isDigitBox(focused) && !_header->isAncestorOf(focused);
}

void FlightMemoEditCoordinatePage::build()
{
    // Does nothing once the page is edited, so a build after a dropdown choice keeps the user's
    // parts. The box mode is then set on parts that are already filled.
    notifier().fill();
    setBoxesTextEditMode(notifier().state().isTextEditModeForFlight);
    _header->build();
}

void FlightMemoEditCoordinatePage::showFlags(const FlightMemoEditCoordinateState &state)
{
    // One flag drives both the search button and the register button in the header, so they are
    // offered or withheld together.
    showControls(state.isTextEditModeForFlight, state.enableSearchInCoordinateForFlight);
    _header->setRegisterEnabled(state.enableSearchInCoordinateForFlight);
}

} // namespace hv
