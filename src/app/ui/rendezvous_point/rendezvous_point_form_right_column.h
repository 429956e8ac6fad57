#pragma once

#include "ui/rendezvous_point/rendezvous_point_form_column.h"

namespace hv {

class FormAttachments;

// The rendezvous-point form's right column: the kind, the owner, the longitude, the remarks, and the reference
// PDFs and vicinity photos.
class RendezvousPointFormRightColumn final : public RendezvousPointFormColumn
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RendezvousPointFormRightColumn)

public:
    explicit RendezvousPointFormRightColumn(ProviderContainer &container, QWidget *parent = nullptr);
    ~RendezvousPointFormRightColumn() override;

    [[nodiscard]] FormAttachments &attachments() const { return *_attachments; }

private:
    FormAttachments *_attachments;
};

} // namespace hv
