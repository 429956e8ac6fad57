/*
 * Defines the constructor and destructor of the notifiers' common QObject base.
 */
#include "state/notifier.h"

namespace hv {

NotifierBase::NotifierBase() = default;

NotifierBase::~NotifierBase() = default;

} // namespace hv
