// The frame of the painted feed lists: one backend route polled on a timer (only while shown,
// or always), an answer's array read into rows of text fields, the status words, the rows
// drawn on the last paint and what a press on one does. A member gives these as data, with
// its row type, and paints its own columns.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/news/FeedTable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSize>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

enum class FeedRowPress {
    PicksSymbol,  // a row's key is a ticker, handed on by symbolActivated
    OpensLink,    // a row's key is a link, opened in the web browser
    PassesOn,     // rows are not clickable: the press goes on to the panel
};

struct FeedListSpec {
    const char* path;
    const char* arrayMember;  // the answer's array of rows
    int refetchIntervalMs;
    bool fetchOnlyWhileShown;
    QSize minimumSize;
    const char* emptyStatus;  // the status of an answer without rows
    FeedRowPress press = FeedRowPress::PicksSymbol;
    // Set: a failure is logged under this name and the status says it retries.
    const char* retryingLogName = nullptr;
};

class FeedListPanel : public PolledPanel {
    Q_OBJECT
public:
    const std::vector<RowHit>& rowHits() const { return rowHits_; }
    const QString& statusText() const { return frame_.status; }

    // Each member paints its own columns.
    void paintContent(QPainter& painter, const QRect& rect) override = 0;

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

protected:
    FeedListPanel(const FeedListSpec& spec, EngineHandle* engine, QWidget* parent);

    // Replaces the rows with those of an answer's array.
    virtual void takeRows(const QJsonArray& elements) = 0;
    virtual bool holdsRows() const = 0;
    // The answer's fields beside its array, read after the rows.
    virtual void takeAnswerFields(const QJsonObject& answer) { (void)answer; }
    // After an answer was taken and its status set.
    virtual void answerTaken() {}

    void mousePressEvent(QMouseEvent* event) override;

    std::vector<RowHit> rowHits_;

private:
    bool readAnswer(const QJsonObject& answer) final;
    void afterAnswer() final;
    void afterFailure(const QString& reason) final;

    FeedListSpec spec_;
};

// The text fields of a member's row: which answer key fills which field, and the fields of
// which at least one must be filled for the row to be kept.
template <class Row>
struct FeedRowFields {
    std::vector<std::pair<const char*, QString Row::*>> read;
    std::vector<QString Row::*> anyOf;
};

template <class Row>
class FeedListOf : public FeedListPanel {
public:
    const std::vector<Row>& rows() const { return rows_; }

protected:
    FeedListOf(const FeedListSpec& spec, const FeedRowFields<Row>& fields, EngineHandle* engine, QWidget* parent)
        : FeedListPanel(spec, engine, parent), fields_(fields)
    {
    }

    void takeRows(const QJsonArray& elements) override
    {
        std::vector<Row> rows;
        for (const QJsonValue& element : elements) {
            const QJsonObject item = element.toObject();
            Row row;
            for (const auto& [key, member] : fields_.read)
                row.*member = item.value(QLatin1String(key)).toString();
            if (keeps(row))
                rows.push_back(std::move(row));
        }
        rows_ = std::move(rows);
    }
    bool holdsRows() const override { return !rows_.empty(); }

    std::vector<Row> rows_;

private:
    bool keeps(const Row& row) const
    {
        for (QString Row::*member : fields_.anyOf) {
            if (!(row.*member).isEmpty())
                return true;
        }
        return false;
    }

    FeedRowFields<Row> fields_;
};

} // namespace veltrane
