// Reading and rewriting the docking library's saved arrangement (a dock-state blob):
// its own XML, plain (beginning with "<?xml") or in Qt's qCompress form. Every function
// gives back the form it was given and never fails: what it cannot handle comes back
// unchanged.
#pragma once

#include "shell/DockStateRepairReport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

namespace veltrane {

// An element of a dock-state document as the repair holds it: comments, processing
// instructions and whitespace-only text are not kept.
struct DockXmlNode {
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;
    QList<DockXmlNode> children;
};

// Folds chains of wrapper splitters and drops floating windows that hold no dock; the
// document is re-emitted only when something changed and never loses a dock. Returns the
// input byte for byte when there is nothing to do or it cannot be read.
QByteArray repairDockState(const QByteArray& state, DockStateRepairReport* report = nullptr);

// True when `VELTRANE_NO_DOCKSTATE_SANITIZE` asks the shell to store and restore dock
// states unrepaired.
bool dockStateRepairDisabled();

// The XML of a blob: plain bytes as they are; compressed bytes inflated up to 16 MiB of
// output, whatever their length header claims. Empty for an empty, oversized (logged as a
// WARN) or damaged blob.
QByteArray inflateDockState(const QByteArray& state);

// The XML the docking library may be given for a stored state (plain or compressed). The
// library restores recursively and without limits, and trusts the shape its own save
// writes, so a state this reader does not read whole (damaged, inflating past 16 MiB,
// nesting deeper than 256 levels, more than 100,000 elements, more than 32 floating
// windows) or not in that shape (an element out of place, a count or size that is no
// number or disagrees with what is there, one dock in two places) never reaches it: empty
// then, with the reason in `refusal` as a phrase for the user ("its panels nest deeper
// than 256 levels") and a WARN in the log. Every road that hands a state to the library
// takes it from here. An empty state gives empty, no refusal.
QByteArray dockXmlForLibrary(const QByteArray& state, QString* refusal = nullptr);

// The same reading of XML already inflated (a rewrite of what dockXmlForLibrary gave): why
// the library may not be given it, empty when it may.
QString dockLayoutRefusal(const QByteArray& xml);

// Every non-empty `Name` of a `Widget` element, closed and floating docks included;
// names read up to the first XML error; empty for an empty or unreadable blob.
QSet<QString> dockNamesInState(const QByteArray& state);

// The blob with the dock key `oldName` renamed to `newName` (the `Widget` and any
// `Current` tab of an area), or the input itself when the old key is absent, the new
// key is already taken (two docks never share a key) or the blob does not read.
// `changed`, when given, is true only when a rewritten blob is returned.
QByteArray renameDockInState(const QByteArray& state, const QString& oldName, const QString& newName,
                             bool* changed = nullptr);

} // namespace veltrane
