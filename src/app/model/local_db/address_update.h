#pragma once
#include <memory>

#include <qcoro/qcorotask.h>

#include "model/local_db/update_run.h"
namespace hv {
class AddressUpdate final
{
public:
    explicit AddressUpdate(std::shared_ptr<detail::UpdateRun> run) : _run(std::move(run)) {}
    QCoro::Task<> fetchAddress() { co_return; }

private:
    std::shared_ptr<detail::UpdateRun> _run;
};
} // namespace hv
