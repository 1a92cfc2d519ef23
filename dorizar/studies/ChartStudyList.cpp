#include "studies/ChartStudyList.h"

#include "studies/StudyRegistry.h"

#include <algorithm>

namespace veltrane {

quint64 ChartStudyList::add(const QString& typeId)
{
    const std::string wanted = typeId.toStdString();
    for (const studies::StudyRegistry::Entry& known : studies::StudyRegistry::instance().entries()) {
        if (known.id != wanted)
            continue;
        std::unique_ptr<studies::Study> study = known.factory();
        if (!study)
            return 0;
        Entry entry;
        entry.id = nextId_++;
        entry.typeId = typeId;
        entry.study = std::move(study);
        entry.paneOrder = static_cast<int>(entries_.size());
        entry.output.id = entry.id;
        entry.output.typeId = typeId;
        entries_.push_back(std::move(entry));
        return entries_.back().id;
    }
    return 0;
}

QList<StudySpec> ChartStudyList::specs() const
{
    QList<StudySpec> out;
    out.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry& entry : entries_)
        out.append({entry.id, entry.typeId, entry.visible, entry.paneOrder, entry.inputRevision, entry.inputs});
    return out;
}

ChartStudyList::Entry* ChartStudyList::entry(quint64 id)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    return found != entries_.end() ? &*found : nullptr;
}

QList<quint64> ChartStudyList::paneIds() const
{
    QList<quint64> ids;
    for (const Entry& entry : entries_) {
        if (entry.visible && entry.study && !entry.ownPane())
            ids.append(entry.id);
    }
    return ids;
}

std::vector<const ChartStudyList::Entry*> ChartStudyList::visiblePaneStudies() const
{
    std::vector<const Entry*> panes;
    for (const Entry& entry : entries_) {
        if (entry.visible && entry.ownPane())
            panes.push_back(&entry);
    }
    std::stable_sort(panes.begin(), panes.end(),
                     [](const Entry* a, const Entry* b) { return a->paneOrder < b->paneOrder; });
    return panes;
}

void ChartStudyList::installResults(const QList<studies::StudyOutput>& outputs)
{
    for (const studies::StudyOutput& output : outputs) {
        for (Entry& entry : entries_) {
            if (entry.id == output.id) {
                entry.output = output;
                break;
            }
        }
    }
}

QList<studies::StudyOutput> computeStudyOutputs(const QList<StudySpec>& specs, const StudyBarContext&)
{
    QList<studies::StudyOutput> outputs;
    outputs.reserve(specs.size());
    for (const StudySpec& spec : specs) {
        studies::StudyOutput output;
        output.id = spec.id;
        output.typeId = spec.typeId;
        outputs.append(std::move(output));
    }
    return outputs;
}

} // namespace veltrane
