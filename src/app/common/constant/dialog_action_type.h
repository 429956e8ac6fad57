#pragma once

namespace hv {

// The value a dialog closes with; callers compare values only. delete_ carries the trailing underscore
// because delete is a keyword.
enum class DialogActionType { add, modify, delete_, logout, cancel, complete };

} // namespace hv
