#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "common/util/const_list.h"
#include "model/entity/file_detail.h"
#include "state/provider.h"

class QPushButton;

namespace hv {

class AttachmentChipList;
class AttachmentSelector;
struct AttachmentErrorFlags;

// The attachment section of a record's form: "参考情報（PDF）", then "周辺写真（画像）", each a heading with the
// link "ファイル選択" (pdfSelectLink, photoSelectLink) and the red "※1枚ずつ選択" over the chips of its picker.
// It keeps the record kind's two pickers and their error flags alive while the form shows, greys a link out
// once its picker is full, picks and uploads behind the full-screen spinner and reports the first raised flag
// once in an error dialog, and gives the file ids the save sends. `changed` runs after each pick and each
// removal of a chip, for the form to evaluate its readiness again.
class FormAttachments final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormAttachments)

public:
    enum class Record { rendezvousPoint, caution };

    // `sectionGap` lies between the PDFs' chips and the photos' heading.
    FormAttachments(ProviderContainer &container, Record record, std::function<void()> changed, int sectionGap,
                    QWidget *parent = nullptr);
    ~FormAttachments() override;

    // The record's own attachments as the form is set up; a missing list keeps the picker's entries.
    void setFiles(const std::optional<ConstList<std::shared_ptr<FileDetail>>> &referenceFiles,
                  const std::optional<ConstList<std::shared_ptr<FileDetail>>> &vicinityPhotoFiles);
    // The file ids of the chosen photos or PDFs, in their order; "" for an entry without one.
    [[nodiscard]] QList<QString> fileIds(bool isImage) const;

private:
    QWidget *section(const QString &label, bool isImage);
    void showFiles();
    QCoro::Task<> pick(bool isImage);
    [[nodiscard]] AttachmentSelector &selector(bool isImage) const;
    [[nodiscard]] const AttachmentErrorFlags &flags() const;

    ProviderContainer &_container;
    Record _record;
    std::function<void()> _changed;
    // PDFs first, then photos.
    std::array<QPushButton *, 2> _links{};
    std::array<AttachmentChipList *, 2> _chips{};
    std::vector<ProviderSubscription> _subscriptions;
};

} // namespace hv
