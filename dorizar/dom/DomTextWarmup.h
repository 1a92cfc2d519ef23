// The ladder's text warm-up: the fonts of a row height laid out and drawn off the paint,
// one font a turn of the event loop, before the ladder's first frame at that height.
#pragma once

#include <QImage>

#include <functional>

class QObject;

namespace veltrane {

// Holds: a step runs only while a warm-up is under way; a row height counts as warmed only
// once every one of its steps ran, and a new height asked for midway starts its steps over.
class DomTextWarmup {
public:
    // Asks for the fonts of `rowH`; true when nothing ran and the caller's first step is due.
    // A height already warmed or under way, or none at all, asks for nothing.
    bool want(float rowH);
    // One step drawn into a scratch of `like`'s resolution; true while more steps follow.
    bool step(const QImage& like);
    // Runs the steps one a turn of `context`'s event loop; `like` gives the image each step
    // draws like.
    void run(QObject* context, std::function<QImage()> like);
    // Asks for the fonts of `rowH` and, when that starts a warm-up, runs its steps: a
    // warm-up under way goes on with the new height in its own chain of steps.
    void schedule(QObject* context, float rowH, std::function<QImage()> like);

    float warmedRowH() const { return warmedRowH_; }
    bool pending() const { return step_ >= 0; }

private:
    void postStep(QObject* context, std::function<QImage()> like);

    float warmedRowH_ = 0;
    float rowH_ = 0;
    int step_ = -1;
};

} // namespace veltrane
