/*
 * Builds the last part of the form once, in its constructor, and does not listen to the form's
 * state: there is no refresh here, and the controls are left to their controllers or to the fields
 * they belong to. Edits of the remarks and the attachments are reported to the form through
 * callbacks.
 */
#include "ui/rendezvous_point/rendezvous_point_form_right_column.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/common/attachment/form_attachments.h"
#include "ui/common/kit/form_dialog.h"
#include "ui/rendezvous_point/editing_rendezvous_point_notifier.h"
#include "ui/rendezvous_point/rendezvous_point_select_fields.h"

using namespace Qt::StringLiterals;

namespace hv {

namespace {

constexpr int kRpFormRightColumnTextLimit = 100;
constexpr int kRpFormRightColumnRemarksLimit = 500;
constexpr int kRpFormRightColumnRemarksHeight = 158;

} // namespace

RendezvousPointFormRightColumn::RendezvousPointFormRightColumn(ProviderContainer &container, QWidget *parent)
    : RendezvousPointFormColumn(container, u"rightColumn"_s, parent),
      _attachments(new FormAttachments(
          container, FormAttachments::Record::rendezvousPoint, [this] { form().onUnnessesarryTextChanged(); },
          kRowGap * 2))
{
    QVBoxLayout *layout = rows();
    layout->addWidget(field(u"RP種別"_s, false, selectTypeField(container)));
    layout->addWidget(field(u"所有者/管理者"_s, false,
                            textBox(u"ownerInput"_s, u"所有者/管理者を入力してください"_s, form().ownerEditController(),
                                    kRpFormRightColumnTextLimit, true)));
    // The flag false selects the longitude; the centre column passes true for the latitude.
    layout->addWidget(field(u"経度（東経）"_s, true, coordinateRow(u"longitude"_s, false)));
    layout->addWidget(field(u"備考"_s, false,
                            FormDialog::multiLineBox(u"remarksInput"_s, form().remarksEditController(),
                                                     kRpFormRightColumnRemarksLimit, kRpFormRightColumnRemarksHeight,
                                                     [this] { form().onUnnessesarryTextChanged(); })));
    layout->addWidget(_attachments);
    layout->addStretch(1);
}

RendezvousPointFormRightColumn::~RendezvousPointFormRightColumn() = default;

} // namespace hv
