// The status rule of a polled account: the first good answer says "Live"; three failed
// answers in a row while live say "Reconnecting…" once.
#pragma once

#include <QString>

namespace veltrane {

class PolledAccountStatus {
public:
    static constexpr int kFailuresBeforeReconnecting = 3;

    // The status the answer changes to, or an empty text when it stays.
    QString onAnswer(bool ok)
    {
        if (ok) {
            failures_ = 0;
            if (live_)
                return {};
            live_ = true;
            return QStringLiteral("Live");
        }
        ++failures_;
        if (failures_ < kFailuresBeforeReconnecting || !live_)
            return {};
        live_ = false;
        return QString::fromUtf16(u"Reconnecting\u2026");
    }

    bool isLive() const { return live_; }
    void reset() { *this = {}; }

private:
    bool live_ = false;
    int failures_ = 0;
};

} // namespace veltrane
