// The system speech recognizer's command listening as the shell reaches it. Until
// recognition is built it hears nothing and counts the times it was asked to listen.
#pragma once

namespace veltrane {

class VoiceEngine {
public:
    void beginListening() { ++listenRequests_; }
    int listenRequests() const { return listenRequests_; }

private:
    int listenRequests_ = 0;
};

} // namespace veltrane
