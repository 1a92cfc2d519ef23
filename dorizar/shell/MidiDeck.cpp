#include "shell/MidiDeck.h"
#include "shell/ModalGate.h"

#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "shell/CommandRegistry.h"
#include "ui/Translate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace veltrane {

namespace {

constexpr int32_t kMinHoldCeilingMs = 2000;
constexpr int32_t kMaxHoldCeilingMs = 300000;
constexpr char kDeckFileName[] = "midi_deck.json";
constexpr char kArmRefused[] = "hardware cannot arm the terminal — ARM stays a deliberate click on the ladder";
constexpr char kNoGate[] = "the deck is not wired to the terminal's ARM gate — nothing was sent";
constexpr char kGateRefused[] = "the terminal's ARM gate refused it";
constexpr char kMidiNoDeadManMapped[] = "no dead-man pad is mapped — a trade pad only sends while the dead-man is held";
constexpr char kMidiHoldDeadMan[] = "hold the dead-man pad to send trade commands";
constexpr char kMidiNotActive[] = "the terminal is not the active window — trade pads only send while you are on it";
constexpr char kMidiHoldCeilingReason[] = "held past the %1s ceiling — press it again";
constexpr char kMidiDeadManUnmapped[] = "dead-man pad unmapped";
constexpr char kMidiBindingsCleared[] = "bindings cleared";
constexpr char kMidiDeckReloaded[] = "deck reloaded";
constexpr char kMidiReloadingReason[] = "reloading the deck's settings";
constexpr char kMidiShutdownReason[] = "terminal shutting down";
constexpr char kMidiDisconnectedReason[] = "device disconnected — deck disarmed";
constexpr char kMidiInputLostReason[] = "MIDI input lost";
constexpr char kMidiOverflowReason[] = "input overflow — press the pad again";
constexpr char kMidiLostFocusReason[] = "the terminal lost focus — press the pad again";
constexpr char kMidiNotACommand[] = "\"%1\" is not a command in this build";
constexpr char kMidiStatusOff[] = "MIDI input is off";
constexpr char kMidiStatusNoDevice[] = "no device selected";
constexpr char kMidiStatusNotConnected[] = "\"%1\" is not connected";
constexpr char kMidiStatusOpenFailed[] = "could not open \"%1\" (MMSYSERR %2)";
constexpr char kMidiStatusStartFailed[] = "\"%1\" opened but would not start";
constexpr int kMidiChannelCount = 16;
constexpr int kMidiControllerCount = 128;
constexpr int kMidiWatchdogRescanEvery = 10;

constexpr qint64 kMaxDeckFileBytes = 1 << 20;

void keepRejectedDeckFile(const QString& path)
{
    const QString copy = path + QStringLiteral(".unreadable");
    QFile::remove(copy);
    if (QFile::copy(path, copy))
        logFormat(LogLevel::Warn, "midi: kept the deck file as it was in {} — entries that could not be used stay there",
                  copy.toStdString());
    else
        logFormat(LogLevel::Warn, "midi: could not keep a copy of {} — its unusable entries go at the next save",
                  path.toStdString());
}

int64_t midiDeckRealSteadyMs()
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
    return QStringLiteral("%1:%2:%3").arg(kindText, channelText, QString::number(number));
}

QString MidiSignal::displayText() const
{
    const QString numberText = QString::number(number);
    if (channel < 0)
        return translateUtf8(kind == Note ? "NOTE %1 · CH ANY" : "CC %1 · CH ANY").arg(numberText);
    return translateUtf8(kind == Note ? "NOTE %1 · CH %2" : "CC %1 · CH %2").arg(numberText, QString::number(channel + 1));
}

QString shownDeckReason(const QString& reason, const QString& commandId)
{
    if (!commandId.isEmpty() && reason == QString::fromUtf8(kMidiNotACommand).arg(commandId))
        return translateUtf8(kMidiNotACommand).arg(commandId);
    return translateWithNumber(reason);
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
    return QDir(folder).filePath(QString::fromLatin1(kDeckFileName));
}

