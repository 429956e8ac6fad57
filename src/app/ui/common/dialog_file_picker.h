#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "platform/file_picker.h"

namespace hv {

// The system's file dialog, opened with open() so no nested event loop runs: the pick waits for the
// dialog's fileSelected or rejected. The dialog sits over `parent`'s window, or the active window.
class DialogFilePicker final : public FilePicker
{
public:
    explicit DialogFilePicker(QWidget *parent = nullptr);

    QCoro::Task<std::optional<QString>> pickOne(QString filterName, QStringList extensions) override;

private:
    QPointer<QWidget> _parent;
};

} // namespace hv
