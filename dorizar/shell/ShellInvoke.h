#pragma once

// Calls a method of the shell by its name. Openers of panels not built yet are simply
// missing, so a call that names one does nothing and says nothing (no Qt warning either).
// A stage of the restore or a preset's step is never missing: `invokeShellStage` logs a
// name that finds no method as an ERROR and reports the stage as not done.
//
// A name read from a file, a setting or any other variable never reaches the meta-object
// system unchecked: `invokeShellMethod` takes only a string literal, and a slot named at
// run time goes through `callAddPanelSlot`, which refuses every name outside the fixed
// table of add-panel slots.

#include "services/Logger.h"
#include "shell/PanelKeys.h"
#include "shell/PanelKinds.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QSet>

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace veltrane {

// True when the method exists and ran; `signature` is normalised first ("applyPreset(QString)").
template <std::size_t N, typename... Args>
bool invokeShellMethod(QObject* shell, const char (&signature)[N], Args&&... args)
{
    const QMetaObject* meta = shell->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature).constData());
    if (index < 0)
        return false;
    return meta->method(index).invoke(shell, Qt::DirectConnection, std::forward<Args>(args)...);
}

// Whether the shell has the method at all.
template <std::size_t N>
bool shellHasMethod(const QObject* shell, const char (&signature)[N])
{
    return shell->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature).constData()) >= 0;
}

// The shell methods the staged restore and the layout load call by name.
inline constexpr char kApplyPresetStage[] = "applyPreset(QString)";
inline constexpr char kRestoreExtraPanelsStage[] = "restoreExtraPanels(QString)";
inline constexpr char kSweepSliverDocksStage[] = "sweepSliverDocks(QString)";
inline constexpr char kDeferStartupKicksStage[] = "deferStartupKicks()";
inline constexpr std::array<const char*, 4> kRestoreStageMethods{
    kApplyPresetStage, kRestoreExtraPanelsStage, kSweepSliverDocksStage, kDeferStartupKicksStage,
};

// A stage the caller counts on: true when the method exists and ran; a name that finds no
// method is logged as an ERROR.
template <std::size_t N, typename... Args>
bool invokeShellStage(QObject* shell, const char (&signature)[N], Args&&... args)
{
    if (shellHasMethod(shell, signature))
        return invokeShellMethod(shell, signature, std::forward<Args>(args)...);
    logFormat(LogLevel::Error, "shell: no method '{}' to call — the stage is not done", signature);
    return false;
}

// The add-panel slots that neither a workspace key nor a panel kind opens; the others are
// the openers of the singleton panel keys and the slots of the panel kinds.
inline constexpr std::array<std::string_view, 11> kUnkeyedAddPanelSlots{
    "onAddKitchenSinkPanel", "onAddMarketClockPanel", "onAddWatchlistPanel",       "onAddOrderEntryPanel",
    "onAddPositionsPanel",   "onAddAccountPanel",     "onAddTavrinYesterdayPanel", "onAddVoicePanel",
    "onAddAnotherDomV2",     "onAddMinimalDomV2",     "onAddAnotherChartV3",
};

// The fixed slot table: every name an add-panel slot may be called by at run time.
inline const QSet<QByteArray>& addPanelSlotNames()
{
    static const QSet<QByteArray> names = [] {
        QSet<QByteArray> all;
        for (const SingletonPanelKey& row : singletonPanelKeys())
            all.insert(row.opener);
        for (const std::string_view slot : kUnkeyedAddPanelSlots)
            all.insert(QByteArray(slot.data(), qsizetype(slot.size())));
        for (const PanelKind& kind : panelKinds())
            all.insert(panelKindSlot(kind));
        return all;
    }();
    return names;
}

inline bool isAddPanelSlot(const QByteArray& slot)
{
    return addPanelSlotNames().contains(slot);
}

// A method found on one of the shell's hosts: its owner and its index there.
struct HostedMethod {
    QObject* owner = nullptr;
    int index = -1;

    QMetaMethod method() const { return owner->metaObject()->method(index); }
};

// The first of `hosts` (the shell, then the concerns it keeps in objects of their own)
// holding the method `signature` (normalised first); no owner when nobody has it.
inline HostedMethod hostedMethod(const QList<QObject*>& hosts, const char* signature)
{
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    for (QObject* host : hosts) {
        const int index = host ? host->metaObject()->indexOfMethod(normalized.constData()) : -1;
        if (index >= 0)
            return {host, index};
    }
    return {};
}

// Runs the add-panel slot `slot` ("onAddWatchlistPanel", no parentheses) directly, on the
// first of `hosts` that has it. False for a name outside the table, which is logged and
// never looked up, and for a slot nobody has yet.
inline bool callAddPanelSlot(const QList<QObject*>& hosts, const QByteArray& slot)
{
    if (!isAddPanelSlot(slot)) {
        logFormat(LogLevel::Warn, "shell: refused to call '{}' by name: not an add-panel slot",
                  QString::fromUtf8(slot.left(80)).toStdString());
        return false;
    }
    const HostedMethod found = hostedMethod(hosts, (slot + "()").constData());
    return found.owner && found.method().invoke(found.owner, Qt::DirectConnection);
}

} // namespace veltrane
