#pragma once

// A filings sheet of several EDGAR feeds under one heading, as the catalog builds it: it
// keeps its feeds, their tab groups and its legend. Fetching, merging and the tabs come
// later.

#include "ui/PendingPanel.h"

#include <QList>
#include <QStringList>

namespace veltrane {

// One feed of a filings sheet; `group` indexes the sheet's group names.
struct EdgarSheetFeed {
    QString label;
    QString path;
    qint32 group = 0;
};

class EdgarSheetWindow : public PendingEnginePanel {
    Q_OBJECT
public:
    EdgarSheetWindow(EngineHandle* engine, const QString& bigTitle, QList<EdgarSheetFeed> feeds,
                     QStringList groupNames, const QString& legend, QWidget* parent = nullptr)
        : PendingEnginePanel(bigTitle, engine, parent),
          feeds_(std::move(feeds)),
          groupNames_(std::move(groupNames)),
          legend_(legend)
    {
    }

    const QString& bigTitle() const { return englishTitle(); }
    const QList<EdgarSheetFeed>& feeds() const { return feeds_; }
    const QStringList& groupNames() const { return groupNames_; }
    const QString& legend() const { return legend_; }

private:
    QList<EdgarSheetFeed> feeds_;
    QStringList groupNames_;
    QString legend_;
};

} // namespace veltrane
