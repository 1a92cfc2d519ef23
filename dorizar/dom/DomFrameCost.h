// What the ladder's next frame is expected to cost, learnt from the frames it painted: the
// running mean of their times and of how far they strayed from it.
#pragma once

namespace veltrane {

// Holds: both means are 0 before the first frame and never negative after it; the claim
// is never below the mean.
class DomFrameCost {
public:
    // A frame that took `ms`.
    void note(double ms);
    // What the ladder claims in a paint pass: enough for its larger frames too.
    double claimMs() const { return meanMs_ + spreadMs_; }
    double meanMs() const { return meanMs_; }
    double spreadMs() const { return spreadMs_; }

private:
    double meanMs_ = 0;
    double spreadMs_ = 0;
};

} // namespace veltrane
