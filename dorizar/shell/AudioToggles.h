// What the status strip's sound buttons show: the state of each layer as the engines
// report it, and the looks the buttons take for it.
#pragma once

#include <QString>

class QPushButton;

namespace veltrane {

class SoundEngine;

// The market tape button: Off (ticker switched off), On (switched on and sounding) or
// Armed (switched on but something keeps it silent).
enum class TapeAudioState : int { Off = 0, On = 1, Armed = 2 };

// Whether the ticker is sounding right now.
bool tapeAudible(const SoundEngine& sound);
TapeAudioState tapeAudioState(const SoundEngine& sound);
// Why an armed tape is silent, in English: the first of mute, minimal mode, the rest.
QString tapeArmedReason(SoundEngine& sound);
// Squawk is on when minimal mode is off and the squawk engine is switched on.
bool squawkCalloutsOn();

// The style sheet of a strip toggle in one of its colours.
QString audioToggleStyle(const char* color);

// Paints the interface-sounds button from the sound engine; a null button is ignored.
void refreshUiSoundToggle(QPushButton* button);

} // namespace veltrane
