#pragma once

#include <QByteArray>

namespace veltrane {

// A fixed ES bar-and-footprint document (13 half-hour bars with per-tick levels) that the
// self-test and screenshot modes feed to the profile and footprint views. Compact JSON,
// keys in the order the views' fixtures were written in.
QByteArray tpoHistoryFixture();

} // namespace veltrane
