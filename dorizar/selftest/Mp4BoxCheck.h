#pragma once

// The harness's own reader of an MP4 file's top-level boxes: whether it is an MP4 with a
// movie header, how long the movie lasts and how many tracks it has. Every size is checked
// against the bytes there; a box tree that cannot be read is a failure.

#include <QByteArray>
#include <QString>

namespace veltrane {

struct Mp4Boxes {
    bool isMp4 = false; // "ftyp" at byte 4 of a file of 16 bytes or more
    bool ok = false;    // a whole box tree with a movie duration above 0
    double durationSeconds = -1.0;
    int tracks = 0;
};

Mp4Boxes readMp4Boxes(const QByteArray& file);
// The file at `path`, read whole; false for a file that cannot be read.
bool checkMp4Boxes(const QString& path, double* durationSeconds, int* tracks);

} // namespace veltrane
