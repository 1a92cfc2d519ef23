#pragma once

// What the voice chain, the chat window, the panel help and the key filter keep beside the
// window's named members: the listening cues' last state, the assistant model download's
// last percentage shown, the end of the pending reply line, whether the dictation under
// review was spoken, the filter's installation and the last panel help request. Held by the
// main window; read by its voice, chat, dictation and key sources.

#include <QString>

namespace veltrane {

struct ShellVoiceState {
    // The last recognizer state the listening cues saw.
    int lastListenCueState = 0;
    // The assistant model download's last percentage shown, process-wide; -1 before the first.
    static inline int lastLlmProgressShown = -1;
    // Where the pending assistant line ends in the chat transcript; read only while the
    // window's `replyAnchor` is set, so lines written after the placeholder survive its
    // replacement.
    int replyLineEnd = -1;
    // Whether the words of the dictation review open now were spoken (its Re-record
    // prompts so).
    bool dictationFromVoice = false;
    // The window is the application's event filter once this is set.
    bool appEventFilterInstalled = false;
    // The panel whose help was last asked for from its title bar.
    QString lastPanelHelpRequest;
};

} // namespace veltrane
