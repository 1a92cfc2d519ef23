// The chart's studies: adding, removing, reloading and editing them, and keeping their
// outputs current (with every workspace build, off-thread after an edit, or on the GUI
// thread as the last resort while a frame is prepared). The studies that keep state in
// their own members come back from the builds as computed objects.
#include "charts/ChartCanvasV3.h"

#include "charts/SessionTemplates.h"
#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <QHash>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <cstdio>

namespace veltrane {

namespace {

constexpr char kTrendStudyType[] = "trendarchitect";

} // namespace

int ChartCanvasV3::studyCount() const
{
    return studyList_ ? int(studyList_->entries().size()) : 0;
}

bool ChartCanvasV3::hasStudy(const QString& typeId) const
{
    if (!studyList_)
        return false;
    const std::string wanted = typeId.toStdString();
    return std::any_of(studyList_->entries().begin(), studyList_->entries().end(),
                       [&wanted](const ChartStudyList::Entry& e) { return e.study && e.study->typeId() == wanted; });
}

quint64 ChartCanvasV3::addStudy(const QString& typeId)
{
    if (!studyList_)
        studyList_ = std::make_unique<ChartStudyList>();
    const quint64 id = studyList_->add(typeId);
    if (id == 0)
        return 0;
    if (ChartOptionsChain::feedsStudy(typeId)) {
        chain_.reparse(identity_.symbol, ChartOptionOverlays::referencePrice(live_.lastPrice, build_));
        chain_.fetch(identity_.symbol);
        chain_.timer->start();
    }
    if (typeId == QLatin1String(kTrendStudyType)) {
        trendPanel_.showForNewStudy();
    }
    invalidateStudies();
    rebuildStudiesAsync();
    return id;
}

bool ChartCanvasV3::removeStudy(quint64 id)
{
    if (!studyList_)
        return false;
    const ChartStudyList::Entry* entry = studyList_->entry(id);
    const QString typeId = entry && entry->study ? QString::fromStdString(entry->study->typeId()) : QString();
    const bool removed = studyList_->remove(id);
    if (chain_.refreshActive() && !ChartOptionsChain::wantedBy(studyList_.get()))
        chain_.timer->stop();
    invalidateStudies();
    rebuildStudiesAsync();
    if (!typeId.isEmpty())
        emit studyRemoved(typeId);
    return removed;
}

// The list itself stays: its ids are never handed out again, so outputs of a build
// submitted before the clear cannot land on a study added after it.
void ChartCanvasV3::clearStudies()
{
    if (studyList_) {
        while (!studyList_->entries().empty())
            studyList_->remove(studyList_->entries().back().id);
    }
    chain_.timer->stop();
    invalidateStudies();
}

quint64 ChartCanvasV3::addOrReloadStudy(const QString& typeId)
{
    if (!hasStudy(typeId))
        return addStudy(typeId);
    const quint64 lastId = studyList_->reload(typeId);
    invalidateStudies();
    rebuildStudiesAsync();
    return lastId;
}

QList<ChartCanvasV3::ActiveStudy> ChartCanvasV3::activeStudies() const
{
    QList<ActiveStudy> active;
    if (!studyList_)
        return active;
    // The menus list a study by its catalogue title, its own label when it has none.
    QHash<QString, QString> titles;
    for (const studies::StudyRegistry::Entry& known : studies::StudyRegistry::instance().entries())
        titles.insert(QString::fromStdString(known.id), QString::fromUtf8(known.title.data(), qsizetype(known.title.size())));
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        const std::string label = entry.study ? entry.study->label() : entry.legend;
        const QString title = titles.value(entry.typeId);
        active.append({title.isEmpty() ? QString::fromUtf8(label.data(), qsizetype(label.size())) : title, entry.id});
    }
    return active;
}

void ChartCanvasV3::setStudyInput(quint64 id, const std::string& key, const studies::InputValue& value)
{
    if (!studyList_)
        return;
    studyList_->setInput(id, key, value);
    invalidateStudies();
    rebuildStudiesAsync();
}

void ChartCanvasV3::moveStudyPane(quint64 id, int delta)
{
    if (!studyList_ || !studyList_->movePane(id, delta))
        return;
    invalidateLayers();
    markFrameDirty();
    update();
}

ChartCanvasV3::StudyContext ChartCanvasV3::studyContext() const
{
    StudyContext context;
    if (studyList_)
        context.specs = studyList_->specs();
    for (const studies::StudySpec& spec : context.specs) {
        const ChartStudyList::Entry* entry = studyList_->entry(quint64(spec.id));
        if (entry == nullptr) {
            context.labels.append(QString());
            context.seriesNames.append(QStringList());
            context.levelValues.append(QList<qint64>());
            context.notFaulted.append(false);
            context.onPricePane.append(false);
            continue;
        }
        context.labels.append(QString::fromStdString(entry->study ? entry->study->label() : entry->legend));
        QStringList names;
        for (const studies::Subgraph& line : entry->output.subgraphs)
            names.append(QString::fromStdString(line.name));
        context.seriesNames.append(names);
        // The first field of each level record, carried as its 64-bit pattern.
        QList<qint64> levels;
        for (const studies::StudyLevel& level : entry->output.levels)
            levels.append(std::bit_cast<qint64>(level.price));
        context.levelValues.append(levels);
        context.notFaulted.append(entry->blockReason.empty());
        context.onPricePane.append(entry->study != nullptr && !entry->ownPane());
    }
    context.tickSize = identity_.tickSize;
    context.sessionRollHourUtc = identity_.sessionTemplate != nullptr ? identity_.sessionTemplate->rollHour : 0;
    context.useSecondaryPrices = series_.usesPlainPrices();
    return context;
}

// The process-wide service stays connected as well: tokens come from one counter, so its
// results never match what a test's service handed out.
void ChartCanvasV3::rebuildStudiesAsync()
{
    studyBuild_.submitFor(build_.service(), studyList_.get(), chartBarsOf(build_.workspace().get()),
                          ChartStudyBuild::overOf(identity_, isLive(), series_.usesPlainPrices()), build_.generation(),
                          studyLayoutKey());
}

void ChartCanvasV3::pickSymbol()
{
    if (roles_.film)
        return;
    if (const QString symbol = SymbolSearchDialog::askForPick(this); !symbol.isEmpty())
        setSymbol(symbol);
}

} // namespace veltrane
