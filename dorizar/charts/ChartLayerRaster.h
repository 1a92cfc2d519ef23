// The main layer's image as the pool makes it: which picture the next job makes, whether
// one is running, and what the answer of a job that lands is worth.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPicture;

namespace veltrane {

// Guarantees: at most one job runs; only the answer of the job begun last can install an
// image, and only while the view it was made for holds; a picture wanted while a job runs
// gets a job of its own once that one lands; draws waiting for the image hear of it only
// once no job runs.
class ChartLayerRaster {
public:
    // What becomes of a job's answer.
    enum class Landing {
        // Made for a picture the GUI thread rasterised since: nothing changes.
        Outdated,
        // The picture wanted since gets its job now; nothing else changes.
        Again,
        // The image on screen no longer fits the view: it goes.
        Drop,
        // The answer becomes the main layer's image.
        Install,
        // An empty answer for the view there is: the image stays.
        Keep,
    };

    // True in the harness modes that ask for deterministic, synchronous layer images: there
    // the GUI thread makes each image and a paint renders what it is asked for at once, as
    // their gates expect. Read once per process.
    static bool synchronousForced();

    bool inFlight() const { return inFlight_; }
    uint64_t generation() const { return generation_; }
    // The picture the next job makes; null for none.
    const std::shared_ptr<const QPicture>& pending() const { return pending_; }

    // A picture's image is wanted: true when its job is to begin now; else it follows the
    // running job, unless that one makes this very picture.
    bool want(std::shared_ptr<const QPicture> picture);
    // As want(), for a picture just recorded: it follows the running job even when that
    // one makes the same picture.
    bool wantRecorded(std::shared_ptr<const QPicture> picture);
    // A job begins: its generation, the one its answer must carry.
    uint64_t begin();
    // The GUI thread made the image itself: a job still running makes an older picture's.
    void madeHere();
    // A job's answer lands; `keyHolds`: the view it was made for is the one there is;
    // `imageShown`: a main-layer image is on screen now; `empty`: the job made none.
    Landing land(uint64_t generation, bool keyHolds, bool imageShown, bool empty);

    // A draw off screen waits for the image.
    void await(std::function<void()> ready);
    // The waiting draws, once no job runs; they are forgotten here.
    std::vector<std::function<void()>> takeReady();
    // Tells the waiting draws, once no job runs: each hears once, and one that waits again
    // from its call waits for the next answer.
    void runReady();

private:
    std::shared_ptr<const QPicture> pending_;
    uint64_t generation_ = 0;
    bool inFlight_ = false;
    bool again_ = false;
    std::vector<std::function<void()>> waiting_;
};

} // namespace veltrane
