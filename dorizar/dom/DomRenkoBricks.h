// The renko bricks of the ladder's footprint column: the bricks the backend built and
// those the ladder forms from prints since, with the brick size and the fetch's status.
#pragma once

#include "dom/DomPrintMemory.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace veltrane {

// Holds: at most kShown bricks, each spanning its open and close widened to every level's
// price, its point of control the level with the most volume (a tie to the lower key);
// bricks are formed from prints only after a known last close of a backend that is not
// delayed, and only from prints a second or more after that brick.
class DomRenkoBricks {
public:
    static constexpr int kShown = 40;

    // Takes the backend's answer, its levels `tick` wide; false, with nothing changed, for
    // an answer without a brick size or bricks.
    bool take(const QByteArray& body, double tick);
    // A fetch failed: the bricks shown stay; an empty column says why.
    void fail(bool brickTooSmall);
    // Forgets every brick, as for another brick size or symbol; `status` says what the
    // column waits for.
    void clear(const QString& status = {});

    // The backend's bricks and those formed since from `prints`, in bricks of the backend's
    // size (of `settingBrick` before it answered), the newest kShown.
    std::vector<FootprintBar> forDisplay(const std::deque<DomRenkoPrint>& prints, double settingBrick,
                                         double tick) const;

    // The levels' width: the book's tick, a quarter before the first book.
    static double levelTick(double bookTick) { return bookTick > 0 ? bookTick : 0.25; }

    bool empty() const { return bricks_.empty(); }
    int64_t lastBrickMs() const { return lastBrickMs_; }
    double lastBrickClose() const { return lastBrickClose_; }
    bool delayed() const { return delayed_; }
    const QString& status() const { return status_; }

private:
    std::vector<FootprintBar> bricks_;
    int64_t lastBrickMs_ = 0;
    double lastBrickClose_ = 0;
    double serverBrick_ = 0;
    QString status_;
    bool delayed_ = false;
};

} // namespace veltrane
