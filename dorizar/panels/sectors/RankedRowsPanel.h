// The frame of the ranked symbol tables: one backend route polled on a timer (only while
// shown, or always), an answer's array of rows keyed by symbol, ranked by one figure, and
// the feed status. A member gives its route, timings, size, array, row reader and ranking
// figure, and paints its own table.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/sectors/RowsFeedStatus.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

class QPainter;
class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct RankedRowsSpec {
    const char* path;
    int timeoutMs;
    int refreshMs;
    bool fetchOnlyWhileShown;
    QSize minimumSize;
};

class RankedRowsPanel : public PerfPanel {
    Q_OBJECT
public:
    EngineHandle* engine() const { return engine_; }
    const QString& statusText() const { return status_.text; }
    QTimer* refreshTimer() const { return refreshTimer_; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    RankedRowsPanel(const RankedRowsSpec& spec, EngineHandle* engine, QWidget* parent);

    // Takes an answer; true when it held rows.
    virtual bool takeAnswer(const QJsonObject& root) = 0;
    virtual bool holdsRows() const = 0;
    void repaintContent();

    // Background, the header with the feed status, and while no rows are held the empty
    // state (`unavailable` with the failure, else `awaiting`); the table's top below the
    // header, or -1 when the empty state was drawn.
    int paintTableFrame(QPainter& painter, const QRect& rect, const char* title, const char* unavailable,
                        const char* awaiting);

    void showEvent(QShowEvent* event) override;

    RowsFeedStatus status_;

private:
    RankedRowsSpec spec_;
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
};

// A member's rows: the answer's array `member`, each element with a symbol read by `read`,
// highest `rank` first.
template <class Row>
struct RankedRowsReader {
    const char* member;
    void (*read)(const QJsonObject& object, Row& row);
    double (*rank)(const Row& row);
};

template <class Row>
class RankedRowsPanelOf : public RankedRowsPanel {
protected:
    RankedRowsPanelOf(const RankedRowsSpec& spec, RankedRowsReader<Row> reader, EngineHandle* engine, QWidget* parent)
        : RankedRowsPanel(spec, engine, parent), reader_(reader)
    {
    }

    // The answer's fields beside its rows, once the rows are taken.
    virtual void takeAnswerFields(const QJsonObject& root) { (void)root; }

    bool takeAnswer(const QJsonObject& root) override
    {
        std::vector<Row> rows;
        for (const QJsonValue& element : root.value(QLatin1String(reader_.member)).toArray()) {
            const QJsonObject object = element.toObject();
            Row row;
            row.symbol = object.value(QLatin1String("symbol")).toString();
            if (row.symbol.isEmpty())
                continue;
            reader_.read(object, row);
            rows.push_back(std::move(row));
        }
        // Unstable on purpose: equal figures have no fixed order.
        std::sort(rows.begin(), rows.end(),
                  [this](const Row& a, const Row& b) { return reader_.rank(a) > reader_.rank(b); });
        rows_ = std::move(rows);
        takeAnswerFields(root);
        return !rows_.empty();
    }
    bool holdsRows() const override { return !rows_.empty(); }

    std::vector<Row> rows_;

private:
    RankedRowsReader<Row> reader_;
};

} // namespace veltrane
