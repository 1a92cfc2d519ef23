#include "panels/statistics/PairAnalysisPanel.h"

#include "panels/statistics/PairDays.h"
#include "ui/Translate.h"

#include <QLineEdit>

namespace veltrane {

const PairRefusalWords kPairStatusWords{"ENGINE ERROR", "NO SHARED BARS", "ONLY %1% OF BARS SHARED", "NOT ENOUGH BARS",
                                        false};

namespace {

QString refusalText(const PairRefusalWords& words, const PairDays& pair, const QString& a, const QString& b)
{
    const char* word = words.engineError;
    switch (pair.outcome) {
    case PairDays::Outcome::NoSharedBars:
        word = words.noSharedBars;
        break;
    case PairDays::Outcome::LowOverlap: {
        const QString percent = QString::number(pair.sharedRatio * 100, 'f', 1);
        if (words.namesLegs)
            return translate(QString::fromUtf8(words.lowOverlap)).arg(a, b, percent);
        return translate(QString::fromUtf8(words.lowOverlap)).arg(percent);
    }
    case PairDays::Outcome::NotEnoughBars:
        word = words.notEnoughBars;
        break;
    case PairDays::Outcome::EngineError:
    case PairDays::Outcome::Ok:
        break;
    }
    return words.namesLegs ? translate(QString::fromUtf8(word)).arg(a, b) : translate(QString::fromUtf8(word));
}

} // namespace

PairAnalysisPanel::PairAnalysisPanel(const PairPanelSpec& spec, EngineHandle* engine, QWidget* parent,
                                     const QSize& minimumSize)
    : BarAnalysisPanel(engine, parent, minimumSize, AnalysisRole::Window, false)
    , spec_(spec)
    , legA_(QString::fromLatin1(spec.defaultA))
    , legB_(QString::fromLatin1(spec.defaultB))
{
}

void PairAnalysisPanel::makeLegFields(int width)
{
    fieldA_ = pairSymbolField(legA_, width);
    fieldB_ = pairSymbolField(legB_, width);
    connect(fieldA_, &QLineEdit::editingFinished, this, &PairAnalysisPanel::onRun);
    connect(fieldB_, &QLineEdit::editingFinished, this, &PairAnalysisPanel::onRun);
}

QStringList PairAnalysisPanel::pairSymbols() const
{
    QStringList symbols;
    for (const QString& symbol : {legA_, legB_})
        if (spec_.listsEmptyLegs || !symbol.isEmpty())
            symbols.append(symbol);
    return symbols;
}

void PairAnalysisPanel::readLegs()
{
    const QStringList before = pairSymbols();
    const QString a = fieldA_->text().trimmed().toUpper();
    const QString b = fieldB_->text().trimmed().toUpper();
    fieldA_->setText(a);
    fieldB_->setText(b);
    const bool fallBack = spec_.emptyFieldRunsDefault;
    legA_ = fallBack && a.isEmpty() ? QString::fromLatin1(spec_.defaultA) : a;
    legB_ = fallBack && b.isEmpty() ? QString::fromLatin1(spec_.defaultB) : b;
    if (pairSymbols() != before)
        emit pairChanged(pairSymbols());
}

void PairAnalysisPanel::onRun()
{
    fitted_ = false;
    clearResults();
    if (spec_.readsLegsWithoutEngine)
        readLegs();
    if (!engine()) {
        markContentDirty();
        return;
    }
    if (!spec_.readsLegsWithoutEngine)
        readLegs();
    const PairDays pair = readPairDays(*engine(), legA_, legB_, minimumPairDays());
    if (pair.outcome == PairDays::Outcome::Ok)
        fitPair(pair.days);
    else
        status_ = refusalText(spec_.refusal, pair, legA_, legB_);
    markContentDirty();
}

} // namespace veltrane
