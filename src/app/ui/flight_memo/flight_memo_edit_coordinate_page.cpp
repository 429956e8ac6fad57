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
#include "ui/common/kit/outlined_button.h"
#include "ui/common/toggle_switch.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRowHeight = 46;
constexpr int kLabelRowHeight = 40;
constexpr int kRegisterWidth = 160;
constexpr int kRegisterHeight = 56;
constexpr int kResetWidth = 172;
constexpr int kSearchWidth = 160;
constexpr int kIconSize = 24;

QLabel *panelLabel(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    return AppStyle::kMapPanelLabel.label(text, alignment);
}

} // namespace

FlightMemoEditCoordinateHeaderView::FlightMemoEditCoordinateHeaderView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), _container(container), _name(new QLineEdit),
      _register(new GradientButton(u"登録"_s, kRegisterWidth))
{
    setObjectName(u"FlightMemoEditCoordinateHeaderView"_s);
    _name->setObjectName(u"pointNameField"_s);
    _name->setAlignment(Qt::AlignCenter);
    _name->setFixedHeight(kRowHeight);
    _register->setObjectName(u"coordinateRegisterButton"_s);
    _register->setFixedHeight(kRegisterHeight);
    _register->setIcon(HovantaIcons::icon(HovantaIcons::listAdd, kIconSize, AppStyle::kWhite));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(panelLabel(u"名称："_s));
    row->addWidget(_name, 1);
    column->addLayout(row);
    column->addWidget(_register, 0, Qt::AlignHCenter);
    FlightMemoEditCoordinateNotifier &notifier = container.notifier(flightMemoEditCoordinateProvider);
    // Enter and the focus loss that follows both finish the edit; the step is idempotent.
    connect(_name, &QLineEdit::editingFinished, this, [this] {
        _name->clearFocus();
        _container.notifier(flightMemoEditCoordinateProvider).pointNameEditingComplete();
    });
    connect(_register, &GradientButton::clicked, this,
            [this] { _container.notifier(flightMemoEditCoordinateProvider).registerEntry(_name->text()); });
    setRegisterEnabled(notifier.state().enableSearchInCoordinateForFlight);
}

FlightMemoEditCoordinateHeaderView::~FlightMemoEditCoordinateHeaderView() = default;

void FlightMemoEditCoordinateHeaderView::build()
{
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
    if (event->spontaneous() || std::exchange(_listening, true)) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        _clear = _container.listen(shouldClearPointName, [this](bool, bool) { clearNameIfAsked(); });
        clearNameIfAsked();
    });
}

void FlightMemoEditCoordinateHeaderView::clearNameIfAsked()
{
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
        showFlags(next);
        if (prev.replacements != next.replacements || prev.isTextEditModeForFlight != next.isTextEditModeForFlight) {
            scheduleBuild();
        }
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    _header = new FlightMemoEditCoordinateHeaderView(container);
    column->addWidget(_header);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(panelLabel(u"緯度（北緯）："_s, Qt::AlignLeft | Qt::AlignBottom), 1);
    titleRow->addWidget(panelLabel(u"テキスト入力"_s));
    _textMode = new ToggleSwitch;
    _textMode->setObjectName(u"textEditModeSwitch"_s);
    titleRow->addWidget(_textMode);
    column->addLayout(titleRow);
    const auto controllerOf = [this](CoordinateField field) { return notifier().controller(field); };
    const auto wire = [this](DmsFieldBox *box, CoordinateField field) { wireBox(box, field); };
    column->addWidget(dmsFieldRow(true, controllerOf, _fields, wire));
    QLabel *longitudeTitle = panelLabel(u"経度（東経）："_s, Qt::AlignLeft | Qt::AlignBottom);
    longitudeTitle->setFixedHeight(kLabelRowHeight);
    column->addWidget(longitudeTitle);
    column->addWidget(dmsFieldRow(false, controllerOf, _fields, wire));

    auto *buttons = new QHBoxLayout;
    auto *reset = new OutlinedButton(u"リセット"_s,
                                     {AppStyle::kMenuText, AppStyle::kMenuText, AppStyle::kMenuBackground,
                                      AppStyle::kButtonRadius, QSize(kResetWidth, AppStyle::kButtonHeight)},
                                     AppStyle::kButtonLabel);
    reset->setObjectName(u"coordinateResetButton"_s);
    _search = new GradientButton(u"検索"_s, kSearchWidth);
    _search->setObjectName(u"coordinateSearchButton"_s);
    _search->setIcon(HovantaIcons::icon(HovantaIcons::search, kIconSize, AppStyle::kWhite));
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addWidget(_search);
    buttons->addStretch();
    column->addSpacing(24);
    column->addLayout(buttons);
    column->addStretch();

    connect(_textMode, &ToggleSwitch::clicked, this, [this](bool checked) { notifier().setTextEditMode(checked); });
    connect(reset, &OutlinedButton::clicked, this, [this] { notifier().reset(); });
    connect(_search, &GradientButton::clicked, this, [this] { notifier().search(); });
    showFlags(notifier().state());
}

FlightMemoEditCoordinatePage::~FlightMemoEditCoordinatePage() = default;

void FlightMemoEditCoordinatePage::wireBox(DmsFieldBox *box, CoordinateField field)
{
    connect(box, &DmsFieldBox::chosen, this, [this, field](const QString &item) { notifier().choose(field, item); });
    connect(box, &DmsFieldBox::tapped, this, [this] { notifier().touch(); });
    connect(box, &DmsFieldBox::tabPressed, this, [this] { notifier().check(); });
}

FlightMemoEditCoordinateNotifier &FlightMemoEditCoordinatePage::notifier() const
{
    return _container.notifier(flightMemoEditCoordinateProvider);
}

void FlightMemoEditCoordinatePage::touch()
{
    notifier().touch();
}

bool FlightMemoEditCoordinatePage::isDigitBox(const QWidget *focused) const
{
    // The name field is no digit box: leaving it finishes the name instead.
    return _textMode->isChecked() && qobject_cast<const QLineEdit *>(focused) != nullptr && isAncestorOf(focused) &&
           !_header->isAncestorOf(focused);
}

void FlightMemoEditCoordinatePage::build()
{
    notifier().fill();
    const bool textMode = notifier().state().isTextEditModeForFlight;
    for (DmsFieldBox *box : _fields) {
        box->setTextEditMode(textMode);
    }
    _header->build();
}

void FlightMemoEditCoordinatePage::showFlags(const FlightMemoEditCoordinateState &state)
{
    _textMode->setChecked(state.isTextEditModeForFlight);
    _search->setEnabled(state.enableSearchInCoordinateForFlight);
    _header->setRegisterEnabled(state.enableSearchInCoordinateForFlight);
}

} // namespace hv
