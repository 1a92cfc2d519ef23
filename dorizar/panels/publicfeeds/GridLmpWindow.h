// Real-time zonal power prices of NYISO's zones and three CAISO hubs in one table, read
// from the operators' public files every five minutes: a daily CSV and a zipped CSV.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "ui/dense/DenseFormats.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QTimer;

namespace veltrane {

class ByodFetcher;
class EngineHandle;
struct TagStatus;

inline constexpr char kNyisoHostKey[] = "byod/nyiso_host";
inline constexpr char kNyisoDefaultHost[] = "https://mis.nyiso.com";
inline constexpr char kCaisoHostKey[] = "byod/caiso_host";
inline constexpr char kCaisoDefaultHost[] = "https://oasis.caiso.com";

struct LmpRow {
    QString name;
    double lbmp = 0.0;
    double congestion = 0.0;
    double losses = 0.0;
};

// One CSV line: quotes toggle and are dropped, commas inside them stay; at least one field.
QStringList splitCsvLine(const QString& line);
// "CA NP15", "CA SP15", "CA ZP26", else "CA " + the node id.
QString caisoHubName(const QString& node);
// One feed as the header judges it.
struct GridFeedState {
    qint64 lastOkMs = 0;
    bool hasData = false;
    QString note;
};
dense::ColoredText gridFeedStatus(const GridFeedState& nyiso, const GridFeedState& caiso, qint64 nowMs);
// NYISO names its file by New York's calendar day, whatever the machine's zone.
QDate nyisoFileDate(const QDateTime& now);
QString nyisoFilePath(const QDateTime& now);
QString caisoQueryPath(const QDateTime& now);

// What one CAISO answer gives: its hubs' rows, or the error it records.
struct CaisoParse {
    QString error;
    QList<LmpRow> rows;
};
// Opens the zip (bounded at 16 MiB inflated) and reads its first CSV; any thread.
CaisoParse readCaisoZip(const QByteArray& body);

class GridLmpWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit GridLmpWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~GridLmpWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;

    ByodFetcher* fetcher = nullptr;
    QTimer* refreshTimer = nullptr;
    QList<LmpRow> nyisoRows;
    QList<LmpRow> caisoRows;
    QList<LmpRow> rows;
    QString nyisoStamp;
    // CAISO answers parsed and applied; the zip is opened on a worker.
    int caisoParses = 0;

public slots:
    void refresh();
    void onFetched(const QString& tag, const QByteArray& body);
    void onFailed(const QString& tag, const QString& reason);

private:
    void parseNyisoCsv(const QByteArray& body);
    void parseCaisoZip(const QByteArray& body);
    void applyCaisoParse(quint64 generation, const CaisoParse& parse);
    void rebuildRows();
    GridFeedState feedState(const QString& tag, const QList<LmpRow>& feedRows) const;

    EngineHandle* engine_ = nullptr; // kept for the shell's construction; not read
    quint64 caisoGeneration_ = 0;
};

} // namespace veltrane
