/*
 * Lays out the coordinate search tab and gives coordinate entry views their shared handling of
 * gestures and builds. Input travels from a widget through entry() to the notifier; changes of the
 * entry, the flags and the user come back through container listeners, which set the controls or
 * queue a build. Builds are gathered on a zero timer, so several changes in one event give one
 * build. The field rows and buttons have to be made before a build or showControls() can reach
 * them.
 */
#include "ui/common/menu/search_coordinate/search_coordinate_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "common/constant/hovanta_icons.h"
#include "state/provider_container.h"
#include "ui/common/app_style.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/provider/login_user_notifier.h"
#include "ui/common/toggle_switch.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kTitleRowHeight = 40;
constexpr int kSwitchLeft = 175;
constexpr int kLabelRowHeight = 40;
constexpr int kButtonsTop = 30;
// The buttons and their gap take 172 + 10 + 160 = 342 pixels. The scroll area has no horizontal
// scroll bar, so a narrower panel offers no bar to reach the rest.
constexpr int kButtonGap = 10;
constexpr int kResetWidth = 172;
constexpr int kSearchCoordinateViewSearchWidth = 160;
constexpr int kSearchCoordinateViewSearchIconSize = 24;

ButtonStyle resetButtonStyle()
{
    return {AppStyle::kMenuText, AppStyle::kMenuText, AppStyle::kMenuBackground, AppStyle::kButtonRadius,
            QSize(kResetWidth, AppStyle::kButtonHeight)};
}

QLabel *searchCoordinateViewPanelLabel(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    return AppStyle::kMapPanelLabel.label(text, alignment);
}

} // namespace

SearchCoordinateView::SearchCoordinateView(ProviderContainer &container, QWidget *parent)
    : CoordinateEntryView(parent), _container(container)
{
    setObjectName(u"SearchCoordinateView"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    scroll->setWidget(content);
    // The panel's dark background shows through; setWidget turns the content's fill on.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    // Title row: the latitude label at the bottom left, the mode switch from kSwitchLeft.
    auto *titleRow = new QWidget;
    titleRow->setFixedHeight(kTitleRowHeight);
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    // With no margins and no spacing, the fixed width of the latitude label alone puts the
    // switch's caption at exactly x = 175.
    titleLayout->setSpacing(0);
    QLabel *latitudeTitle = searchCoordinateViewPanelLabel(u"緯度（北緯）："_s, Qt::AlignLeft | Qt::AlignBottom);
    latitudeTitle->setFixedWidth(kSwitchLeft);
    titleLayout->addWidget(latitudeTitle);
    titleLayout->addWidget(searchCoordinateViewPanelLabel(u"テキスト入力"_s));
    titleLayout->addWidget(textModeSwitch());
    titleLayout->addStretch();
    column->addWidget(titleRow);

    column->addWidget(fieldRow(true));
    column->addWidget(longitudeTitle());
    column->addWidget(fieldRow(false));
    column->addSpacing(kButtonsTop);
    QHBoxLayout *buttons = buttonRow();
    buttons->setSpacing(kButtonGap);
    column->addLayout(buttons);
    column->addStretch();

    // A change of mode needs a build because the boxes themselves change; offering or withholding
    // the search only touches the button, which showControls() has already set.
    _flags = container.listen(searchCoordinateViewFlagsProvider,
                              [this](const SearchCoordinateViewFlags &prev, const SearchCoordinateViewFlags &next) {
                                  showControls(next.isTextEditMode, next.enableSearchInCoordinate);
                                  if (prev.isTextEditMode != next.isTextEditMode) {
                                      scheduleBuild();
                                  }
                              });
    // The notifier's updateShouldNotify() compares only the replacement count, so typing and
    // padding queue no build, while a dropdown choice or a cleared part does.
    _entry = container.listen(searchCoordinateProvider, [this](const SearchCoordinateState &,
                                                               const SearchCoordinateState &) { scheduleBuild(); });
    _user = container.listen(loginUserProvider, [this](const auto &, const auto &) { scheduleBuild(); });
    const SearchCoordinateViewFlags flags = container.read(searchCoordinateViewFlagsProvider);
    showControls(flags.isTextEditMode, flags.enableSearchInCoordinate);
}

SearchCoordinateView::~SearchCoordinateView() = default;

SearchCoordinateNotifier &SearchCoordinateView::notifier() const
{
    return _container.notifier(searchCoordinateProvider);
}

CoordinateEntryActions &SearchCoordinateView::entry() const
{
    return notifier();
}

// The switch is made here so that a derived constructor can place it with textModeSwitch(); adding
// it to a layout then moves it to that layout's widget. entry() is still pure virtual at this
// point, so it is called only inside the click handler.
CoordinateEntryView::CoordinateEntryView(QWidget *parent) : QWidget(parent), _textMode(new ToggleSwitch(this))
{
    _textMode->setObjectName(u"textEditModeSwitch"_s);
    connect(_textMode, &ToggleSwitch::clicked, this, [this](bool checked) { entry().setTextEditMode(checked); });
}

CoordinateEntryView::~CoordinateEntryView() = default;

void CoordinateEntryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Tab and Shift+Tab anywhere in the view check the entry: the boxes, the switch and the buttons, all made
    // by now. Focus handling takes both before any keyPressEvent sees them, so each part is watched.
    if (!std::exchange(_watchingKeys, true)) {
        for (QWidget *part : findChildren<QWidget *>()) {
            part->installEventFilter(this);
        }
    }
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // the view was not reopened then, so nothing is filled or recentred.
    if (!event->spontaneous()) {
        scheduleBuild();
    }
}

