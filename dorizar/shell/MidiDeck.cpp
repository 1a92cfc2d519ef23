#include "shell/MidiDeck.h"

#include "services/Logger.h"
#include "shell/CommandRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int32_t kMinHoldCeilingMs = 2000;
constexpr int32_t kMaxHoldCeilingMs = 300000;
constexpr char kDeckFileName[] = "midi_deck.json";
constexpr char kArmRefused[] = "hardware cannot arm the terminal — ARM stays a deliberate click on the ladder";
constexpr char kNoGate[] = "the deck is not wired to the terminal's ARM gate — nothing was sent";
constexpr char kGateRefused[] = "the terminal's ARM gate refused it";

int64_t steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A decimal integer within [low, high]; anything else (signs, blanks, other digits) fails.
bool readBoundedInt(const QString& text, int low, int high, int* out)
{
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// Only a whole number that fits 32 bits is a ceiling; anything else is the default.
int32_t holdCeilingFromJson(const QJsonValue& value)
{
    if (!value.isDouble())
        return MidiDeck::kDefaultHoldCeilingMs;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max())
        return MidiDeck::kDefaultHoldCeilingMs;
    return static_cast<int32_t>(number);
}

// One element of "bindings"; false when it is dropped.
bool readBinding(const QJsonValue& element, MidiBinding* binding)
{
    const QJsonObject object = element.toObject();
    const QString signalText = object.value(QStringLiteral("signal")).toString();
    bool ok = false;
    binding->signal = parseMidiSignal(signalText, &ok);
    if (!ok) {
        logFormat(LogLevel::Warn, "midi: dropping unreadable binding \"{}\"", signalText.toStdString());
        return false;
    }
    binding->role = object.value(QStringLiteral("role")).toString() == QLatin1String("deadman") ? MidiBinding::DeadMan
                                                                                                : MidiBinding::Command;
    binding->command = object.value(QStringLiteral("command")).toString();
    if (binding->role == MidiBinding::Command && binding->command.isEmpty())
        return false;
    if (binding->role == MidiBinding::DeadMan && binding->signal.kind != MidiSignal::Note) {
        logFormat(LogLevel::Warn, "midi: dropping dead-man binding on \"{}\" — only a note pad can be the dead-man",
                  binding->signal.token().toStdString());
        return false;
    }
    if (binding->role == MidiBinding::Command && isArmCommand(binding->command)) {
        logFormat(LogLevel::Warn, "midi: dropping binding to \"{}\" — the deck never dispatches an arm command",
                  binding->command.toStdString());
        return false;
    }
    return true;
}

} // namespace

QString MidiSignal::token() const
{
    const QString kindText = kind == Note ? QStringLiteral("note") : QStringLiteral("cc");
    const QString channelText = channel < 0 ? QStringLiteral("*") : QString::number(channel + 1);
    return QStringLiteral("%1:%2:%3").arg(kindText, channelText).arg(number);
}

QString MidiSignal::displayText() const
{
    const QString kindText = kind == Note ? QStringLiteral("NOTE") : QStringLiteral("CC");
    const QString channelText = channel < 0 ? QStringLiteral("ANY") : QString::number(channel + 1);
    return QStringLiteral("%1 %2 · CH %3").arg(kindText).arg(number).arg(channelText);
}

MidiSignal parseMidiSignal(const QString& text, bool* ok)
{
    MidiSignal signal;
    if (ok)
        *ok = false;
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return signal;
    if (parts[0] == QLatin1String("note"))
        signal.kind = MidiSignal::Note;
    else if (parts[0] == QLatin1String("cc"))
        signal.kind = MidiSignal::Cc;
    else
        return signal;
    if (parts[1] != QLatin1String("*")) {
        int channel = 0;
        if (!readBoundedInt(parts[1], 1, 16, &channel))
            return signal;
        signal.channel = channel - 1;
    }
    int number = 0;
    if (!readBoundedInt(parts[2], 0, 127, &number))
        return signal;
    signal.number = number;
    if (ok)
        *ok = true;
    return signal;
}

