/*
 * Keeps the list of studies on a chart, with an id, a legend, an input signature and a pane order
 * for each entry. Results arrive by one of two routes: specs describes the entries as data and
 * installResults writes answers back by id, or computeNodes runs the studies in place in the order
 * planStudyOrder gives. Entries are looked up by id, while an input that refers to another study
 * holds a position in the list, so list order carries meaning as well.
 */
#include "studies/ChartStudyList.h"

#include "studies/StudyRegistry.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

namespace veltrane {

QStringList ChartStudyList::typeIdsOf(const ChartStudyList* list)
{
    QStringList types;
    if (list) {
        for (const Entry& entry : list->entries())
            types.append(entry.typeId);
    }
    return types;
}

quint64 ChartStudyList::add(const QString& typeId)
{
    std::unique_ptr<studies::Study> study = studies::StudyRegistry::instance().create(typeId.toStdString());
    if (!study)
        return 0;
    Entry entry;
    entry.id = nextId_++;
    entry.typeId = typeId;
    entry.legend = study->label();
    entry.signature = inputSignature(*study);
    entry.study = std::move(study);
    // The list size serves as the next order and may repeat one in use: with orders 0, 1, 2,
    // removing the first and adding another gives 2 twice. The pane sorts are stable, so the older
    // pane stays ahead.
    entry.paneOrder = static_cast<int>(entries_.size());
    entries_.push_back(std::move(entry));
    return entries_.back().id;
}

// The key is not checked against inputs(), and an unknown id is ignored. Legend and signature are
// refreshed at once because both derive from the input values; installResults clears the dirty
// flag again.
void ChartStudyList::setInput(quint64 id, const std::string& key, const studies::InputValue& value)
{
    Entry* target = entry(id);
    if (target == nullptr || !target->study)
        return;
    target->study->values[key] = value;
    target->study->dirty = true;
    target->legend = target->study->label();
    target->signature = inputSignature(*target->study);
}

std::vector<studies::StudySpec> ChartStudyList::specs() const
{
    std::vector<studies::StudySpec> out;
    out.reserve(entries_.size());
    // An entry without a study still gets a spec, with its typeId left unset, so positions in the
    // result match positions in the list.
    for (const Entry& entry : entries_) {
        studies::StudySpec spec;
        spec.id = static_cast<int64_t>(entry.id);
        spec.visible = entry.visible ? 1 : 0;
        spec.paneOrder = entry.paneOrder;
        if (entry.study) {
            spec.typeId = entry.study->typeId();
            for (const studies::InputSpec& input : entry.study->inputs())
                spec.inputs.emplace_back(input.key, entry.study->inputValue(input.key));
        }
        out.push_back(std::move(spec));
    }
    return out;
}

ChartStudyList::Entry* ChartStudyList::entry(quint64 id)
{
    return const_cast<Entry*>(std::as_const(*this).entry(id));
}

const ChartStudyList::Entry* ChartStudyList::entry(quint64 id) const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    return found != entries_.end() ? &*found : nullptr;
}

std::vector<const ChartStudyList::Entry*> ChartStudyList::overlayEntries() const
{
    std::vector<const Entry*> overlays;
    for (const Entry& entry : entries_) {
        if (entry.visible && entry.study && !entry.study->ownPane())
            overlays.push_back(&entry);
    }
    return overlays;
}

std::vector<const ChartStudyList::Entry*> ChartStudyList::paneEntries() const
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

void ChartStudyList::installResults(const std::vector<studies::StudyResult>& results)
{
    for (const studies::StudyResult& result : results) {
        Entry* target = entry(static_cast<quint64>(result.id));
        // A study removed meanwhile has no place for its result.
        if (target == nullptr || !target->study)
            continue;
        target->output = result.output;
        target->legend = result.statusText;
        target->blockReason = result.blockReason;
        target->study->dirty = false;
    }
}

bool ChartStudyList::remove(quint64 id)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (found == entries_.end())
        return false;
    entries_.erase(found);
    return true;
}

