#pragma once

#include <QList>
#include <QWidget>

#include "ui/common/attachment/attachment_check_notifier.h"

namespace hv {

// A detail's photos, two to a row in list order: each its name above it (one line, "画像" without one) and
// the picture 225 × 184 with rounded corners, filling the box and cropped (the local file, else the
// authenticated download; the placeholder without either). A tap on a photo asks for the viewer at its index.
class AttachmentPhotoGrid final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentPhotoGrid)

public:
    static constexpr QSize kPhotoSize{225, 184};

    explicit AttachmentPhotoGrid(QList<AttachmentEntry> entries, QWidget *parent = nullptr);
    ~AttachmentPhotoGrid() override;

    [[nodiscard]] const QList<AttachmentEntry> &entries() const { return _entries; }

signals:
    void photoTapped(int index);

private:
    QList<AttachmentEntry> _entries;
};

// A detail's PDFs, below each other as underlined names; a tap asks for the viewer of that entry.
class AttachmentFileList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentFileList)

public:
    explicit AttachmentFileList(QList<AttachmentEntry> entries, QWidget *parent = nullptr);
    ~AttachmentFileList() override;

signals:
    void fileTapped(int index);
};

} // namespace hv
