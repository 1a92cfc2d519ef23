// The header's follow chip: LOCK holds the rows where they are, FOLLOW moves them after the
// price once it leaves the band, CENTER keeps the price on the middle row.
#pragma once

namespace veltrane {

// Holds: CENTER is a way of following, so a kept centre without following reads as LOCK.
class DomFollowChip {
public:
    enum Mode { Lock, Follow, Center };

    DomFollowChip(bool followPrice, bool keepCentered);
    // LOCK → FOLLOW → CENTER → LOCK.
    DomFollowChip next() const;

    Mode mode() const { return mode_; }
    bool followPrice() const { return mode_ != Lock; }
    bool keepCentered() const { return mode_ == Center; }

private:
    explicit DomFollowChip(Mode mode) : mode_(mode) {}
    Mode mode_;
};

} // namespace veltrane
