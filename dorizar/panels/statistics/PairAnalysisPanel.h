// The frame of the pair panels: two leg fields read into the pair on each run (with
// pairChanged when the legs moved), the shared days of the legs read from the engine, and
// the status words of a pair that cannot be fitted. A member gives its default legs, how
// it treats an empty field and its refusal words as data, and builds its toolbar, fits the
// days and paints its own results.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QLineEdit;

namespace veltrane {

struct AlignedBars;

// The words of a pair the engine cannot give enough shared days for.
struct PairRefusalWords {
    const char* engineError;
    const char* noSharedBars;
    const char* lowOverlap;  // the shared share in percent as the last argument
    const char* notEnoughBars;
    // Translated sentences that take the legs as their first two arguments.
    bool namesLegs;
};

// The header's words in capitals, without the legs.
extern const PairRefusalWords kPairStatusWords;

struct PairPanelSpec {
    const char* defaultA;
    const char* defaultB;
    // An empty field runs the default leg (the field itself stays empty).
    bool emptyFieldRunsDefault;
    // The bar feed is told about empty legs too.
    bool listsEmptyLegs;
    // Without an engine the fields are still read into the legs.
    bool readsLegsWithoutEngine;
    const PairRefusalWords& refusal;
    // Shared days a fit needs.
    std::uint64_t minimumDays;
};

class PairAnalysisPanel : public BarAnalysisPanel {
    Q_OBJECT

public:
    const QString& symbolA() const { return legA_; }
    const QString& symbolB() const { return legB_; }
    // The legs the bar feed should hold.
    QStringList pairSymbols() const;
    const QString& status() const { return status_; }
    // The last run fitted the pair.
    bool fitted() const { return fitted_; }

signals:
    // The legs a run read, when they differ from the previous run's.
    void pairChanged(const QStringList& symbols);

public slots:
    void onRun();
    void onTick() override { onRun(); }

protected:
    PairAnalysisPanel(const PairPanelSpec& spec, EngineHandle* engine, QWidget* parent, const QSize& minimumSize);

    // The two leg fields, `width` wide, each running the pair when edited; call while
    // building the toolbar, then add them where they belong.
    void makeLegFields(int width);
    QLineEdit* fieldA() const { return fieldA_; }
    QLineEdit* fieldB() const { return fieldB_; }

    // The run's hooks: clearResults (inherited) empties the results first; then the days
    // the pair needs, and the fit of the shared days once there are enough.
    virtual std::uint64_t minimumPairDays() const { return spec_.minimumDays; }
    virtual void fitPair(const AlignedBars& days) = 0;

    QString status_;
    bool fitted_ = false;

private:
    void readLegs();

    const PairPanelSpec& spec_;
    QLineEdit* fieldA_ = nullptr;
    QLineEdit* fieldB_ = nullptr;
    QString legA_;
    QString legB_;
};

} // namespace veltrane
