// The "Options Chain" panel: calls and puts by strike for one underlying and one expiry,
// with spot, ATM IV and the expiry above. Answers for the server's expiry are shared
// through the snapshot store; answers for an expiry the user picked stay with the window.
// The engine builds the rows on a worker; only the latest build is applied.
#pragma once

#include "engine/OptionsChainV2Workspace.h"
#include "marketdata/PanelComputeSlot.h"
#include "panels/framework/PolledPanel.h"
#include "panels/gamma/OptionsChainModel.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;

namespace veltrane {

class WorkspaceBuildService;

class OptionsChainWindow : public PolledPanel {
    Q_OBJECT
public:
    struct ChainBuild {
        std::optional<OptionsChainV2Workspace> workspace;
        QStringList expiries;
        QString selectedExpiry;
        QString symbol;
        QString error;
    };

    // Failed: the expiry switch ended without its chain (a refused answer or a failed fetch).
    enum class Overlay { Hidden, NoFeed, Loading, Failed };

    static constexpr int kRefreshIntervalMs = 30000;

    explicit OptionsChainWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~OptionsChainWindow() override;

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

    void rebuildWorkspace();
    void updateHeader();
    QString expiryLabelText(const QString& expiry) const;

    // What choosing an entry of the expiry menu does.
    void chooseExpiry(const QString& expiry);
    void showExpiryMenu();

    OptionsChainModel* model() { return &model_; }
    QStringList expiries() const { return expiries_; }
    QString currentExpiry() const { return currentExpiry_; }
    QString requestedExpiry() const { return requestedExpiry_; }
    QString pinnedExpiry(const QString& symbol) const { return pinnedExpiries_.value(symbol.toUpper()); }
    bool switchPending() const { return switchPending_; }
    qulonglong pendingToken() const { return computeSlot_.pendingToken(); }
    Overlay overlay() const { return overlay_; }
    QTableView* tableView() const { return table_; }
    // The frame's words: "LIVE", "NO DATA", "OFFLINE — …", "STALE — …".
    QString statusText() const;
    PanelDataState dataState() const override;

    // Builds go to the process-wide service unless a test hands in its own.
    void setBuildService(WorkspaceBuildService* service);

    static std::shared_ptr<ChainBuild> buildChain(const QString& symbol, const QByteArray& body);

signals:
    void openBrokerConnectionsRequested();

public slots:
    void onChainIngested(const QString& symbol);

protected:
    QString requestPath() const override;
    void afterAsking(const QString& path) override;
    // The body goes to the shared chain store (or stays with the window for a picked
    // expiry) as it came; the data state follows the worker's build of it.
    bool readRawAnswer(const QByteArray& body) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;
    // The table and the header draw themselves over the frame.
    void paintContent(QPainter& /*painter*/, const QRect& /*rect*/) override {}
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void setOverlay(Overlay state);
    void handleChainAnswer(const QByteArray& body);
    void showStatus();
    bool acceptChainAnswer(const QString& answerSymbol, const QByteArray& body);
    // Ends a pending expiry switch with the reason its chain did not come.
    void failSwitch(const QString& reason);
    void onBuilt(qulonglong token, const std::shared_ptr<void>& result);
    void applyBuild(ChainBuild& build);

    WorkspaceBuildService* buildService_ = nullptr;
    QMetaObject::Connection builtConnection_;
    QString symbol_ = QStringLiteral("ES");
    QString fetchedSymbol_;
    QString requestedExpiry_;
    QStringList expiries_;
    QString currentExpiry_;
    QHash<QString, QString> pinnedExpiries_;
    QByteArray ownAnswer_;
    QString ownAnswerSymbol_;
    bool switchPending_ = false;
    // Why the last expiry switch ended without its chain; empty once a chain is taken.
    QString switchError_;
    PanelComputeSlot<ChainBuild> computeSlot_;
    bool rebuildDeferred_ = false;
    QString shownSymbol_;
    Overlay overlay_ = Overlay::Hidden;
    OptionsChainModel model_;

    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* spotValue_ = nullptr;
    QLabel* atmIvValue_ = nullptr;
    QLabel* expiryValue_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* overlayWidget_ = nullptr;
    QLabel* overlayTitle_ = nullptr;
    QLabel* overlayBody_ = nullptr;
    QPushButton* overlayButton_ = nullptr;
};

} // namespace veltrane
