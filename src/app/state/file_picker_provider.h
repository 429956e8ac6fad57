#pragma once

#include <memory>

#include "platform/file_picker.h"
#include "state/provider.h"

namespace hv {

// Where the forms pick their attachments; the root page installs the system's dialog, tests a scripted picker.
inline constexpr Provider<std::shared_ptr<FilePicker>> filePickerProvider{
    [](Ref) -> std::shared_ptr<FilePicker> { return std::make_shared<CancellingFilePicker>(); }};

} // namespace hv
