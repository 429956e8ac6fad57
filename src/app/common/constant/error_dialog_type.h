#pragma once

namespace hv {

// The kinds of error dialog; the dialog picks its message by position, so the order is fixed.
enum class ErrorDialogType { errorWithRetry, error, offline, addAccountLink, deleteAccountWithLink, upload, notJpg };

// The value an error dialog closes with.
enum class ErrorDialogActionType { close, retry };

} // namespace hv
