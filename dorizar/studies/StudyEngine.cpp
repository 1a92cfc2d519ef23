/*
 * Turns study specs into results by building a graph of nodes, one per spec, and running it so
 * that sources come before their readers. planStudyOrder resolves the graph and settles which
 * nodes are blocked; computeStudyNode must then be called in the order it returns, since it reads
 * the finished lines of the sources. A node points at its study and output without owning them, so
 * both have to outlive the run. Blocked nodes take the same path and end with a placeholder line
 * and a reason.
 */
#include "studies/StudyEngine.h"

#include "studies/StudyRegistry.h"

#include <limits>
#include <memory>

namespace veltrane::studies {
namespace {

constexpr char kSelfRead[] = "a study cannot read itself";
constexpr char kOwnLoop[] = "this study's sources lead back to itself - pick a different source";
constexpr char kReadsLoop[] = "the study it reads is stuck in a loop, so there is nothing to read";
constexpr char kSourceBlocked[] = "the study it reads has nothing to compute";
constexpr char kUnavailableName[] = "unavailable";
constexpr uint32_t kUnavailableColor = 0xFFFF6B35;
constexpr float kUnavailableWidth = 1.4f;

std::string notOnChartReason(int32_t study, size_t count)
{
    return "study " + std::to_string(study) + " is not on this chart (there are " + std::to_string(count) + ")";
}

std::string noLineReason(int32_t study, int32_t line)
{
    return "study " + std::to_string(study) + " has no line " + std::to_string(line) + " to read";
}

// A later call replaces the reason, so a caller that wants the first one to stand tests the node
// before calling.
void block(StudyNode& node, std::string reason)
{
    node.blocked = true;
    node.blockReason = std::move(reason);
}

void makeUnavailable(StudyOutput& output, const Study& study, uint64_t bars)
{
    output.clear();
    output.ownPane = study.ownPane();
    Subgraph line;
    line.name = kUnavailableName;
    line.style = SubgraphStyle::Line;
    line.color = kUnavailableColor;
    line.width = kUnavailableWidth;
    line.values.assign(bars, std::numeric_limits<double>::quiet_NaN());
    output.subgraphs.push_back(std::move(line));
}

// Bindings and keys run parallel to node.refs; a ref that can't be bound leaves its binding at the
// default, so the positions still match. dataReason receives the first problem met, with the
// higher timeframe asked before the sources. Bound values point into the source's output, which
// must stay unchanged while the result is in use.
DerivedInputs buildDerivedInputs(const StudyNode& node, const std::vector<StudyNode>& nodes,
                                 const StudyContext& context, HtfCache& cache, std::string& dataReason)
{
    DerivedInputs derived;
    const int32_t multiple = node.study->htfMultiple();
    if (multiple > 0) {
        const HtfPlan& plan = cache.plan(multiple, context);
        if (plan.error.empty())
            derived.htf = &cache.series(multiple, context);
        else if (barCount(context) > 0)
            dataReason = plan.error;
    }
    derived.bindings.resize(node.refs.size());
    derived.keys.reserve(node.refs.size());
    for (const SourceRef& ref : node.refs)
        derived.keys.push_back(ref.key);
    for (size_t j = 0; j < node.refs.size() && j < node.sourceIndex.size(); ++j) {
        const int64_t s = node.sourceIndex[j];
        if (s < 0 || uint64_t(s) >= nodes.size())
            continue;
        const StudyNode& source = nodes[size_t(s)];
        const SourceRef& ref = node.refs[j];
        if (source.blocked || !source.output) {
            if (dataReason.empty())
                dataReason = kSourceBlocked;
            continue;
        }
        const int32_t g = ref.line;
        if (g < 0 || size_t(g) >= source.output->subgraphs.size()) {
            if (dataReason.empty())
                dataReason = noLineReason(ref.study, g);
            continue;
        }
        const Subgraph& line = source.output->subgraphs[size_t(g)];
        derived.bindings[j] = SourceBinding{source.id, source.study ? source.study->label() : std::string(),
                                            line.name, &line.values};
    }
    return derived;
}

std::string statusText(const StudyNode& node, const DerivedInputs& derived)
{
    std::string text = node.study->label();
    if (derived.htf && derived.htf->error.empty() && !derived.htf->bars.empty())
        text += " " + htfDurationText(*derived.htf) + " derived";
    for (const SourceBinding& binding : derived.bindings) {
        if (binding.values) {
            text += " of " + binding.sourceLabel;
            break;
        }
    }
    if (!node.blockReason.empty())
        text += " - " + node.blockReason;
    return text;
}

bool hasBlockedSource(const StudyNode& node, const std::vector<StudyNode>& nodes)
{
    for (int64_t s : node.sourceIndex) {
        // Indices come from resolveStudyGraph, which stores -1 or a position below nodes.size(),
        // so no upper bound is tested.
        if (s >= 0 && nodes[size_t(s)].blocked)
            return true;
    }
    return false;
}

bool sourcesOrdered(const StudyNode& node, const std::vector<uint8_t>& ordered)
{
    for (int64_t s : node.sourceIndex) {
        if (s >= 0 && !ordered[size_t(s)])
            return false;
    }
    return true;
}

} // namespace

void resolveStudyGraph(std::vector<StudyNode>& nodes)
{
    const size_t n = nodes.size();
    // reach[i * n + j] is 1 when study i reads study j, at first directly and after the closure
    // below also through others.
    std::vector<uint8_t> reach(n * n, 0);
    for (size_t k = 0; k < n; ++k) {
        StudyNode& node = nodes[k];
        node.sourceIndex.assign(node.refs.size(), -1);
        for (size_t j = 0; j < node.refs.size(); ++j) {
            const int32_t v = node.refs[j].study;
            if (v <= 0)
                continue;
            // With three studies, ref 3 becomes index 2 and ref 4 is refused as not on the chart;
            // 0 or less means no source.
            if (uint64_t(v) > n) {
                block(node, notOnChartReason(v, n));
            } else if (size_t(v) - 1 == k) {
                block(node, kSelfRead);
            } else {
                node.sourceIndex[j] = v - 1;
                reach[k * n + size_t(v - 1)] = 1;
            }
        }
    }
    // Transitive closure: m has to be the outermost loop, so that paths through the studies before
    // m are already known. If 0 reads 1 and 1 reads 2, m = 1 marks that 0 reaches 2. If 0 and 1
    // read each other, both end up reaching themselves, which is how a loop shows.
    for (size_t m = 0; m < n; ++m) {
        for (size_t i = 0; i < n; ++i) {
            if (!reach[i * n + m])
                continue;
            for (size_t j = 0; j < n; ++j) {
                if (reach[m * n + j])
                    reach[i * n + j] = 1;
            }
        }
    }
    // Members of a loop and studies that merely lead into one get different reasons; a node
    // already blocked by a bad ref keeps the one it has.
    for (size_t k = 0; k < n; ++k) {
        StudyNode& node = nodes[k];
        if (node.blocked)
            continue;
        if (reach[k * n + k]) {
            block(node, kOwnLoop);
            continue;
        }
        for (size_t s = 0; s < n; ++s) {
            if (reach[k * n + s] && reach[s * n + s]) {
                block(node, kReadsLoop);
                break;
            }
        }
    }
}

std::vector<int64_t> planStudyOrder(std::vector<StudyNode>& nodes, const StudyContext& context, HtfCache& cache)
{
    resolveStudyGraph(nodes);
    const size_t n = nodes.size();
    for (StudyNode& node : nodes) {
        if (!node.study)
            continue;
        const int32_t multiple = node.study->htfMultiple();
        if (multiple <= 0)
            continue;
        const HtfPlan& plan = cache.plan(multiple, context);
        if (node.blockReason.empty() && barCount(context) > 0 && !plan.error.empty())
            block(node, plan.error);
    }
    // Blocking may spread by only one reader per pass: if 0 reads 1, 1 reads 2 and 2 is blocked,
    // the first pass blocks 1 and the second blocks 0. A chain has fewer than n links, so n passes
    // are enough.
    for (size_t pass = 0; pass < n; ++pass) {
        bool changed = false;
        for (StudyNode& node : nodes) {
            if (!node.blocked && hasBlockedSource(node, nodes)) {
                block(node, kSourceBlocked);
                changed = true;
            }
        }
        if (!changed)
            break;
    }

    std::vector<int64_t> order;
    order.reserve(n);
    std::vector<uint8_t> ordered(n, 0);
    // Each round takes the lowest index whose sources are all placed. If 0 reads 2 and 1 reads
    // nothing, the order is 1, 2, 0.
    for (size_t round = 0; round < n; ++round) {
        size_t pick = n;
        for (size_t k = 0; k < n; ++k) {
            if (!ordered[k] && !nodes[k].blocked && sourcesOrdered(nodes[k], ordered)) {
                pick = k;
                break;
            }
        }
        // Only blocked nodes are left; they are still listed, after the runnable ones, so that
        // each can get its placeholder and status.
        if (pick == n) {
            for (size_t k = 0; k < n; ++k) {
                if (!ordered[k])
                    order.push_back(int64_t(k));
            }
            break;
        }
        ordered[pick] = 1;
        order.push_back(int64_t(pick));
    }
    return order;
}

void computeStudyNode(StudyNode& node, std::vector<StudyNode>& nodes, const StudyContext& context, HtfCache& cache)
{
    if (!node.study || !node.output)
        return;
    std::string dataReason;
    const DerivedInputs derived = buildDerivedInputs(node, nodes, context, cache, dataReason);
    // A reason from planning stands. One found only now, such as a missing line, also sets blocked
    // below, so readers computed later see it.
    if (node.blockReason.empty() && !dataReason.empty())
        node.blockReason = dataReason;
    if (node.blocked || !node.blockReason.empty()) {
        node.blocked = true;
        makeUnavailable(*node.output, *node.study, barCount(context));
    } else {
        // A study that reads neither a higher timeframe nor another study gets no derived inputs.
        const bool readsDerived = node.study->htfMultiple() > 0 || !node.refs.empty();
        // The context is copied so the caller's stays untouched; own.derived points to a local and
        // is valid only during compute.
        StudyContext own = context;
        own.derived = readsDerived ? &derived : nullptr;
        node.study->compute(own, 0, *node.output);
    }
    node.study->dirty = false;
    node.status = statusText(node, derived);
    node.computed = true;
}

std::vector<StudyResult> computeStudyOutputs(const std::vector<StudySpec>& specs, const StudyContext& context)
{
    std::vector<std::unique_ptr<Study>> computed;
    return computeStudyOutputs(specs, context, computed);
}

std::vector<StudyResult> computeStudyOutputs(const std::vector<StudySpec>& specs, const StudyContext& context,
                                             std::vector<std::unique_ptr<Study>>& studies)
{
    const size_t n = specs.size();
    // results has its full size before nodes[i].output points into it; growing it later would
    // leave those pointers dangling.
    std::vector<StudyResult> results(n);
    std::vector<StudyNode> nodes(n);
    studies.clear();
    studies.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const StudySpec& spec = specs[i];
        studies[i] = StudyRegistry::instance().create(spec.typeId);
        // An unknown type keeps its slot, so the study numbers in refs still count positions in
        // specs.
        if (Study* study = studies[i].get()) {
            for (const auto& [key, value] : spec.inputs) {
                study->values[key] = value;
                study->dirty = true;
            }
            nodes[i].refs = study->sourceRefs();
        }
        results[i].id = spec.id;
        nodes[i].id = spec.id;
        nodes[i].study = studies[i].get();
        nodes[i].output = &results[i].output;
    }

    HtfCache cache;
    for (int64_t k : planStudyOrder(nodes, context, cache)) {
        StudyNode& node = nodes[size_t(k)];
        computeStudyNode(node, nodes, context, cache);
        results[size_t(k)].statusText = node.status;
        results[size_t(k)].blockReason = node.blockReason;
    }

    // Of three specs with an unknown middle one, two results come back, while studies keeps three
    // entries with a null in the middle.
    std::vector<StudyResult> created;
    created.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (studies[i])
            created.push_back(std::move(results[i]));
    }
    return created;
}

} // namespace veltrane::studies
