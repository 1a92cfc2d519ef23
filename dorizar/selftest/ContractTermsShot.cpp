#include "selftest/ContractTermsShot.h"

#include "marketdata/Symbols.h"
#include "panels/duzatools/ContractTermsWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/ShotImageCheck.h"
#include "ui/UiPalette.h"

#include <QApplication>

namespace veltrane {

namespace {

constexpr QSize kContractCardSize(340, 300);
constexpr int kContractCardPasses = 10;

struct TickValueCase {
    const char* symbol;
    double tickValue;
    const char* label;
};

constexpr TickValueCase kTickValueCases[] = {
    {"ES", 12.5, "ES tick value = $12.50"},
    {"NQ", 5.0, "NQ tick value = $5.00"},
    {"CL", 10.0, "CL tick value = $10.00"},
};

} // namespace

bool contractSpecsShot(const QString& symbol, QSize size, int passes, const QString& path)
{
    ContractSpecsWindow card;
    card.resize(size);
    card.setSymbol(shotFixtureLeftEmpty() ? QString() : symbol);
    card.show();
    runEventPasses(passes);
    const bool saved = !path.isEmpty() && grabShot(&card).save(path);
    const ContractSpec spec = contractSpecFor(card.symbol());
    reportShotContent(path, {{QStringLiteral("symbol"), card.symbol()},
                             {QStringLiteral("class"), spec.instrumentClass},
                             {QStringLiteral("tabled"), spec.tabled ? QStringLiteral("yes") : QStringLiteral("no")}});
    return saved;
}

int runContractTermsShotMode(QApplication* app, const QString& path, std::FILE* out)
{
    CheckReporter check(QStringLiteral("contractspecsshot"), out);
    for (const TickValueCase& c : kTickValueCases) {
        const QString symbol = QString::fromLatin1(c.symbol);
        check.check(nearlyEqual(tickSizeForSymbol(symbol) * pointValueFor(symbol), c.tickValue, 1e-6),
                    QString::fromUtf8(c.label));
    }
    app->setStyleSheet(tableStyleSheet());
    check.check(contractSpecsShot(QStringLiteral("ES"), kContractCardSize, kContractCardPasses, path),
                QStringLiteral("render saved"));
    check.check(contractSpecsShot(QStringLiteral("AAPL"), kContractCardSize, kContractCardPasses,
                                  derivedShotPath(path, QStringLiteral("_equity"))),
                QStringLiteral("render saved"));
    std::fprintf(out, "contractspecsshot: %d failure(s)\n", check.failures());
    std::fflush(out);
    return check.failures();
}

} // namespace veltrane
