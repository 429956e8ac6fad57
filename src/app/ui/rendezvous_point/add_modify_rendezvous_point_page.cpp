#include "ui/rendezvous_point/add_modify_rendezvous_point_page.h"

#include <utility>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "common/constant/dialog_action_type.h"
#include "common/constant/error_dialog_type.h"
#include "model/api/api_failure.h"
#include "state/detach.h"
#include "state/form/text_controller.h"
#include "ui/common/attachment/form_attachments.h"
#include "ui/common/circular_progress_indicator.h"
#include "ui/common/input_filters.h"
#include "ui/common/kit/async_value_binding.h"
#include "ui/common/kit/code_point_limit_validator.h"
#include "ui/common/kit/error_dialog.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/common/kit/gradient_button.h"
#include "ui/common/kit/line_edit_binder.h"
#include "ui/common/kit/outlined_button.h"
#include "ui/common/kit/request_overlay.h"
#include "ui/common/navigator.h"
#include "ui/rendezvous_point/add_modify_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_select_fields.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kMaxWidth = 1324;
constexpr int kRowGap = 8;
constexpr int kTextLimit = 100;
constexpr int kCodeLimit = 10;
constexpr int kPhoneLimit = 15;
constexpr int kElevationLimit = 5;
constexpr int kRemarksLimit = 500;
constexpr int kRemarksHeight = 158;
constexpr int kNumberBoxWidth = 80;
constexpr int kSpinnerSize = 32;
constexpr TextStyle kDuplicated{14, QFont::Normal, AppStyle::kDanger};
constexpr TextStyle kPlaceholder{16, QFont::Normal, AppStyle::kThemeDisabled};

// A labelled input below its label.
QWidget *field(const QString &label, bool required, QWidget *input)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(FormDialog::labelRow(label, required));
    layout->addWidget(input);
    return box;
}

// Two labelled inputs side by side.
QWidget *pair(QWidget *left, QWidget *right)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowGap * 2);
    layout->addWidget(left, 1, Qt::AlignTop);
    layout->addWidget(right, 1, Qt::AlignTop);
    return row;
}

QVBoxLayout *columnLayout(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowGap * 2);
    return layout;
}

} // namespace

AddModifyRendezvousPointPage::AddModifyRendezvousPointPage(ProviderContainer &container,
                                                           std::shared_ptr<const RendezvousPoint> point,
                                                           QWidget *parent)
    : FormDialog(point ? u"RPを編集"_s : u"RPを登録"_s, point ? u"変更する"_s : u"登録する"_s,
                 FormBody::threeColumns(kMaxWidth), parent),
      _container(container), _point(std::move(point))
{
    setObjectName(u"addModifyRendezvousPointPage"_s);
    // Listening keeps the form, its pickers and their flags alive while the dialog shows.
    _subscriptions.push_back(
        container.listen(editingRendezvousPointProvider, [this](const auto &, const auto &) { onFormChanged(); }));
    _form = &container.notifier(editingRendezvousPointProvider);

    setColumns(leftColumn(), centreColumn(), rightColumn());

    doneButton()->setObjectName(u"submitButton"_s);
    cancelButton()->setFont(AppStyle::kButtonLabel.font());
    connect(doneButton(), &GradientButton::clicked, this, &AddModifyRendezvousPointPage::submit);
    connect(cancelButton(), &QAbstractButton::clicked, this, [this] { closeWith(DialogActionType::cancel); });

    overlay()->bind(
        container, addModifyRendezvousPointProvider, [this](const auto &) { closeWith(DialogActionType::add); },
        [this](const ApiFailure &failure) {
            // Any failure, an unreadable reply included: the input stays, the button waits for a change.
            const bool duplicated = failure.isRefusal(ApiErrorType::duplicateGpsNumber);
            if (_form) {
                _form->disable();
                _form->updateIsDuplicatedGpsNumber(duplicated);
            }
            if (!duplicated) {
                whileShown(this, [this] {
                    if (Navigator *navigator = Navigator::of(this)) {
                        detach(ErrorDialog::show(*navigator, ErrorDialogType::error, false));
                    }
                });
            }
        });
    onFormChanged();
}

AddModifyRendezvousPointPage::~AddModifyRendezvousPointPage() = default;

QLineEdit *AddModifyRendezvousPointPage::textBox(const QString &key, const QString &hint, TextController *controller,
                                                 int limit, bool optional)
{
    QLineEdit *edit = FormDialog::textBox(hint);
    edit->setObjectName(key);
    if (limit > 0) {
        CodePointLimitValidator::install(edit, limit);
    }
    LineEditBinder::bind(edit, controller);
    if (optional) {
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (_form) {
                _form->onUnnessesarryTextChanged();
            }
        });
    }
    return edit;
}

