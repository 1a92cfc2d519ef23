// One pending off-thread computation of a panel: the token of the build in flight on
// `WorkspaceBuildService`, and the typed hand-over of its result. Every panel that builds
// off the GUI thread sees every `built`; the slot keeps it to its own.
#pragma once

#include "marketdata/WorkspaceBuildService.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <utility>

namespace veltrane {

template <typename Result>
class PanelComputeSlot {
public:
    using Task = std::function<std::shared_ptr<Result>()>;

    // Hands `task` to the service and keeps its token as the pending one, replacing any
    // earlier token (whose build is then ignored when it arrives).
    qulonglong submit(WorkspaceBuildService& service, Task task)
    {
        pending_ = service.submit([task = std::move(task)]() -> std::shared_ptr<void> { return task(); });
        return pending_;
    }

    qulonglong pendingToken() const { return pending_; }
    bool isPending() const { return pending_ != 0; }
    void setPendingToken(qulonglong token) { pending_ = token; }
    // Builds in flight are discarded when they arrive.
    void forget() { pending_ = 0; }

    // For the owner's `built` handler: a build of the pending token clears it and reaches
    // `handler` with its typed result (null when the task threw or returned none). Any
    // other token is ignored. Returns whether the build was this slot's.
    template <typename Handler>
    bool deliver(qulonglong token, const std::shared_ptr<void>& result, Handler&& handler)
    {
        if (token == 0 || token != pending_)
            return false;
        pending_ = 0;
        std::forward<Handler>(handler)(std::static_pointer_cast<Result>(result));
        return true;
    }

private:
    qulonglong pending_ = 0;
};

} // namespace veltrane
