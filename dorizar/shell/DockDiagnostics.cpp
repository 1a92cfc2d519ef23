#include "shell/DockDiagnostics.h"
#include "services/GuiThreadWork.h"

#include <DockAreaWidget.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QFile>
#include <QSplitter>
#include <QStringList>

#include <cstring>

namespace veltrane {

namespace {

constexpr char kLayoutTreeHeader[] = "── ADS layout tree ──\n";
constexpr char kNoRootSplitterLine[] = "(no root splitter found)\n";
constexpr char kPanelShotTraceFormat[] = "add: dock='%s' title='%s' widget=%s\n";
// A lazily filled dock holds a plain QWidget until it is first shown as the current tab.
constexpr int kPanelShotEventPasses = 40;
// Slugs this short ("ui", "fx") would occur inside almost any slot name.
constexpr int kMinimumMatchingSlugLength = 3;

bool hasSplitterAncestor(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<const QSplitter*>(up))
            return true;
    }
    return false;
}

QSplitter* findRootLayoutSplitter(QWidget* dockManager)
{
    QSplitter* root = nullptr;
    qint64 rootArea = -1;
    for (QSplitter* splitter : dockManager->findChildren<QSplitter*>()) {
        if (!splitter->isVisible() || hasSplitterAncestor(splitter))
            continue;
        const qint64 area = qint64(splitter->width()) * splitter->height();
        if (area > rootArea) {
            root = splitter;
            rootArea = area;
        }
    }
    return root;
}

QByteArray joinedSizes(const QSplitter* splitter)
{
    QStringList sizes;
    for (const int size : splitter->sizes())
        sizes.append(QString::number(size));
    return sizes.join(QLatin1Char(',')).toUtf8();
}

QByteArray areaDockList(const ads::CDockAreaWidget* area)
{
    QStringList docks;
    for (const ads::CDockWidget* dock : area->dockWidgets())
        docks.append(dock->objectName() + (dock->isClosed() ? QStringLiteral("(closed)") : QString()));
    return docks.join(QLatin1Char(' ')).toUtf8();
}

void appendPanelShotTrace(const ads::CDockWidget* dock, const QWidget* content)
{
    const QString path = qEnvironmentVariable(kPanelShotTraceEnv);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray name = dock->objectName().toUtf8();
    const QByteArray title = dock->windowTitle().toUtf8();
    const char* className = content ? content->metaObject()->className() : "(null)";
    file.write(QString::asprintf(kPanelShotTraceFormat, name.constData(), title.constData(), className).toUtf8());
}

bool hasRealContent(const ads::CDockWidget* dock)
{
    const QWidget* content = dock->widget();
    return content && content->metaObject() != &QWidget::staticMetaObject;
}

} // namespace

QString panelSlug(const QString& text)
{
    QString slug;
    slug.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            slug.append(c.toLower());
    }
    return slug;
}

void dumpLayoutNode(std::FILE* out, QWidget* widget, int depth)
{
    const QByteArray indent(qsizetype(depth) * 2, ' ');
    if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
        std::fprintf(out, "%s[splitter %s] sizes=%s vis=%d geo=%dx%d\n", indent.constData(),
                     splitter->orientation() == Qt::Horizontal ? "H" : "V", joinedSizes(splitter).constData(),
                     splitter->isVisible() ? 1 : 0, splitter->width(), splitter->height());
        for (int i = 0; i < splitter->count(); ++i)
            dumpLayoutNode(out, splitter->widget(i), depth + 1);
        return;
    }
    if (auto* area = qobject_cast<ads::CDockAreaWidget*>(widget)) {
        std::fprintf(out, "%s[area] vis=%d geo=%dx%d open=%d docks=%s\n", indent.constData(), area->isVisible() ? 1 : 0,
                     area->width(), area->height(), area->openDockWidgetsCount(), areaDockList(area).constData());
        return;
    }
    std::fprintf(out, "%s[%s] vis=%d geo=%dx%d\n", indent.constData(), widget->metaObject()->className(),
                 widget->isVisible() ? 1 : 0, widget->width(), widget->height());
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (qobject_cast<QSplitter*>(childWidget) || qobject_cast<ads::CDockAreaWidget*>(childWidget))
            dumpLayoutNode(out, childWidget, depth + 1);
    }
}

void writeDockLayoutTree(std::FILE* out, QWidget* dockManager)
{
    std::fputs(kLayoutTreeHeader, out);
    if (QSplitter* root = findRootLayoutSplitter(dockManager))
        dumpLayoutNode(out, root, 0);
    else
        std::fputs(kNoRootSplitterLine, out);
    std::fflush(out);
}

ads::CDockWidget* dockMatchingSlotName(const QMap<QString, ads::CDockWidget*>& docks, const QString& slotName)
{
    const QString slotSlug = panelSlug(slotName);
    ads::CDockWidget* best = nullptr;
    qsizetype bestLength = 0;
    for (auto it = docks.cbegin(); it != docks.cend(); ++it) {
        if (!it.value())
            continue;
        const QString slug = panelSlug(it.value()->objectName());
        if (slug.size() < kMinimumMatchingSlugLength || slug.size() <= bestLength || !slotSlug.contains(slug))
            continue;
        best = it.value();
        bestLength = slug.size();
    }
    return best;
}

QWidget* detachPanelForShot(ads::CDockWidget* dock)
{
    if (!dock)
        return nullptr;
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
    for (int pass = 0; pass < kPanelShotEventPasses && !hasRealContent(dock); ++pass)
        pumpEventsForMode();
    appendPanelShotTrace(dock, dock->widget());
    return dock->takeWidget();
}

} // namespace veltrane
