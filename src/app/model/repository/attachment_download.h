#pragma once

#include <exception>

#include <QString>

#include <qcoro/qcorotask.h>

namespace hv {

// An attachment that could not be fetched. It says nothing more: the attachment folders only need to know
// that the file is missing.
class AttachmentFetchError final : public std::exception
{
public:
    const char *what() const noexcept override { return ""; }
};

// Downloads an attachment to path. Any failure is written to the debug output with its safe text and then
// replaced by AttachmentFetchError.
QCoro::Task<void> fetchAttachment(QString url, QString path);

} // namespace hv
