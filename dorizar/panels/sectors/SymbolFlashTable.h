// The frame of the daily symbol tables whose rows flash when their figure moves: one backend
// route polled on a timer, an answer of "rows" keyed by symbol, the feed status, the flash
// animation, the press that hands a row's symbol on, and the table's frame, headings and the
// symbol cell that opens each row. A member gives its route, timings, flash threshold, texts
// and columns as data, its answer's own fields and its row reader, and paints its own cells.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/sectors/ChangeFlashes.h"
#include "panels/sectors/SymbolRowHits.h"

#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

class QColor;
class QPainter;
class QTimer;

namespace veltrane {

class EngineHandle;
struct UiPalette;

// A column of the table: its left edge, its width (0: up to 14 px short of the right edge),
// and its heading, passed through `translate` where `translated` says.
struct SymbolFlashColumn {
    int x;
    int width;
    const char* heading;
    bool translated;
};

struct SymbolFlashTableSpec {
    const char* path;
    int timeoutMs;
    int refreshMs;
    double flashMove;  // the least move of a row's figure that flashes it
    const char* dateKey;  // the answer's date of its rows
    const char* title;
    const char* awaiting;
    const char* section;
    int headingsDrop;  // from the section band down to the headings
    QColor UiPalette::*headingColor;
    std::array<SymbolFlashColumn, 5> columns;
    int rowsFloor;  // no row starts lower than this above the bottom
};

// What a member's cells and footer are painted against: the panel's size, the paint's time,
// and the lowest and highest flashed figure among the rows.
struct SymbolFlashPaint {
    int width;
    int height;
    std::int64_t now;
    double low;
    double high;
    QFont regular;
    QFont bold;
};

class SymbolFlashTable : public PolledPanel {
    Q_OBJECT
public:
    using RowHit = SymbolRowHit;

    const std::vector<RowHit>& rowHits() const { return hits_; }
    const QString& statusText() const { return frame_.status; }
    const QString& answerDate() const { return answerDate_; }
    std::int64_t flashEndMs(const QString& symbol) const { return flashes_.endMs(symbol); }
    int flashDirection(const QString& symbol) const { return flashes_.direction(symbol); }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

protected:
    SymbolFlashTable(const SymbolFlashTableSpec& spec, EngineHandle* engine, QWidget* parent);

    // Takes an answer's own fields and its rows; gives each row's symbol and flashed figure.
    virtual std::vector<std::pair<QString, double>> takeAnswer(const QJsonObject& root) = 0;

    void mousePressEvent(QMouseEvent* event) override;

    static constexpr int kRowHeight = 18;

    const SymbolFlashTableSpec& spec() const { return spec_; }

    // Background, the header with the feed status, and while no rows are held the empty
    // state (the failure, else the member's own `awaiting` text), else the section band and the column
    // headings; the top of the first row, or -1 when the empty state was drawn.
    int paintTableOpening(QPainter& painter);
    // The flash, the hit box and the bold symbol cell of the row at y.
    void paintRowOpening(QPainter& painter, int index, int y, const QString& symbol, const SymbolFlashPaint& paint);

    std::vector<RowHit> hits_;
    QString answerDate_;
    ChangeFlashes<QString> flashes_;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void onFlashTick();

    SymbolFlashTableSpec spec_;
    QTimer* flashTimer_ = nullptr;
};

// What the frame reads and paints of every member's row; a member's row adds its own fields,
// its columns in the table's order.
struct SymbolFlashRow {
    QString symbol;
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
    static_assert(std::is_base_of_v<SymbolFlashRow, Row>);

public:
    const std::vector<Row>& rows() const { return rows_; }

protected:
    SymbolFlashTableOf(const SymbolFlashTableSpec& spec, SymbolFlashRows<Row> reader, EngineHandle* engine,
                       QWidget* parent)
        : SymbolFlashTable(spec, engine, parent), reader_(reader)
    {
    }

    // The answer's fields beside its rows and date.
    virtual void takeAnswerFields(const QJsonObject& /*root*/) {}
    // A row's cells after its symbol, and what the table shows below its rows.
    virtual void paintRowCells(QPainter& painter, const Row& row, int y, const SymbolFlashPaint& paint) = 0;
    virtual void paintFooter(QPainter& painter, const SymbolFlashPaint& paint) = 0;

    void paintContent(QPainter& painter, const QRect& /*rect*/) override
    {
        const int top = paintTableOpening(painter);
        if (top < 0)
            return;
        const double first = rows_.front().*reader_.flashed;
        SymbolFlashPaint paint{width(),
                               height(),
                               dense::nowMs(),
                               first,
                               first,
                               dense::painterFont(painter, 9, 400),
                               dense::painterFont(painter, 9, 700)};
        for (const Row& row : rows_) {
            paint.low = std::min(paint.low, row.*reader_.flashed);
            paint.high = std::max(paint.high, row.*reader_.flashed);
        }
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const int y = top + kRowHeight * static_cast<int>(i);
            if (y > paint.height - spec().rowsFloor)
                break;
            paintRowOpening(painter, static_cast<int>(i), y, rows_[i].symbol, paint);
            paintRowCells(painter, rows_[i], y, paint);
        }
        paintFooter(painter, paint);
    }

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

    std::vector<Row> rows_;

private:
    SymbolFlashRows<Row> reader_;
};

} // namespace veltrane