MidiDeck::~MidiDeck()
{
    // Process exit: no signals, no log lines.
    if (drainTimer_)
        drainTimer_->stop();
    if (watchdogTimer_)
        watchdogTimer_->stop();
    if (portOpen_ && inputDevice_) {
        inputDevice_->stop();
        inputDevice_->reset();
        inputDevice_->close();
    }
    portOpen_ = false;
    deadManHeld_ = false;
}

void MidiDeck::loadBindings()
{
    if (portOpen_)
        closeDevice(QString::fromUtf8(kMidiReloadingReason), false);
    bindings_.clear();
    resetControllerTable();
    const QString path = deckFilePath();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        bool complete = false;
        if (file.size() > kMaxDeckFileBytes) {
            logMessage(LogLevel::Warn, "midi: midi_deck.json unreadable — starting with no bindings");
            logFormat(LogLevel::Warn, "midi: {} holds {} bytes, over the {} byte limit", path.toStdString(),
                      file.size(), kMaxDeckFileBytes);
        } else {
            complete = readDeckFile(file.readAll());
        }
        file.close();
        // The next save rewrites the file from what was read: keep what was not.
        if (!complete)
            keepRejectedDeckFile(path);
    }
    setDeadManHeld(false, QString::fromUtf8(kMidiDeckReloaded));
    if (enabled_ && !device_.isEmpty()) {
        openDevice();
        return;
    }
    statusText_ = translateUtf8(enabled_ ? kMidiStatusNoDevice : kMidiStatusOff);
}

void MidiDeck::markInputOff()
{
    statusText_ = translateUtf8(kMidiStatusOff);
}

void MidiDeck::saveBindings()
{
    QJsonArray elements;
    for (const MidiBinding& binding : std::as_const(bindings_)) {
        QJsonObject element{{QStringLiteral("signal"), binding.signal.token()}};
        if (binding.role == MidiBinding::DeadMan) {
            element.insert(QStringLiteral("role"), QStringLiteral("deadman"));
        } else {
            element.insert(QStringLiteral("role"), QStringLiteral("command"));
            element.insert(QStringLiteral("command"), binding.command);
        }
        elements.append(element);
    }
    const QJsonObject root{{QStringLiteral("version"), 1},
                           {QStringLiteral("enabled"), enabled_},
                           {QStringLiteral("device"), device_},
                           {QStringLiteral("holdCeilingMs"), holdCeilingMs_},
                           {QStringLiteral("bindings"), elements}};
    // On the file writer's thread, through a temporary file: a failed write keeps the bindings
    // the user had.
    writeOwnFileBehind(
        this, deckFilePath(), QJsonDocument(root).toJson(QJsonDocument::Indented),
        [](bool written) {
            if (!written)
                logMessage(LogLevel::Warn, "midi: could not write midi_deck.json — bindings will not survive this session");
        },
        "midi");
}

bool MidiDeck::readDeckFile(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        logMessage(LogLevel::Warn, "midi: midi_deck.json unreadable — starting with no bindings");
        return false;
    }
    const QJsonObject root = document.object();
    enabled_ = root.value(QStringLiteral("enabled")).toBool(false);
    device_ = root.value(QStringLiteral("device")).toString();
    holdCeilingMs_ = normalizeHoldCeilingMs(holdCeilingFromJson(root.value(QStringLiteral("holdCeilingMs"))));
    const QJsonArray elements = root.value(QStringLiteral("bindings")).toArray();
    bool complete = true;
    for (const QJsonValue& element : elements) {
        MidiBinding binding;
        if (readBinding(element, &binding))
            bindings_.append(binding);
        else
            complete = false;
    }
    return complete;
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

