/*
 * Turns environment entries, command-line arguments and stored text into plain values. Malformed
 * numbers become 0 instead of an error, and an absent option comes back as nullopt, so callers can
 * tell it from an empty one. Arguments are expected without the program name.
 */
#include "app/StartupArguments.h"

namespace veltrane {

namespace {

bool namesHarnessRun(const QString& name)
{
    if (name == QLatin1String("VELTRANE_VOICECONCAT"))
        return true;
    return name.startsWith(QLatin1String("VELTRANE_"))
        && (name.endsWith(QLatin1String("SHOT")) || name.endsWith(QLatin1String("TEST")));
}

} // namespace

bool harnessRunNeedsEnglish(const QStringList& environment)
{
    bool harness = false;
    for (const QString& entry : environment) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        // A locale entry wins wherever it stands, so the scan cannot stop at the first harness
        // name.
        if (name == QLatin1String("VELTRANE_LOCALE"))
            return false;
        harness = harness || namesHarnessRun(name);
    }
    return harness;
}

int swapIntervalFrom(const QByteArray& value)
{
    bool ok = false;
    const int interval = value.trimmed().toInt(&ok);
    return ok ? interval : 0;
}

std::optional<SplashChildArguments> splashChildArguments(const QStringList& arguments)
{
    if (arguments.isEmpty() || arguments.first() != QLatin1String("--splash"))
        return std::nullopt;
    SplashChildArguments splash;
    // value() yields an empty string past the end: a bare "--splash" gives an empty path and pid
    // 0.
    splash.readyFilePath = arguments.value(1);
    bool ok = false;
    const qint64 pid = arguments.value(2).toLongLong(&ok);
    splash.parentPid = ok ? pid : 0;
    return splash;
}

std::optional<QString> requestedPanel(const QStringList& arguments)
{
    static const QString prefix = QStringLiteral("--panel=");
    for (const QString& argument : arguments) {
        // "--panel=" alone gives an empty string, not nullopt.
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return std::nullopt;
}

bool lightThemeRequested(const QString& storedTheme)
{
    return storedTheme == QLatin1String("light");
}

} // namespace veltrane