bool isTradeCommand(const QString& id)
{
    return id.startsWith(QLatin1String("trade."));
}

bool isArmCommand(const QString& id)
{
    return id.startsWith(QLatin1String("trade.arm"));
}

int32_t normalizeHoldCeilingMs(int64_t ms)
{
    const int64_t clamped = std::clamp<int64_t>(ms, kMinHoldCeilingMs, kMaxHoldCeilingMs);
    const int64_t wholeSeconds = (clamped + 500) / 1000 * 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(wholeSeconds, kMinHoldCeilingMs, kMaxHoldCeilingMs));
}

MidiDeck* MidiDeck::instance()
{
    static MidiDeck deck;
    return &deck;
}

QString MidiDeck::deckFilePath()
{
    const QString overridePath = qEnvironmentVariable("VELTRANE_MIDIDECK_FILE");
    if (!overridePath.isEmpty())
        return overridePath;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return QString::fromLatin1(kDeckFileName);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromLatin1(kDeckFileName));
}

void MidiDeck::loadBindings()
{
    bindings_.clear();
    QFile file(deckFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        readDeckFile(bytes);
    }
    setDeadManHeld(false, QStringLiteral("deck reloaded"));
    // Opening an enabled device belongs to the device input, which this build does not have.
    if (enabled_ && device_.isEmpty())
        statusText_ = QStringLiteral("no device selected");
    else if (!enabled_)
        statusText_ = QStringLiteral("MIDI input is off");
}

void MidiDeck::readDeckFile(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logMessage(LogLevel::Warn, "midi: midi_deck.json unreadable — starting with no bindings");
        return;
    }
    const QJsonObject root = document.object();
    enabled_ = root.value(QStringLiteral("enabled")).toBool(false);
    device_ = root.value(QStringLiteral("device")).toString();
    holdCeilingMs_ = normalizeHoldCeilingMs(holdCeilingFromJson(root.value(QStringLiteral("holdCeilingMs"))));
    const QJsonArray elements = root.value(QStringLiteral("bindings")).toArray();
    for (const QJsonValue& element : elements) {
        MidiBinding binding;
        if (readBinding(element, &binding))
            bindings_.append(binding);
    }
}

void MidiDeck::setDeadManHeld(bool held, const QString& reason)
{
    if (held == deadManHeld_)
        return;
    deadManHeld_ = held;
    deadManSinceMs_ = held ? steadyNowMs() : 0;
    const QString tail = reason.isEmpty() ? QString() : QStringLiteral(" — ") + reason;
    logFormat(LogLevel::Info, "midi: dead-man {}{}", held ? "HELD" : "RELEASED", tail.toStdString());
    emit deadManChanged(held, reason);
}

void MidiDeck::dispatchCommand(const QString& commandId, bool tradeCommand)
{
    if (commandId.isEmpty())
        return;
    if (isArmCommand(commandId)) {
        emit commandRefused(commandId, QString::fromUtf8(kArmRefused));
        return;
    }
    // The flag can add the gate to an id, never take it away from a "trade." id.
    const bool trade = tradeCommand || isTradeCommand(commandId);
    if (trade) {
        if (!tradeGate_) {
            logMessage(LogLevel::Warn, "midi: trade id refused — no TradeGate installed (wiring bug)");
            emit commandRefused(commandId, QString::fromUtf8(kNoGate));
            return;
        }
        QString reason;
        if (!tradeGate_(commandId, &reason)) {
            emit commandRefused(commandId, reason.isEmpty() ? QString::fromUtf8(kGateRefused) : reason);
            return;
        }
    }
    if (!CommandRegistry::instance()->execute(commandId)) {
        emit commandRefused(commandId, QStringLiteral("\"%1\" is not a command in this build").arg(commandId));
        return;
    }
    if (trade)
        logFormat(LogLevel::Info, "midi: dispatched trade command {} (dead-man held)", commandId.toStdString());
    emit commandFired(commandId);
}

} // namespace veltrane
