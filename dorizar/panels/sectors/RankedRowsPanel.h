// The frame of the ranked symbol tables: one backend route polled on a timer (only while
// shown, or always), an answer's array of rows keyed by symbol, ranked by one figure, and
// the feed status. A member gives its route, timings, size, array, row reader and ranking
// figure, and paints its own table.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

class QPainter;

namespace veltrane {

class EngineHandle;

struct RankedRowsSpec {
    const char* path;
    int timeoutMs;
    int refreshMs;
    bool fetchOnlyWhileShown;
    QSize minimumSize;
};

class RankedRowsPanel : public PolledPanel {
    Q_OBJECT
public:
    const QString& statusText() const { return frame_.status; }

protected:
    RankedRowsPanel(const RankedRowsSpec& spec, EngineHandle* engine, QWidget* parent);

    // Background, the header with the feed status, and while no rows are held the empty
    // state (`unavailable` with the failure, else `awaiting`); the table's top below the
    // header, or -1 when the empty state was drawn.
    int paintTableFrame(QPainter& painter, const QRect& rect, const char* title, const char* unavailable,
                        const char* awaiting);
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

    bool readAnswer(const QJsonObject& root) override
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

    std::vector<Row> rows_;

private:
    RankedRowsReader<Row> reader_;
};

} // namespace veltrane
