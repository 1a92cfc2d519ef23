// The start-up greeting's phase of the New York day and its rotation through the boot
// welcome clips.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

class QSettings;

namespace veltrane {

// The names are the texts the boot log uses.
enum class BootGreetingPhase : int { GENERIC = 0, PRE = 1, RTH = 2, EVENING = 3, WEEKEND = 4, HOLIDAY = 5 };

QString bootGreetingPhaseName(BootGreetingPhase phase);

// The phase of a moment on the New York wall clock and the exchange holiday calendar.
BootGreetingPhase bootGreetingPhaseAt(int64_t unixSec);

// The clip indices a phase walks through; empty for the weekend and holiday phases,
// which have one clip each.
QList<int> bootWelcomeRotation(BootGreetingPhase phase);

// The boot clip of a phase: the one after the last clip in the phase's rotation, else the
// rotation's entry for `today` (Julian day modulo the rotation's length). Remembered in
// "voice/boot_welcome_last", except for the weekend and holiday clips.
int chooseBootWelcomeClip(BootGreetingPhase phase, QSettings& settings, const QDate& today);
int chooseBootWelcomeClip(BootGreetingPhase phase);

} // namespace veltrane
