// The one door of a drill's simulated orders (the evaluation gate in front of the window's
// paper engine) and the journal tags that mark a drill's day and each attempt.
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include <cstdint>

class QObject;

namespace veltrane {

class EvalRun;
class PaperZorevavEngine;
class TradeStore;

struct SimOrderRequest {
    QString symbol;
    bool buy = true;
    int qty = 0;
    double limitPrice = 0.0;
    bool market = false;
    int tpTicks = 0;
    int slTicks = 0;
    double tick = 0.25;
    int bracketMode = 0;  // clamped to 0..2
};

enum class SimOrderOutcome { Ignored, Refused, Placed };

// Resting contracts of the symbol that are not a bracket's protection, by side.
struct SimWorkingContracts {
    int buys = 0;
    int sells = 0;
};
SimWorkingContracts simWorkingContracts(const PaperZorevavEngine& paper, const QString& symbol);

// Ignored without a paper engine, a symbol or a quantity. With a run, the run decides:
// a refusal plays the reject cue and leaves its reason in `evalRefusal`; an accepted order
// clears it. A placed order plays the submit cue first.
SimOrderOutcome routeSimOrder(PaperZorevavEngine* paper, const EvalRun* run, const SimOrderRequest& request,
                              QString* evalRefusal);

// "SIM yyyy-MM-dd" and "SIM yyyy-MM-dd HH:mm #n" of the window's start in local time.
QString simDrillTagName(qint64 fromMs);
QString simAttemptTagName(qint64 fromMs, int attempt);

// Hands `done` the journal tag of exactly that name while `receiver` lives: at once when
// the journal has it, else once the journal's writer has made it in the Context group;
// 0 or less when it could not be made (the next call tries again).
void requestSimTag(TradeStore& store, const QString& name, QObject* receiver, std::function<void(int32_t)> done);

// Entry attempt - 1 of `ids` becomes the attempt's tag, the list grown with zeros to reach it.
void noteAttemptTag(QList<int32_t>& ids, int attempt, int32_t tagId);

} // namespace veltrane
