// The frame of the daily symbol tables whose rows flash when their figure moves: one backend
// route polled on a timer, an answer of "rows" keyed by symbol, the feed status, the flash
// animation and the press that hands a row's symbol on. A member gives its route, timings,
// flash threshold, its answer's own fields and its row reader, and paints its own table.
#pragma once

#include "panels/sectors/ChangeFlashes.h"
#include "panels/sectors/RowsFeedStatus.h"
#include "panels/sectors/SymbolRowHits.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QPainter;
class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct SymbolFlashTableSpec {
    const char* path;
    int timeoutMs;
    int refreshMs;
    double flashMove;  // the least move of a row's figure that flashes it
};

class SymbolFlashTable : public QWidget {
    Q_OBJECT
public:
    using RowHit = SymbolRowHit;

    EngineHandle* engine() const { return engine_; }
    const std::vector<RowHit>& rowHits() const { return hits_; }
    const QString& statusText() const { return status_.text; }
    std::int64_t flashEndMs(const QString& symbol) const { return flashes_.endMs(symbol); }
    int flashDirection(const QString& symbol) const { return flashes_.direction(symbol); }
    QTimer* refreshTimer() const { return refreshTimer_; }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    SymbolFlashTable(const SymbolFlashTableSpec& spec, EngineHandle* engine, QWidget* parent);

    // Takes an answer's own fields and its rows; gives each row's symbol and flashed figure.
    virtual std::vector<std::pair<QString, double>> takeAnswer(const QJsonObject& root) = 0;
    virtual bool holdsRows() const = 0;

    void mousePressEvent(QMouseEvent* event) override;

    // Background, the header with the feed status, and while no rows are held the empty
    // state (the failure, else `awaiting`), else the table's section band; the top of the
    // column headings below the band, or -1 when the empty state was drawn.
    int paintTableFrame(QPainter& painter, const char* title, const char* awaiting, const char* section);

    std::vector<RowHit> hits_;
    RowsFeedStatus status_;
    ChangeFlashes<QString> flashes_;

private:
    void onFlashTick();

    SymbolFlashTableSpec spec_;
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
};

// A member's rows: each answer row with a symbol is read by `read`; `flashed` is the figure
// whose moves flash it.
template <class Row>
struct SymbolFlashRows {
    void (*read)(const QJsonObject& object, Row& row);
    double Row::*flashed;
};

template <class Row>
class SymbolFlashTableOf : public SymbolFlashTable {
public:
    const std::vector<Row>& rows() const { return rows_; }

protected:
    SymbolFlashTableOf(const SymbolFlashTableSpec& spec, SymbolFlashRows<Row> reader, EngineHandle* engine,
                       QWidget* parent)
        : SymbolFlashTable(spec, engine, parent), reader_(reader)
    {
    }

    // The answer's fields beside its rows.
    virtual void takeAnswerFields(const QJsonObject& root) = 0;

    std::vector<std::pair<QString, double>> takeAnswer(const QJsonObject& root) override
    {
        takeAnswerFields(root);
        std::vector<Row> rows;
        for (const QJsonValue& element : root.value(QLatin1String("rows")).toArray()) {
            const QJsonObject object = element.toObject();
            Row row;
            row.symbol = object.value(QLatin1String("symbol")).toString();
            if (row.symbol.isEmpty())
                continue;
            reader_.read(object, row);
            rows.push_back(std::move(row));
        }
        std::vector<std::pair<QString, double>> figures;
        figures.reserve(rows.size());
        for (const Row& row : rows)
            figures.emplace_back(row.symbol, row.*reader_.flashed);
        rows_ = std::move(rows);
        return figures;
    }
    bool holdsRows() const override { return !rows_.empty(); }

    std::vector<Row> rows_;

private:
    SymbolFlashRows<Row> reader_;
};

} // namespace veltrane
