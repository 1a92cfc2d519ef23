// The corporate blueprint: a ring map of one listed company (its SEC identity, ownership,
// EX-21 subsidiaries by jurisdiction, 13F holders, companies its 10-K names, disclosed
// concentrations and GLEIF legal-entity tree) with a walk from entity to entity. It follows
// the symbol bus and reads four backend feeds. GUI thread only.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <optional>

class QTimer;

namespace veltrane {

struct BlueprintSubsidiary {
    QString name;
    QString jurisdiction;
    bool offshore = false;
};

struct JurisdictionCount {
    QString jurisdiction;
    int count = 0;
    bool offshore = false;
};

struct BlueprintHolder {
    QString manager_name;
    double shares = 0.0;
    double shares_prior = 0.0;
    double float_pct = -1.0;
};

struct BlueprintMention {
    QString name;
    QString ticker;
    int count = 0;
};

struct BlueprintConcentration {
    QString kind;
    double pct = 0.0;
    QString basis;
};

// One row of a cluster: `symbol` opens that company's blueprint, `focusKey` focuses an
// entity (or returns to the company map, `kBlueprintRootFocusKey`).
struct BlueprintItem {
    QString label;
    bool note = false;
    QStringList hoverLines;
    QString symbol;
    QString focusKey;
};

struct BlueprintCluster {
    QString title;
    QColor colour;
    double angleDeg = 0.0;
    QList<BlueprintItem> items;
};

// A row of the painted map the mouse can hover or click.
struct HitArea {
    QRect rect;
    QStringList hoverLines;
    QString symbol;
    QString focusKey;
};

// The parent row's key: a control byte no filed name carries, then ROOT.
inline const QString kBlueprintRootFocusKey = QStringLiteral("\u0001ROOT");

// True when the answer's symbol is the window's request symbol, ignoring case.
bool blueprintSymbolMatches(const QString& answerSymbol, const QString& windowSymbol);

class CorporateBlueprintWindow : public CompanyPanelFrame {
    Q_OBJECT
public:
    explicit CorporateBlueprintWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~CorporateBlueprintWindow() override;

    // The clusters of the map as the next paint lays them out: the company map, or the
    // focus map while an entity is focused.
    QList<BlueprintCluster> buildClusters() const;
    void paintContent(QPainter& painter, const QRect& rect) override;

    // The companion feeds; the blueprint feed itself is the frame's `fetcher`.
    PanelDataFetcher* holdingsFetcher = nullptr;
    PanelDataFetcher* quoteFetcher = nullptr;
    PanelDataFetcher* relationshipsFetcher = nullptr;

    QString name;
    QString sic_description;
    QString incorporated;
    QString hq;
    QString cik;
    QStringList former_names;

    QList<BlueprintSubsidiary> subsidiaries;
    QList<JurisdictionCount> jurisdictions;
    int offshoreCount = 0;
    QString subsidiarySource;

    bool noFiler = false;
    bool loaded = false;

    double insiders_pct = -1.0;
    double institutions_pct = -1.0;
    int institutions_count = -1;

    QList<BlueprintHolder> holders;
    QString quarter;

    QList<BlueprintMention> mentions;
    QList<BlueprintConcentration> concentration;

    QString founded;
    QString ceo;
    QString industry;
    QString isin;
    QString exchange;
    QString employees_as_of;
    QString wikidata_id;
    double employees = -1.0;
    QStringList brands;

    QString focusName;
    QRect centreCardRect;

    QTimer* revealTimer = nullptr;
    qint64 revealStartMs = 0;
    double revealT = 1.0;
    QPixmap revealSnapshot;

    QRect mapRect;
    QRect revealOrigin;
    QList<HitArea> hitAreas;
    int hoverIndex = -1;

    QString lei;
    QStringList leiChildren;
    int leiChildrenTotal = 0;

    double last = 0.0;
    double change_pct = 0.0;
    bool hasChangePct = false;

    // Starts, or restarts, the map's reveal from `origin` (null: from the centre).
    void startReveal(const QRect& origin);

public slots:
    void onHolders(const QByteArray& body);
    void onQuote(const QByteArray& body);
    void onRelationships(const QByteArray& body);
    void onRevealTick();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

    bool takeAnswer(const QJsonObject& answer) override;
    void dropBusData() override;
    void fetchCompanionFeeds(const QString& requestSymbol) override;

private:
    QList<BlueprintCluster> companyClusters() const;
    QList<BlueprintCluster> focusClusters() const;
    void paintMap(QPainter& painter, const QRect& rect, int stripBottom);
    void paintCentreCard(QPainter& painter, const QPoint& centre, const dense::RevealState& reveal);
    void paintHoverCard(QPainter& painter);
    int paintIdentityStrip(QPainter& painter, const QRect& rect, int headerBottom);
    void paintFooter(QPainter& painter, const QRect& rect);
    bool answerIsForUs(const QJsonObject& answer) const;
    // A holdings or relationships answer for this company; nothing for any other body.
    std::optional<QJsonObject> companionAnswer(const QByteArray& body) const;
    void takeSnapshot();
    void returnToCompanyMap(const QRect& origin);
    void redraw();
};

// The map's and the clusters' counted notes, in the language's number form.
QString subsidiariesText(qsizetype count);
QString employeesText(double employees);
QString otherJurisdictionsText(int places, int entities);

} // namespace veltrane