const MidiBinding* MidiDeck::findBinding(MidiSignal::Kind kind, int channel, int number) const
{
    const MidiBinding* anyChannel = nullptr;
    for (const MidiBinding& binding : bindings_) {
        if (binding.signal.kind != kind || binding.signal.number != number)
            continue;
        if (binding.signal.channel == channel)
            return &binding;
        if (binding.signal.channel == -1 && !anyChannel)
            anyChannel = &binding;
    }
    return anyChannel;
}

bool MidiDeck::hasDeadManBinding() const
{
    return std::any_of(bindings_.cbegin(), bindings_.cend(),
                       [](const MidiBinding& binding) { return binding.role == MidiBinding::DeadMan; });
}

void MidiDeck::removeBindingAt(qsizetype index)
{
    if (index < 0 || index >= bindings_.size())
        return;
    if (bindings_.at(index).role == MidiBinding::DeadMan)
        setDeadManHeld(false, QString::fromUtf8(kMidiDeadManUnmapped));
    bindings_.removeAt(index);
}

bool MidiDeck::bind(const MidiSignal& signal, const QString& commandId)
{
    if (commandId.isEmpty())
        return false;
    if (isArmCommand(commandId)) {
        logFormat(LogLevel::Warn, "midi: refused to bind arm command \"{}\"", commandId.toStdString());
        return false;
    }
    for (qsizetype i = bindings_.size() - 1; i >= 0; --i) {
        if (bindings_.at(i).signal == signal)
            removeBindingAt(i);
    }
    bindings_.append(MidiBinding{signal, MidiBinding::Command, commandId});
    saveBindings();
    emit bindingsChanged();
    return true;
}

bool MidiDeck::bindDeadMan(const MidiSignal& signal)
{
    if (signal.kind != MidiSignal::Note) {
        logFormat(LogLevel::Warn, "midi: refused dead-man binding on \"{}\" — not a note control",
                  signal.token().toStdString());
        return false;
    }
    for (qsizetype i = bindings_.size() - 1; i >= 0; --i) {
        if (bindings_.at(i).role == MidiBinding::DeadMan || bindings_.at(i).signal == signal)
            removeBindingAt(i);
    }
    bindings_.append(MidiBinding{signal, MidiBinding::DeadMan, QString()});
    saveBindings();
    emit bindingsChanged();
    return true;
}

void MidiDeck::unbind(const MidiSignal& signal)
{
    bool removed = false;
    for (qsizetype i = bindings_.size() - 1; i >= 0; --i) {
        if (bindings_.at(i).signal == signal) {
            removeBindingAt(i);
            removed = true;
        }
    }
    if (!removed)
        return;
    saveBindings();
    emit bindingsChanged();
}

void MidiDeck::clearBindings()
{
    if (bindings_.isEmpty())
        return;
    setDeadManHeld(false, QString::fromUtf8(kMidiBindingsCleared));
    bindings_.clear();
    saveBindings();
    emit bindingsChanged();
}

void MidiDeck::handlePress(MidiSignal::Kind kind, int channel, int number)
{
    if (learning_) {
        learning_ = false;
        const MidiSignal pressed{kind, channel, number};
        emit learned(pressed.token(), pressed.displayText());
        return;
    }
    const MidiBinding* binding = findBinding(kind, channel, number);
    if (!binding)
        return;
    if (binding->role == MidiBinding::DeadMan) {
        setDeadManHeld(true, QString());
        return;
    }
    const QString command = binding->command; // the binding may go while the command runs
    if (command.isEmpty())
        return;
    if (isArmCommand(command)) {
        emit commandRefused(command, QString::fromUtf8(kArmRefused));
        return;
    }
    const bool trade = isTradeCommand(command);
    if (trade) {
        if (!hasDeadManBinding()) {
            emit commandRefused(command, QString::fromUtf8(kMidiNoDeadManMapped));
            return;
        }
        if (!deadManHeld_) {
            emit commandRefused(command, QString::fromUtf8(kMidiHoldDeadMan));
            return;
        }
        if (qGuiApp && QGuiApplication::applicationState() != Qt::ApplicationActive) {
            emit commandRefused(command, QString::fromUtf8(kMidiNotActive));
            return;
        }
    }
    dispatchCommand(command, trade);
}