QWidget *AddModifyRendezvousPointPage::leftColumn()
{
    EditingRendezvousPointNotifier &form = *_form;
    auto *column = new QWidget;
    column->setObjectName(u"leftColumn"_s);
    QVBoxLayout *layout = columnLayout(column);

    _base = FormDialog::dropdown(u"拠点を選択"_s);
    _base->setObjectName(u"locationDropdown"_s);
    connect(_base, &QComboBox::activated, this, [this](int index) {
        if (_form && index >= 0 && index < _bases.size()) {
            _form->onLocationChanged(_bases.at(index));
        }
    });
    _managementCode = AppStyle::kBody.label(QString());
    _managementCode->setObjectName(u"managementCode"_s);
    _managementCode->setMinimumHeight(48);
    layout->addWidget(pair(field(u"拠点名"_s, true, _base), field(u"管理コード"_s, false, _managementCode)));
    layout->addWidget(field(u"RP名称"_s, true,
                            textBox(u"rendezvousPointNameInput"_s, u"RP名称を入力してください"_s,
                                    form.rendezvousPointNameEditController(), kTextLimit, true)));
    QLineEdit *phone = FormDialog::textBox(u"RPの連絡先を入力してください"_s);
    phone->setObjectName(u"phoneNumberInput"_s);
    LineEditBinder::bind(phone, form.phoneNumberEditController(), nullptr, InputFilters::phoneNumber(kPhoneLimit));
    connect(phone, &QLineEdit::textEdited, this, [this] { _form->onUnnessesarryTextChanged(); });
    layout->addWidget(field(u"電話番号/連絡先"_s, false, phone));
    layout->addWidget(field(u"地表面・広さ"_s, false,
                            textBox(u"surfaceInput"_s, u"例：草地、30x40、2機着陸可能、構造物"_s,
                                    form.surfaceEditController(), kTextLimit, true)));
    QLineEdit *elevation = FormDialog::textBox(u"標高を入力"_s);
    elevation->setObjectName(u"elevationInput"_s);
    LineEditBinder::bind(elevation, form.elevationEditController(), nullptr, InputFilters::digitsOnly(kElevationLimit));
    connect(elevation, &QLineEdit::textEdited, this, [this] { _form->onUnnessesarryTextChanged(); });
    layout->addWidget(
        pair(field(u"標高（ft）"_s, false, elevation), field(u"ステータス"_s, false, selectStatusField(_container))));
    auto *address = new QWidget;
    auto *addressLayout = new QVBoxLayout(address);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(kRowGap);
    addressLayout->addWidget(pair(selectPrefectureField(_container), selectCityField(_container)));
    addressLayout->addWidget(
        textBox(u"addressInput"_s, u"つづきの住所を入力してください"_s, form.adressEditController(), kTextLimit, true));
    layout->addWidget(field(u"所在地（住所）"_s, true, address));
    layout->addWidget(field(u"RP背景色"_s, false, selectBubbleBackgroundColorField(_container)));
    layout->addStretch(1);
    return column;
}

