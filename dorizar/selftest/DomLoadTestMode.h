#pragma once

// The depth ladder loaded with a deep book and a quarter of a million prints: how long
// ingest and painting take, and how often the ladder body is regenerated.

#include <QJsonObject>
#include <QString>

#include <cstdint>

namespace veltrane {

inline constexpr const char* kDomLoadResultFile = "domloadtest_result.txt";

struct DomLoadFigures {
    bool mtf = true;
    int prints = 0;
    double ingestMs = 0;
    double coldPaintMs = 0;
    double warmPaintMs = 0; // averages of 20 rounds
    double warmFullMs = 0;
    double idleMs = 0;
    int warmPaintRegens = 0;
    int warmFullRegens = 0;
    int warmFullInvalidations = 0;
    int idleRegens = 0;
};

// "DOMLOADTEST mtf=… N=… : ingest=…ms (… us/trade)  coldPaint=…  …  bodyRegen~=…ms".
QString domLoadResultLine(const DomLoadFigures& figures);

// The "ES" book the load starts from: `depth` levels a side around 4511.5 / 4511.75.
QJsonObject domLoadDepthSnapshot(int depth, int sizeBase, double timestamp, int sizeOffset);

// The result line (and the profile line) go to standard error and are appended to
// kDomLoadResultFile in the working folder. 0.
int runDomLoadTestMode(const QString& selectorValue);

} // namespace veltrane
