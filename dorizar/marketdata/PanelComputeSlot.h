// One panel's off-thread build: the latest submitted token is the only one whose result
// is delivered, so anything that forgets the token discards the builds still in flight.
#pragma once

#include "marketdata/WorkspaceBuildService.h"

#include <functional>
#include <memory>
#include <utility>

namespace veltrane {

template <typename Result>
class PanelComputeSlot {
public:
    explicit PanelComputeSlot(WorkspaceBuildService* service = nullptr) : service_(service) {}

    WorkspaceBuildService& service() const { return service_ ? *service_ : WorkspaceBuildService::instance(); }

    // Replaces any earlier pending token.
    qulonglong submit(std::function<std::shared_ptr<Result>()> job)
    {
        pending_ = service().submit([job = std::move(job)]() -> std::shared_ptr<void> { return job(); });
        return pending_;
    }

    // For the owner's `built` handler: true when `token` is the pending one, which is then
    // cleared; `out` gets the result (null when the job gave none or threw).
    bool take(qulonglong token, const std::shared_ptr<void>& result, std::shared_ptr<Result>& out)
    {
        if (token == 0 || token != pending_)
            return false;
        pending_ = 0;
        out = std::static_pointer_cast<Result>(result);
        return true;
    }

    void forget() { pending_ = 0; }
    qulonglong pendingToken() const { return pending_; }

private:
    WorkspaceBuildService* service_ = nullptr;
    qulonglong pending_ = 0;
};

} // namespace veltrane
