// Plain words to the terminal's identifiers: a typed or spoken request for a chart
// ("pull up a 5 min chart on the nasdaq") and a panel request ("REER dollar") resolved
// against the titles of the panel commands. The tables are built once and only read.
#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace veltrane {

struct ChartOpenIntent {
    bool open = false;
    // Empty when none was recognised; both stay empty unless open.
    QString symbol;
    // "30m", "15m", "5m", "1m", "4h", "1h", "1W", "1D" or empty.
    QString timeframe;
};

ChartOpenIntent parseChartOpenIntent(const QString& text);

// 21 groups of lower-case words naming one region, currency or indicator family.
const QList<QStringList>& regionSynonymGroups();

// Filler words dropped from a panel request.
const QSet<QString>& panelPhraseStopWords();

// Whether the lower-case text holds the term or another member of one of its groups
// (substring tests, case-sensitive).
bool mentionsRegion(const QString& term, const QString& text);

// The key of the (key, title) candidate whose title mentions every word of the request,
// the shortest title among equals; empty when none does.
QString resolvePanelPhrase(const QList<QPair<QString, QString>>& candidates, const QString& text);

}  // namespace veltrane
