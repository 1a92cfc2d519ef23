#include "selftest/HarnessMeasures.h"

#include <QFile>
#include <QFormLayout>
#include <QLayoutItem>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numeric>

#if !defined(VELTRANE_SANITIZED)
#include <mimalloc.h>
#endif

namespace veltrane {

namespace {

constexpr QRgb kRenderFill = 0xFF0A0A0C; // rgb(10, 10, 12), opaque

} // namespace

int redChannelAt10(const QImage& image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return 0;
    return qRed(image.pixel(std::min(10, image.width() - 1), std::min(10, image.height() - 1)));
}

QImage renderWidgetToImage(QWidget* widget)
{
    if (!widget)
        return {};
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kRenderFill);
    widget->render(&image, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    return image;
}

int visibleFormRows(QTabWidget* tabs)
{
    if (!tabs)
        return 0;
    int rows = 0;
    for (int page = 0; page < tabs->count(); ++page) {
        QWidget* root = tabs->widget(page);
        if (!root)
            continue;
        for (QFormLayout* form : root->findChildren<QFormLayout*>()) {
            for (int row = 0; row < form->rowCount(); ++row) {
                const QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
                if (label && label->widget() && label->widget()->isVisibleTo(root))
                    ++rows;
            }
        }
    }
    return rows;
}

double percentileOfSorted(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return 0.0;
    const double last = double(sorted.size() - 1);
    const double index = std::clamp(std::round(last * q), 0.0, last);
    return sorted[size_t(index)];
}

double driftRatio(const std::vector<double>& series)
{
    const size_t n = series.size();
    if (n < 4)
        return 1.0;
    const size_t b = std::max<size_t>(1, (n - 1) / 3);
    const double early = std::accumulate(series.begin() + 1, series.begin() + 1 + b, 0.0) / double(b);
    const double late = std::accumulate(series.end() - b, series.end(), 0.0) / double(b);
    return early > 0.0 ? late / early : 1.0;
}

qint64 anonymousKbFromSmapsRollup(const QByteArray& text)
{
    qint64 anonymous = 0;
    qint64 swapped = 0;
    for (const QByteArray& line : text.split('\n')) {
        // "Anonymous:      1234 kB", "Swap:     56 kB"
        const bool anonymousLine = line.startsWith("Anonymous:");
        if (!anonymousLine && !line.startsWith("Swap:"))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const qint64 kb = fields.value(1).toLongLong(&ok);
        if (ok && kb > 0 && fields.value(2) == "kB")
            (anonymousLine ? anonymous : swapped) += kb;
    }
    return anonymous > 0 ? anonymous + swapped : 0;
}

void giveFreedMemoryBackAtOnce()
{
#if !defined(VELTRANE_SANITIZED)
    // Freed spans of a segment still partly in use otherwise stay committed for a while,
    // out of reach of a collect, and are handed out again without the process growing.
    mi_option_set(mi_option_decommit_delay, 0);
    mi_collect(true);
#endif
}

qint64 processAnonymousKb()
{
    // What the allocator holds freed for reuse counts as the process's own; given back first,
    // a measure is of live memory, and a leak cannot hide in memory an earlier stage freed.
    giveFreedMemoryBackAtOnce();
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return anonymousKbFromSmapsRollup(file.readAll());
}

bool leakSoakCheck(QStringList& lines, int& failures, const QString& label, qint64 baseKb, qint64 endKb,
                   bool leakExpected)
{
    if (baseKb <= 0 || endKb <= 0) {
        ++failures;
        lines.append(QStringLiteral("FAIL %1: memory not measurable").arg(label));
        return false;
    }
    const qint64 grow = endKb - baseKb;
    const bool passed = leakExpected ? grow > kLeakSoakAllowedGrowKb : grow <= kLeakSoakAllowedGrowKb;
    if (!passed)
        ++failures;
    lines.append(QStringLiteral("%1 %2: base=%3KB end=%4KB grow=%5KB (want %6)")
                     .arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), label, QString::number(baseKb),
                          QString::number(endKb), QString::number(grow),
                          leakExpected ? QStringLiteral("LEAK-DETECTED") : QStringLiteral("no-leak")));
    return passed;
}

void stageMarker(std::FILE* report, const char* stage)
{
    if (!report || !stage)
        return;
    std::fprintf(report, "%s\n", stage);
    std::fflush(report);
}

void expectEqual(QStringList& mismatches, const QString& label, qint64 got, qint64 want)
{
    if (got != want)
        mismatches.append(QStringLiteral("%1: got %2 want %3").arg(label, QString::number(got), QString::number(want)));
}

void expectRecordText(QStringList& mismatches, const QJsonObject& expected, int index, const QString& key,
                      const QString& got)
{
    if (!expected.contains(key))
        return;
    const QString want = expected.value(key).toString();
    if (got != want)
        mismatches.append(QStringLiteral("[%1].%2: got %3 want %4").arg(QString::number(index), key, got, want));
}

void expectRecordNumber(QStringList& mismatches, const QJsonObject& expected, int index, const QString& key,
                        double got)
{
    if (!expected.contains(key))
        return;
    const double want = expected.value(key).toDouble();
    if (!(std::abs(got - want) <= 1e-6))
        mismatches.append(QStringLiteral("[%1].%2: got %3 want %4")
                              .arg(QString::number(index), key, QString::number(got), QString::number(want)));
}

} // namespace veltrane
