#pragma once

#include "ui/common/kit/form_dialog.h"

namespace hv {

// The form frame's former name, kept for the dropdowns that the kit's bound dropdown replaces; goes with them.
using AdminFormDialog = FormDialog;

} // namespace hv