bool CoordinateEntryView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt delivers Shift+Tab as Key_Backtab, so both keys are tested. The event is not
        // consumed: the base filter lets it through, and focus still moves after the check.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            entry().check();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CoordinateEntryView::mousePressEvent(QMouseEvent *event)
{
    // A press gets here only when no child widget has accepted it. Focus is application-wide, so
    // isDigitBox() first makes sure that it lies in this entry; with focus elsewhere the press
    // counts as no touch.
    QWidget *focused = QApplication::focusWidget();
    if (focused != nullptr && isDigitBox(focused)) {
        focused->clearFocus();
        entry().touch();
    }
    QWidget::mousePressEvent(event);
}

bool CoordinateEntryView::isDigitBox(const QWidget *focused) const
{
    // The checked switch means digit boxes are showing, and isAncestorOf() rules out line edits in
    // other parts of the window.
    return _textMode->isChecked() && qobject_cast<const QLineEdit *>(focused) != nullptr && isAncestorOf(focused);
}

QWidget *CoordinateEntryView::fieldRow(bool latitude)
{
    // The controller lookup and the wiring both go through entry(), so one row builder serves
    // whichever notifier the derived view has. Call this from the derived constructor or later,
    // since the base constructor has no entry() to dispatch to.
    return dmsFieldRow(
        latitude, [this](CoordinateField field) { return entry().controller(field); }, _fields,
        [this](DmsFieldBox *box, CoordinateField field) { wireBox(box, field); });
}

void CoordinateEntryView::wireBox(DmsFieldBox *box, CoordinateField field)
{
    connect(box, &DmsFieldBox::chosen, this, [this, field](const QString &item) { entry().choose(field, item); });
    connect(box, &DmsFieldBox::tapped, this, [this] { entry().touch(); });
}

QLabel *CoordinateEntryView::longitudeTitle()
{
    QLabel *title = searchCoordinateViewPanelLabel(u"経度（東経）："_s, Qt::AlignLeft | Qt::AlignBottom);
    title->setFixedHeight(kLabelRowHeight);
    return title;
}

QHBoxLayout *CoordinateEntryView::buttonRow()
{
    // The layout and both buttons start without a parent; they gain one when the caller adds the
    // layout to a widget's layout, as the constructor does with addLayout().
    auto *buttons = new QHBoxLayout;
    auto *reset = new OutlinedButton(u"リセット"_s, resetButtonStyle(), AppStyle::kButtonLabel);
    reset->setObjectName(u"coordinateResetButton"_s);
    _search = new GradientButton(u"検索"_s, kSearchCoordinateViewSearchWidth);
    _search->setObjectName(u"coordinateSearchButton"_s);
    _search->setIcon(HovantaIcons::icon(HovantaIcons::search, kSearchCoordinateViewSearchIconSize, AppStyle::kWhite));
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addWidget(_search);
    buttons->addStretch();
    connect(reset, &OutlinedButton::clicked, this, [this] { entry().reset(); });
    connect(_search, &GradientButton::clicked, this, [this] { entry().search(); });
    return buttons;
}

void CoordinateEntryView::showControls(bool textMode, bool searchEnabled)
{
    _textMode->setChecked(textMode);
    // Stays null until buttonRow() has run, so the switch can be set on its own before that.
    if (_search) {
        _search->setEnabled(searchEnabled);
    }
}

void CoordinateEntryView::setBoxesTextEditMode(bool textMode)
{
    // The pointers are used without a null check, so both axes need their fieldRow() before the
    // first build.
    for (DmsFieldBox *box : _fields) {
        box->setTextEditMode(textMode);
    }
}

void CoordinateEntryView::scheduleBuild()
{
    // After the gesture's writes, as a frame would: a choice marks the view edited before the defaults look.
    if (std::exchange(_buildQueued, true)) {
        return;
    }
    // The flag is lowered before build(), so a change made during the build can queue the next
    // one. Having this view as the timer's context drops the call if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        _buildQueued = false;
        build();
    });
}

void SearchCoordinateView::build()
{
    notifier().applyDefaultDegrees();
    setBoxesTextEditMode(_container.read(searchCoordinateViewFlagsProvider).isTextEditMode);
    // A second zero timer lets the build finish before the map moves. It too is tied to this view,
    // so no recentring follows once the view is gone.
    QTimer::singleShot(0, this, [this] { notifier().recentre(); });
}

} // namespace hv
