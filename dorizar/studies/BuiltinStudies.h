// The built-in study classes, each registered under its type id.
#pragma once

#include "studies/ChartDrawnStudies.h"
#include "studies/DerivedAverageStudies.h"
#include "studies/MovingAverageStudies.h"
#include "studies/OscillatorTrendStudies.h"
#include "studies/SessionStudies.h"
#include "studies/Study.h"
#include "studies/SwingStudies.h"
#include "studies/TrendArchitectStudy.h"
#include "studies/VolatilityStudies.h"
#include "studies/VolumeStudies.h"

