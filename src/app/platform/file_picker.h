#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace hv {

// Lets the user pick one existing file through the system's file dialog.
class FilePicker
{
public:
    virtual ~FilePicker() = default;

    // The picked file's path, or nothing when the user cancelled. `extensions` are without the dot; the
    // dialog offers only files that end in one of them, under the name `filterName`.
    virtual QCoro::Task<std::optional<QString>> pickOne(QString filterName, QStringList extensions) = 0;

protected:
    FilePicker() = default;
    Q_DISABLE_COPY_MOVE(FilePicker)
};

// A picker without a dialog: every pick is a cancel. The default until the widget layer installs its own.
class CancellingFilePicker final : public FilePicker
{
public:
    CancellingFilePicker() = default;

    QCoro::Task<std::optional<QString>> pickOne(QString filterName, QStringList extensions) override;
};

} // namespace hv