QWidget *AddModifyRendezvousPointPage::centreColumn()
{
    EditingRendezvousPointNotifier &form = *_form;
    auto *column = new QWidget;
    column->setObjectName(u"centreColumn"_s);
    QVBoxLayout *layout = columnLayout(column);

    QLineEdit *gps = FormDialog::textBox(u"例：1234"_s);
    gps->setObjectName(u"gpsNumberInput"_s);
    LineEditBinder::bind(gps, form.gpsNumberEditController(), nullptr, InputFilters::asciiAlphanumeric(kCodeLimit));
    QLineEdit *mapPage = FormDialog::textBox(u"例：56A1"_s);
    mapPage->setObjectName(u"mapPageInput"_s);
    LineEditBinder::bind(mapPage, form.mapPageEditController(), nullptr, InputFilters::asciiAlphanumeric(kCodeLimit));
    connect(mapPage, &QLineEdit::textEdited, this, [this] { _form->onUnnessesarryTextChanged(); });
    auto *gpsBlock = new QWidget;
    auto *gpsLayout = new QVBoxLayout(gpsBlock);
    gpsLayout->setContentsMargins(0, 0, 0, 0);
    gpsLayout->setSpacing(4);
    gpsLayout->addWidget(pair(field(u"GPS番号"_s, true, gps), field(u"地図ページ"_s, false, mapPage)));
    _duplicated = kDuplicated.label(u"※このGPS番号はすでに登録されています"_s);
    _duplicated->setObjectName(u"duplicatedGpsNumber"_s);
    gpsLayout->addWidget(_duplicated);
    layout->addWidget(gpsBlock);
    layout->addWidget(field(
        u"RP名称（かな）"_s, false,
        textBox(u"rubiInput"_s, u"RP名称のふりがなを入力してください"_s, form.rubiEditController(), kTextLimit, true)));
    layout->addWidget(field(u"緯度（北緯）"_s, true, coordinateRow(u"latitude"_s, true)));
    layout->addWidget(field(u"RP注意事項"_s, false,
                            textBox(u"precautionsInput"_s, u"例：電線あり、冬季使用可能、要散水"_s,
                                    form.precautionsEditController(), kTextLimit, true)));
    layout->addWidget(pair(field(u"ADIZ"_s, false, selectAdizField(_container)),
                           field(u"登録日"_s, false, new SelectRegisterDateField(_container))));

    auto *fireHeadquarters = new QWidget;
    auto *stack = new QStackedLayout(fireHeadquarters);
    _fireHeadquarters = FormDialog::dropdown(u"管轄消防本部を選択してください"_s);
    _fireHeadquarters->setObjectName(u"fireHeadquartersDropdown"_s);
    // The empty entry shows the placeholder too.
    _fireHeadquarters->setPlaceholderText(u"管轄消防本部を選択してください"_s);
    connect(_fireHeadquarters, &QComboBox::activated, this, [this](int index) {
        if (_form && index >= 0) {
            _form->onFireHeadquartersChanged(index == 0 ? QString() : _fireHeadquarters->itemText(index));
        }
    });
    stack->addWidget(_fireHeadquarters);
    auto *spinner = new CircularProgressIndicator;
    spinner->setFixedSize(kSpinnerSize, kSpinnerSize);
    _fireHeadquartersSpinner = spinner;
    stack->addWidget(spinner);
    layout->addWidget(field(u"管轄消防本部"_s, false, fireHeadquarters));
    layout->addWidget(field(u"消防無線呼出名称"_s, false,
                            textBox(u"namingInput"_s, u"消防無線呼出名称を入力してください"_s,
                                    form.namingEditController(), kTextLimit, true)));
    layout->addStretch(1);
    return column;
}

QWidget *AddModifyRendezvousPointPage::rightColumn()
{
    EditingRendezvousPointNotifier &form = *_form;
    auto *column = new QWidget;
    column->setObjectName(u"rightColumn"_s);
    QVBoxLayout *layout = columnLayout(column);
    layout->addWidget(field(u"RP種別"_s, false, selectTypeField(_container)));
    layout->addWidget(field(
        u"所有者/管理者"_s, false,
        textBox(u"ownerInput"_s, u"所有者/管理者を入力してください"_s, form.ownerEditController(), kTextLimit, true)));
    layout->addWidget(field(u"経度（東経）"_s, true, coordinateRow(u"longitude"_s, false)));

    auto *remarks = new QPlainTextEdit;
    remarks->setObjectName(u"remarksInput"_s);
    remarks->setFixedHeight(kRemarksHeight);
    AppStyle::kBody.apply(remarks);
    TextController *remarksBox = form.remarksEditController();
    connect(remarksBox, &TextController::textChanged, remarks, [remarks, remarksBox] {
        if (remarks->toPlainText() != remarksBox->text()) {
            // The form's own change, not an edit.
            const QSignalBlocker blocker(remarks);
            remarks->setPlainText(remarksBox->text());
        }
    });
    CodePointLimitValidator::install(remarks, kRemarksLimit);
    connect(remarks, &QPlainTextEdit::textChanged, this, [this, remarks, remarksBox] {
        remarksBox->setText(remarks->toPlainText());
        if (_form) {
            _form->onUnnessesarryTextChanged();
        }
    });
    layout->addWidget(field(u"備考"_s, false, remarks));
    _attachments = new FormAttachments(
        _container, FormAttachments::Record::rendezvousPoint,
        [this] {
            if (_form) {
                _form->onUnnessesarryTextChanged();
            }
        },
        kRowGap * 2);
    layout->addWidget(_attachments);
    layout->addStretch(1);
    return column;
}

QWidget *AddModifyRendezvousPointPage::coordinateRow(const QString &key, bool latitude)
{
    return FormDialog::coordinateRow(key, _form->coordinates(), latitude, kNumberBoxWidth, kRowGap);
}

void AddModifyRendezvousPointPage::showEvent(QShowEvent *event)
{
    FormDialog::showEvent(event);
    if (!_setUp) {
        _setUp = true;
        // After the first show, as the form's boxes are bound by then.
        QTimer::singleShot(0, this, &AddModifyRendezvousPointPage::setUp);
    }
}

