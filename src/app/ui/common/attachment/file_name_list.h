#pragma once

#include <functional>
#include <memory>

#include <QFrame>
#include <QList>

#include "model/entity/file_detail.h"
#include "state/provider.h"

namespace hv {

class AttachmentSelector;

// The attachments chosen in a form as file-name chips in a framed box at least 48 px high, wrapping onto
// further lines 8 px apart. A chip is the name, cut with an ellipsis, and a 24 px close glyph; a click on
// either removes every entry with its file id from the form's picker, then lets the form evaluate its
// readiness again. The form hands in the picker's list after each change; the chips keep no state.
class AttachmentChipList : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttachmentChipList)

public:
    static constexpr int kMinHeight = 48;

    ~AttachmentChipList() override;

    void setFiles(const QList<std::shared_ptr<FileDetail>> &files);
    [[nodiscard]] bool isImage() const { return _isImage; }

protected:
    // `selector` names the picker at the time of a click: the form's pickers live only while the form does.
    AttachmentChipList(bool isImage, std::function<AttachmentSelector &()> selector, std::function<void()> afterRemove,
                       QWidget *parent = nullptr);

private:
    bool _isImage;
    std::function<AttachmentSelector &()> _selector;
    std::function<void()> _afterRemove;
};

// The chips of the rendezvous-point form, over its PDF or photo picker; `afterRemove` evaluates the form.
class FileNameList final : public AttachmentChipList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileNameList)

public:
    FileNameList(ProviderContainer &container, bool isImage, std::function<void()> afterRemove,
                 QWidget *parent = nullptr);
    ~FileNameList() override;
};

// The chips of the caution form, over its PDF or photo picker, evaluating the caution form after a removal.
class CautionFileNameList final : public AttachmentChipList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CautionFileNameList)

public:
    CautionFileNameList(ProviderContainer &container, bool isImage = false, QWidget *parent = nullptr);
    ~CautionFileNameList() override;
};

} // namespace hv