void MidiDeck::handleRelease(MidiSignal::Kind kind, int channel, int number)
{
    if (learning_)
        return;
    const MidiBinding* binding = findBinding(kind, channel, number);
    if (binding && binding->role == MidiBinding::DeadMan)
        setDeadManHeld(false, QString());
}

void MidiDeck::checkHoldCeiling(int64_t nowMs)
{
    if (!deadManHeld_ || nowMs - deadManSinceMs_ <= holdCeilingMs_)
        return;
    setDeadManHeld(false, QString::fromUtf8(kMidiHoldCeilingReason).arg(holdCeilingMs_ / 1000));
}

void MidiDeck::dispatchCommand(const QString& commandId, bool trade)
{
    if (modalDialogOpen()) {
        logFormat(LogLevel::Info, "midi: {} refused — a dialog is open", commandId.toStdString());
        emit commandRefused(commandId, QString::fromUtf8(kModalOpenReason));
        return;
    }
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
        emit commandRefused(commandId, QString::fromUtf8(kMidiNotACommand).arg(commandId));
        return;
    }
    if (trade)
        logFormat(LogLevel::Info, "midi: dispatched trade command {} (dead-man held)", commandId.toStdString());
    emit commandFired(commandId);
}

// -- the device side --

QStringList midiInputDeviceNames(MidiInputDevice& device)
{
    QStringList names;
    const int count = device.deviceCount();
    for (int id = 0; id < count; ++id) {
        QString name;
        if (!device.deviceName(id, &name))
            continue;
        name = name.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList midiInputDeviceNames()
{
    return midiInputDeviceNames(MidiDeck::instance()->inputDevice());
}

int64_t MidiDeck::steadyNowMs() const
{
    return clock_ ? clock_() : midiDeckRealSteadyMs();
}

void MidiDeck::setInputDevice(std::unique_ptr<MidiInputDevice> device)
{
    if (portOpen_)
        closeDevice(QString::fromUtf8(kMidiReloadingReason), false);
    inputDevice_ = std::move(device);
}

MidiInputDevice& MidiDeck::inputDevice()
{
    if (!inputDevice_)
        inputDevice_ = makeSystemMidiInputDevice();
    return *inputDevice_;
}

void MidiDeck::resetControllerTable()
{
    ccLastValue_.fill(-1, kMidiChannelCount * kMidiControllerCount);
}

void MidiDeck::emptyQueue()
{
    const std::lock_guard lock(queueMutex_);
    queue_.clear();
    overflowed_ = false;
}

qsizetype MidiDeck::queuedEventCount() const
{
    const std::lock_guard lock(queueMutex_);
    return qsizetype(queue_.size());
}

bool MidiDeck::drainTimerActive() const
{
    return drainTimer_ && drainTimer_->isActive();
}

bool MidiDeck::watchdogTimerActive() const
{
    return watchdogTimer_ && watchdogTimer_->isActive();
}

void MidiDeck::ensureTimers()
{
    if (!drainTimer_) {
        drainTimer_ = new QTimer(this);
        drainTimer_->setInterval(kDrainIntervalMs);
        connect(drainTimer_, &QTimer::timeout, this, [this] { drainEvents(); });
    }
    if (!watchdogTimer_) {
        watchdogTimer_ = new QTimer(this);
        watchdogTimer_->setInterval(kWatchdogIntervalMs);
        connect(watchdogTimer_, &QTimer::timeout, this, [this] { pollDevices(); });
    }
    if (!appStateHooked_ && qGuiApp) {
        appStateHooked_ = true;
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { onApplicationStateChanged(state); });
    }
}

void MidiDeck::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        setDeadManHeld(false, QString::fromUtf8(kMidiLostFocusReason));
}

