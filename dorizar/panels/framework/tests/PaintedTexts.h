// The tests' names for the painted-text recorder of ui/PaintedTexts.h.
#pragma once

#include "ui/PaintedTexts.h"

namespace veltrane::testing_support {

using veltrane::paintedTexts;
using veltrane::TextKeepingDevice;
using veltrane::TextKeepingEngine;

} // namespace veltrane::testing_support