// Rebuilds each entry of the type through the registry and returns the last new id, or 0 if none
// was made. Rebuilt entries get new ids and go to the end of the list; pane order, visibility and
// weight are carried over.
quint64 ChartStudyList::reload(const QString& typeId)
{
    struct Saved {
        quint64 id = 0;
        std::vector<SourceChoice> inputs;
        int paneOrder = 0;
        bool visible = true;
        double paneWeight = 1.0;
    };
    std::vector<Saved> saved;
    for (const Entry& entry : entries_) {
        if (entry.study && entry.study->typeId() == typeId.toStdString())
            saved.push_back({entry.id, sourceChoices(entry.id), entry.paneOrder, entry.visible, entry.paneWeight});
    }
    for (const Saved& old : saved)
        remove(old.id);
    quint64 lastId = 0;
    for (const Saved& old : saved) {
        const quint64 id = add(typeId);
        if (id == 0)
            continue;
        // Value and spec both come from the removed study, so the test uses the default it
        // declared: a period left at 14 is not stored, and a rebuilt study that declares 20 is
        // free to use 20.
        for (const SourceChoice& input : old.inputs) {
            // A value still at its declared default follows the rebuilt study's default.
            if (input.value.kind == input.spec.defaultValue.kind && input.value == input.spec.defaultValue)
                continue;
            setInput(id, input.spec.key, input.value);
        }
        Entry* made = entry(id);
        made->paneOrder = old.paneOrder;
        made->visible = old.visible;
        made->paneWeight = old.paneWeight;
        lastId = id;
    }
    return lastId;
}

// Hidden panes take part in the ordering here, unlike in paneEntries, but a step passes over them
// without counting.
bool ChartStudyList::movePane(quint64 id, int delta)
{
    if (delta == 0)
        return false;
    std::vector<Entry*> panes;
    for (Entry& entry : entries_) {
        if (entry.ownPane())
            panes.push_back(&entry);
    }
    std::stable_sort(panes.begin(), panes.end(),
                     [](const Entry* a, const Entry* b) { return a->paneOrder < b->paneOrder; });
    const auto found = std::find_if(panes.begin(), panes.end(), [id](const Entry* e) { return e->id == id; });
    if (found == panes.end())
        return false;
    const int from = int(found - panes.begin());
    const int step = delta < 0 ? -1 : 1;
    int at = from;
    // With A, hidden B and C, moving A by 1 skips index 1 and lands on 2. A delta that is too
    // large stops at the last visible pane in that direction.
    for (int moves = std::abs(delta); moves > 0; --moves) {
        int next = at + step;
        while (next >= 0 && next < int(panes.size()) && !panes[size_t(next)]->visible)
            next += step;
        if (next < 0 || next >= int(panes.size()))
            break;
        at = next;
    }
    if (at == from)
        return false;
    // Erasing first makes `at` the final index: A, B, C with from 0 and at 2 becomes B, C, then B,
    // C, A. Renumbering from 0 also removes any equal orders.
    Entry* moving = panes[size_t(from)];
    panes.erase(panes.begin() + from);
    panes.insert(panes.begin() + at, moving);
    for (size_t i = 0; i < panes.size(); ++i)
        panes[i]->paneOrder = int(i);
    return true;
}

std::vector<ChartStudyList::SourceChoice> ChartStudyList::sourceChoices(quint64 id) const
{
    std::vector<SourceChoice> out;
    const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (found == entries_.end() || !found->study)
        return out;
    for (const studies::InputSpec& input : found->study->inputs()) {
        SourceChoice choice{input, found->study->inputValue(input.key), {}};
        if (input.studyRef) {
            // Lists only other entries that hold a study, so an index here is not the position
            // that inputRows numbers.
            for (const Entry& other : entries_) {
                if (other.id != id && other.study)
                    choice.choices.push_back(other.study->label());
            }
        } else {
            choice.choices = input.choices;
        }
        out.push_back(std::move(choice));
    }
    return out;
}

