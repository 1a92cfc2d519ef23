#include "shell/DataSourcesDialog.h"

#include "ui/ApplicationStyle.h"
#include "ui/PanelFont.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/Translate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kDataSourcesTitle[] = "Data Sources";
constexpr char kDataSourcesObjectName[] = "data-sources-dialog";
constexpr char kDataSourcesRuleName[] = "ds-rule";
constexpr int kDataSourcesMinimumWidth = 560;
constexpr char kDataSourcesStyleTemplate[] =
    "#data-sources-dialog { background:%1; }"
    "QLabel[dsRole=\"title\"] { color:%2; }"
    "QLabel[dsRole=\"live\"] { color:%3; }"
    "QLabel[dsRole=\"delayed\"] { color:%4; }"
    "QLabel[dsRole=\"body\"] { color:%4; }"
    "#ds-rule { color:%5; background:%5; border:none; max-height:1px; }";
const QColor kDataSourcesButtonBackground(20, 20, 26);

constexpr char kDataSourcesIntro[] =
    "What this terminal actually runs on. Every surface shows its own freshness; this page says where the data "
    "comes from and what I pay for, in one place.";
constexpr char kDataSourcesClosing[] =
    "And the standing rule everywhere: when a surface cannot get real data, it shows an honest empty state. "
    "Nothing in this terminal is ever simulated or back-filled to look alive.";
constexpr char kDataSourcesCloseText[] = "Close";

struct DataSourceFamily {
    const char* title;
    const char* status;
    bool live;
    const char* body;
};

constexpr DataSourceFamily kDataSourceFamilies[] = {
    {"FUTURES DEPTH", "LIVE · DIRECT", true,
     "The DOM, footprint, T&S and volume profiles ride direct order-by-order Level 2 / Level 3 exchange depth - "
     "the real book, real-time, licensed for this terminal. US and European index futures both. No snapshots, "
     "no consolidated substitute."},
    {"CRYPTO BOOKS", "LIVE", true, "Crypto depth and prints stream live over the venue's own streaming feed."},
    {"OPTIONS CHAIN · GAMMA", "DELAYED ESTIMATES", false,
     "The options chain is polled roughly once a minute, and every gamma surface derives from those snapshots - "
     "which is why they are labelled 'Delayed est.' on the glass. Good enough to trade levels off; not an "
     "execution-grade options feed, and it never pretends to be."},
    {"EQUITIES · MACRO PANELS", "CACHED REST", false,
     "Screeners, calendars, indices and the macro panels refresh on per-panel clocks from thirty seconds to a few "
     "minutes. Each panel's header shows exactly how old its data is."},
};

QLabel* dataSourceLabel(QWidget* parent, const QString& text, const QFont& font, const char* role)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    if (role)
        label->setProperty(kDataSourceRoleProperty, QString::fromLatin1(role));
    return label;
}

QLabel* wrappedDataSourceLabel(QWidget* parent, const char* text, int weight, const char* role)
{
    QLabel* label = dataSourceLabel(parent, QString::fromUtf8(text), panelFont(9, weight), role);
    label->setWordWrap(true);
    return label;
}

// Read at construction, so the page follows the theme in force when it opens.
QString dataSourcesStyleSheet()
{
    const UiPalette& palette = uiPalette();
    return QString::fromLatin1(kDataSourcesStyleTemplate)
               .arg(palette.panelBackground.name(), palette.accent.name(), palette.statusOk.name(),
                    palette.textMuted.name(), palette.border.name()) +
           flatButtonStyleSheet(kDataSourcesButtonBackground, palette.textPrimary);
}

} // namespace

QWidget* dataSourceCard(QWidget* parent, const QString& title, const QString& status, bool live, const QString& body)
{
    auto* card = new QWidget(parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(dataSourceLabel(card, title, panelFont(9, 600), "title"));
    header->addWidget(dataSourceLabel(card, status, uiFont(8.5, true), live ? "live" : "delayed"));
    header->addStretch();
    column->addLayout(header);

    QLabel* text = dataSourceLabel(card, body, panelFont(9, 400), "body");
    text->setWordWrap(true);
    column->addWidget(text);
    return card;
}

DataSourcesDialog::DataSourcesDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(translate(QString::fromLatin1(kDataSourcesTitle)));
    setObjectName(QString::fromLatin1(kDataSourcesObjectName));
    setMinimumWidth(kDataSourcesMinimumWidth);
    setStyleSheet(dataSourcesStyleSheet());

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(24, 20, 24, 18);
    page->setSpacing(14);

    page->addWidget(wrappedDataSourceLabel(this, kDataSourcesIntro, 400, nullptr));
    auto* rule = new QFrame(this);
    rule->setObjectName(QString::fromLatin1(kDataSourcesRuleName));
    rule->setFrameShape(QFrame::HLine);
    page->addWidget(rule);

    for (const DataSourceFamily& family : kDataSourceFamilies)
        page->addWidget(dataSourceCard(this, QString::fromUtf8(family.title), QString::fromUtf8(family.status),
                                       family.live, QString::fromUtf8(family.body)));

    page->addWidget(wrappedDataSourceLabel(this, kDataSourcesClosing, 600, nullptr));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new QPushButton(QString::fromLatin1(kDataSourcesCloseText), this);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    page->addLayout(buttons);
}

} // namespace veltrane
