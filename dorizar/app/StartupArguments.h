#pragma once

// The start-up's readings of its environment and command line, kept apart from `main`
// so that each rule can be checked on its own.

#include "services/AppVersion.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace veltrane {

// Screenshots and self-tests run in English unless a locale is given: true when no
// VELTRANE_LOCALE is set and a variable name starts "VELTRANE_" and ends "SHOT" or
// "TEST", or is "VELTRANE_VOICECONCAT". `environment` holds "NAME=value" entries.
bool harnessRunNeedsEnglish(const QStringList& environment);

// The integer value of VELTRANE_SWAP_INTERVAL, 0 when it does not parse.
int swapIntervalFrom(const QByteArray& value);

struct SplashChildArguments {
    QString readyFilePath;
    qint64 parentPid = 0;
};

// "--splash <ready file> <parent pid>" (arguments after the program name); nothing when
// the first argument is not "--splash".
std::optional<SplashChildArguments> splashChildArguments(const QStringList& arguments);

// The text after the first "--panel=" argument; nothing without one.
std::optional<QString> requestedPanel(const QStringList& arguments);

// Only the exact text "light" picks the light theme.
bool lightThemeRequested(const QString& storedTheme);

} // namespace veltrane