std::vector<ChartStudyList::InputRow> ChartStudyList::inputRows(quint64 id) const
{
    std::vector<InputRow> rows;
    const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (found == entries_.end() || !found->study)
        return rows;
    for (const studies::InputSpec& input : found->study->inputs()) {
        InputRow row{input, found->study->inputValue(input.key)};
        if (input.studyRef) {
            // The value is a 1-based position in the list, so every entry is numbered.
            row.spec.choices = {"None"};
            // Numbering starts at 1 because choice 0 is "None", so the third entry is choice 3
            // even when an earlier one has no study.
            int position = 1;
            for (const Entry& other : entries_) {
                std::string text = std::to_string(position++) + " " + (other.study ? other.study->label() : "-");
                if (other.id == id)
                    text += " (this study)";
                row.spec.choices.push_back(std::move(text));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void ChartStudyList::computeAll(const studies::StudyContext& context)
{
    computeNodes(context, false);
}

int ChartStudyList::computeMemberStudies(const studies::StudyContext& context)
{
    return computeNodes(context, true);
}

// Node i stands for entry i, which lets k index both arrays, so entries without a study need a
// node too. Each node points at the entry's own output, so no output has to be copied back.
// Returns how many studies were computed.
int ChartStudyList::computeNodes(const studies::StudyContext& context, bool membersOnly)
{
    int computed = 0;
    std::vector<studies::StudyNode> nodes(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        nodes[i].id = static_cast<int64_t>(entry.id);
        nodes[i].study = entry.study.get();
        nodes[i].output = &entry.output;
        if (entry.study)
            nodes[i].refs = entry.study->sourceRefs();
    }
    studies::HtfCache cache;
    for (int64_t k : studies::planStudyOrder(nodes, context, cache)) {
        studies::StudyNode& node = nodes[size_t(k)];
        Entry& entry = entries_[size_t(k)];
        // The other studies keep their installed outputs and stay readable as sources.
        if (!entry.study || (membersOnly && !entry.study->hasMembers()))
            continue;
        // Taken before the computation, to keep the reason that planning left in the node;
        // blockReason is read again afterwards because computeStudyNode may change it.
        entry.graphReason = node.blockReason;
        studies::computeStudyNode(node, nodes, context, cache);
        entry.legend = node.status;
        entry.blockReason = node.blockReason;
        ++computed;
    }
    return computed;
}

int ChartStudyList::computeTail(const studies::StudyContext& context)
{
    (void)context;
    return 0;
}

namespace {

constexpr uint64_t kSignatureSeed = 0x14650fb0739d0383ull;
constexpr uint64_t kSignatureBytePrime = 0x100000001b3ull; // the 64-bit FNV prime
constexpr uint64_t kSignatureTagPrime = 0x9ffaac085635bc91ull;

// Folds the low byte first, so the result does not depend on the machine's byte order: 0x0102 with
// two bytes folds 0x02, then 0x01. `bytes` must not exceed 8, as a shift by 64 is undefined.
uint64_t foldSignatureBytes(uint64_t h, uint64_t word, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        h = (h ^ ((word >> (8 * k)) & 0xff)) * kSignatureBytePrime;
    return h;
}

} // namespace

// Hashes keys and current values in the order inputs() lists them. The study type is not included:
// VolConeStudy and SigmaBandsStudy, both without inputs, give the bare seed.
uint64_t inputSignature(const studies::Study& study)
{
    uint64_t h = kSignatureSeed;
    for (const studies::InputSpec& spec : study.inputs()) {
        for (const unsigned char c : spec.key)
            h = (h ^ c) * kSignatureBytePrime;
        const studies::InputValue v = study.inputValue(spec.key);
        h = (h ^ uint64_t(v.kind)) * kSignatureTagPrime;
        h = foldSignatureBytes(h, uint64_t(v.i), 8);
        // Uses the bit pattern, since a conversion to integer would make 2.0 and 2.5 alike.
        h = foldSignatureBytes(h, std::bit_cast<uint64_t>(v.d), 8);
        h = foldSignatureBytes(h, v.b ? 1 : 0, 1);
        h = foldSignatureBytes(h, v.color, 4);
        h = (h ^ uint64_t(v.source)) * kSignatureTagPrime;
    }
    return h;
}

} // namespace veltrane