void MidiDeck::openDevice()
{
    if (portOpen_)
        return;
    statusText_.clear();
    if (!enabled_) {
        statusText_ = translateUtf8(kMidiStatusOff);
        return;
    }
    if (device_.isEmpty()) {
        statusText_ = translateUtf8(kMidiStatusNoDevice);
        return;
    }
    MidiInputDevice& input = inputDevice();
    int found = -1;
    const int count = input.deviceCount();
    for (int id = 0; id < count && found < 0; ++id) {
        QString name;
        if (input.deviceName(id, &name) && name.trimmed() == device_)
            found = id;
    }
    if (found < 0) {
        statusText_ = translateUtf8(kMidiStatusNotConnected).arg(device_);
        awaitingDevice_ = true;
        ensureTimers();
        watchdogTimer_->start();
        return;
    }
    const int opened = input.open(found, [this](uint8_t status, uint8_t data1, uint8_t data2) {
        enqueueEvent(status, data1, data2);
    });
    if (opened != 0) {
        statusText_ = translateUtf8(kMidiStatusOpenFailed).arg(device_, QString::number(opened));
        logFormat(LogLevel::Warn, "midi: midiInOpen failed for \"{}\" res={}", device_.toStdString(), opened);
        return;
    }
    if (input.start() != 0) {
        input.close();
        statusText_ = translateUtf8(kMidiStatusStartFailed).arg(device_);
        return;
    }
    portOpen_ = true;
    emptyQueue();
    resetControllerTable();
    openDeviceName_ = device_;
    awaitingDevice_ = false;
    lastDeviceCount_ = -1;
    watchdogTicks_ = 0;
    ensureTimers();
    drainTimer_->start();
    watchdogTimer_->start();
    logFormat(LogLevel::Info, "midi: listening on \"{}\"", device_.toStdString());
    emit deviceOpened(device_);
}

void MidiDeck::closeDevice(const QString& reason, bool keepWatching)
{
    setDeadManHeld(false, reason);
    if (drainTimer_)
        drainTimer_->stop();
    awaitingDevice_ = keepWatching;
    if (!keepWatching && watchdogTimer_)
        watchdogTimer_->stop();
    const QString name = openDeviceName_;
    if (portOpen_ && inputDevice_) {
        inputDevice_->stop();
        inputDevice_->reset();
        inputDevice_->close();
    }
    portOpen_ = false;
    openDeviceName_.clear();
    lastDeviceCount_ = -1;
    watchdogTicks_ = 0;
    emptyQueue();
    if (name.isEmpty())
        return;
    logFormat(LogLevel::Info, "midi: closed \"{}\" — {}", name.toStdString(), reason.toStdString());
    emit deviceClosed(name, reason);
}

void MidiDeck::shutdown()
{
    closeDevice(QString::fromUtf8(kMidiShutdownReason), false);
}

void MidiDeck::enqueueEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    const int64_t receivedMs = steadyNowMs();
    const std::lock_guard lock(queueMutex_);
    if (queue_.size() >= size_t(kQueueLimit)) {
        overflowed_ = true;
        return;
    }
    queue_.push_back(MidiEvent{status, uint8_t(data1 & 0x7F), uint8_t(data2 & 0x7F), receivedMs});
}

