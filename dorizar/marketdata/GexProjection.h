#pragma once

// The dealer-gamma model projection of one market root: net gamma over a grid of
// hypothetical spot prices (columns) and time horizons (rows). A plain value, copied
// freely; the default is "not present".

#include <QList>
#include <QString>

namespace veltrane {

struct GexProjection {
    bool present = false;
    double spotRef = 0.0;
    QList<double> spotAxis;
    QList<qint32> horizonsMin;
    QList<QList<double>> netGex; // one row per horizon, one value per spot column
    QList<double> flip;          // per horizon; 0 means no crossing
    QList<qint32> liveContracts;
    QList<double> expiredOiShare;
    qint32 contracts = 0;
    double totalOi = 0.0;
    bool hasAssumptions = false;
    double riskFree = 0.0;
    double dividendYield = 0.0;
    QString ivSource;
    QString oiBasis;
    bool stale = false;
    QString refusal;
};

} // namespace veltrane