void AddModifyRendezvousPointPage::setUp()
{
    if (!_form || !_point) {
        return;
    }
    _form->setupEditingRendezvousPoint(_point);
    _attachments->setFiles(_point->referenceFiles, _point->vicinityPhotoFiles);
}

void AddModifyRendezvousPointPage::onFormChanged()
{
    if (!_form) {
        return;
    }
    const EditingRendezvousPointEntity &state = _form->state();
    doneButton()->setEnabled(state.isReadyToSend);
    _duplicated->setVisible(state.isDuplicatedGpsNumber);
    showBases();
    showFireHeadquarters();
}

void AddModifyRendezvousPointPage::showBases()
{
    const EditingRendezvousPointEntity &state = _form->state();
    _bases = state.locations;
    int current = -1;
    for (int i = 0; i < _bases.size(); ++i) {
        if (state.location && _bases.at(i)->locationId == state.location->locationId) {
            current = i;
        }
    }
    if (current < 0 && state.location && !state.location->locationName.isEmpty()) {
        // A base outside the offered ones (a point of another group's base) is shown as one more item.
        _bases.append(state.location);
        current = static_cast<int>(_bases.size()) - 1;
    }
    const QSignalBlocker blocker(_base);
    _base->clear();
    for (const auto &base : _bases) {
        _base->addItem(base->locationName);
    }
    _base->setCurrentIndex(current);
    const auto code = [](const std::optional<QString> &part) { return part && !part->isEmpty() ? *part : u"-"_s; };
    const std::shared_ptr<Location> &chosen = state.location;
    _managementCode->setText(code(chosen ? chosen->managementCodeMajor : std::nullopt) + u"      "_s +
                             code(chosen ? chosen->managementCodeSub : std::nullopt));
}

void AddModifyRendezvousPointPage::showFireHeadquarters()
{
    const EditingRendezvousPointEntity &state = _form->state();
    if (state.prefectureCode != _fireHeadquartersPrefecture) {
        _fireHeadquartersPrefecture = state.prefectureCode;
        followFireHeadquarters();
    }
    QStringList names = _fireHeadquartersLoaded;
    const bool loading = _fireHeadquartersLoading;
    static_cast<QStackedLayout *>(_fireHeadquarters->parentWidget()->layout())->setCurrentIndex(loading ? 1 : 0);
    names.prepend(QString());
    const QString stored = state.fireHeadquarters.value_or(QString());
    int current = 0;
    if (!stored.isEmpty()) {
        current = static_cast<int>(names.indexOf(stored));
        if (current < 0) {
            names.append(stored);
            current = static_cast<int>(names.size()) - 1;
        }
    }
    const QSignalBlocker blocker(_fireHeadquarters);
    if (names != _fireHeadquartersNames) {
        _fireHeadquartersNames = names;
        _fireHeadquarters->clear();
        _fireHeadquarters->addItems(names);
    }
    // The empty entry shows the placeholder.
    _fireHeadquarters->setCurrentIndex(current == 0 ? -1 : current);
}

void AddModifyRendezvousPointPage::followFireHeadquarters()
{
    if (_fireHeadquartersList) {
        // Its late values belong to the prefecture chosen before.
        _fireHeadquartersList->unbind();
        _fireHeadquartersList->deleteLater();
    }
    _fireHeadquartersLoaded.clear();
    _fireHeadquartersLoading = false;
    if (!_fireHeadquartersPrefecture) {
        return;
    }
    // Watched while shown, so the list is fetched once for the prefecture. The spinner shows on every load; a
    // failure leaves the list empty and is only logged, as the box is optional.
    auto *binding = new AsyncValueBinding(this, {.loading = OnLoading::spinner, .failure = OnFailure::logOnly});
    _fireHeadquartersList = binding;
    binding->onShown([this](AsyncValueBinding::Shown shown) {
        _fireHeadquartersLoading = shown == AsyncValueBinding::Shown::loading;
        if (shown == AsyncValueBinding::Shown::failure) {
            _fireHeadquartersLoaded.clear();
        }
        showFireHeadquarters();
    });
    binding->bind(_container, fireHeadquartersListFromPrefecture(*_fireHeadquartersPrefecture),
                  [this](const QList<QString> &names) { _fireHeadquartersLoaded = names; });
}

void AddModifyRendezvousPointPage::submit()
{
    if (!_form || !_form->state().isReadyToSend) {
        return;
    }
    detach(_container.notifier(addModifyRendezvousPointProvider)
               .didTapAddOrModifyButton(_attachments->fileIds(true), _attachments->fileIds(false),
                                        _point ? _point->rendezvousPointId : std::nullopt));
}

} // namespace hv