void MidiDeck::drainEvents()
{
    if (draining_)
        return;
    draining_ = true;
    const auto clearDraining = qScopeGuard([this] { draining_ = false; });

    bool overflow = false;
    std::vector<MidiEvent> batch;
    {
        const std::lock_guard lock(queueMutex_);
        overflow = std::exchange(overflowed_, false);
        if (overflow) {
            queue_.clear();
        } else {
            const size_t take = std::min(queue_.size(), size_t(kDrainBatch));
            batch.assign(queue_.begin(), queue_.begin() + std::ptrdiff_t(take));
            queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(take));
        }
    }
    if (overflow) {
        logMessage(LogLevel::Warn, "midi: input overflow — releasing dead-man");
        setDeadManHeld(false, QString::fromUtf8(kMidiOverflowReason));
    }
    for (const MidiEvent& event : batch) {
        const int64_t nowMs = steadyNowMs();
        checkHoldCeiling(nowMs);
        const int kind = event.status & 0xF0;
        const int channel = event.status & 0x0F;
        MidiEdge edge = MidiEdge::None;
        MidiSignal::Kind control = MidiSignal::Note;
        if (kind == 0x90)
            edge = event.data2 > 0 ? MidiEdge::Press : MidiEdge::Release;
        else if (kind == 0x80)
            edge = MidiEdge::Release;
        else if (kind == 0xB0) {
            control = MidiSignal::Cc;
            edge = controllerEdge(channel, event.data1, event.data2);
        }
        if (edge == MidiEdge::Release) {
            handleRelease(control, channel, event.data1);
        } else if (edge == MidiEdge::Press) {
            const int64_t age = nowMs - event.receivedMs;
            if (age > kStalePressMs) {
                logFormat(LogLevel::Warn,
                          "midi: dropped a stale press ({} ms old) — the terminal was blocked when it arrived", age);
                continue;
            }
            handlePress(control, channel, event.data1);
        }
    }
    checkHoldCeiling(steadyNowMs());
}

// A knob or fader presses when it rises through the middle and releases when it falls
// back; the first value seen after an open or a reload only sets where it stands.
MidiDeck::MidiEdge MidiDeck::controllerEdge(int channel, int controller, int value)
{
    const qsizetype index = qsizetype(channel) * kMidiControllerCount + controller;
    int previous = -1;
    if (index < ccLastValue_.size()) {
        previous = ccLastValue_.at(index);
        ccLastValue_[index] = value;
    }
    if (value >= 64 && previous >= 0 && previous <= 63)
        return MidiEdge::Press;
    if (value <= 63 && previous >= 64)
        return MidiEdge::Release;
    return MidiEdge::None;
}

void MidiDeck::pollDevices()
{
    const bool open = isOpen();
    if (!open && !awaitingDevice_)
        return;
    MidiInputDevice& input = inputDevice();
    if (open && input.inputLost()) {
        // The reader has stopped: fail safe, then reopen through the rescans below.
        logFormat(LogLevel::Warn, "midi: input from \"{}\" lost — failing safe (disarmed), retrying",
                  openDeviceName_.toStdString());
        closeDevice(QString::fromUtf8(kMidiInputLostReason), true);
        statusText_ = translateUtf8(kMidiInputLostReason);
        return;
    }
    const int count = input.deviceCount();
    ++watchdogTicks_;
    if (count == lastDeviceCount_ && watchdogTicks_ % kMidiWatchdogRescanEvery != 0)
        return;
    lastDeviceCount_ = count;
    const QStringList names = midiInputDeviceNames(input);
    if (open) {
        if (names.contains(openDeviceName_))
            return;
        logFormat(LogLevel::Warn, "midi: \"{}\" disappeared — failing safe (disarmed)", openDeviceName_.toStdString());
        closeDevice(QString::fromUtf8(kMidiDisconnectedReason), true);
        statusText_ = translateUtf8(kMidiStatusNotConnected).arg(device_);
        return;
    }
    if (!enabled_ || device_.isEmpty()) {
        awaitingDevice_ = false;
        if (watchdogTimer_)
            watchdogTimer_->stop();
        return;
    }
    if (!names.contains(device_))
        return;
    logFormat(LogLevel::Info, "midi: \"{}\" is back — reopening (still disarmed)", device_.toStdString());
    openDevice();
}

} // namespace veltrane
