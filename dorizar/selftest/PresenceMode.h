#pragma once

// VELTRANE_PRESENCETEST: the chat-client presence never carries money, prices, sizes or
// accounts, and names a symbol only when the user shares context. Pure functions only:
// nothing connects to the chat client. Exit code: the failure count.

#include "services/DiscordPresence.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <functional>

namespace veltrane {

inline constexpr char kPresenceTestSelector[] = "VELTRANE_PRESENCETEST";

int runPresenceTestMode(std::FILE* out = stderr);

// What the checks read of the presence, the chat client's own rules by default.
struct PresenceRules {
    std::function<QString(const QString& symbol)> sanitizeSymbol = DiscordPresence::sanitizeSymbol;
    std::function<int(const QString& panelTitle)> panelKind = DiscordPresence::panelKind;
    std::function<QString(int kind)> activityText = DiscordPresence::activityText;
    std::function<QJsonObject(int kind, const QString& symbol, bool share, qint64 startSecs)> buildActivity =
        DiscordPresence::buildActivity;
};
// The same checks on other rules: rules that would publish money or context fail them.
int runPresenceTestMode(const PresenceRules& rules, std::FILE* out = stderr);

} // namespace veltrane
