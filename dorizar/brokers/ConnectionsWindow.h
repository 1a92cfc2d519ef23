// The Broker Connections dialog as the shell opens it: the settings it starts from, the
// requests it emits when a page is saved, and the IBKR state the shell writes back. The
// pages themselves come later; until then the dialog shows a placeholder.
#pragma once

#include "brokers/IbkrSession.h"
#include "brokers/RithmicSessionConfig.h"
#include "fix/FixSession.h"
#include "fix/FixSessionConfig.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include <cstdint>

namespace veltrane {

class ConnectionsWindow : public QDialog {
    Q_OBJECT
public:
    // The Rithmic session is never made in this terminal, so the dialog gets none.
    ConnectionsWindow(const RithmicSessionConfig& rithmic, const FixSessionConfig& fix, FixSession* fixSession,
                      IbkrSession* ibkrSession, QWidget* parent = nullptr)
        : QDialog(parent), rithmic_(rithmic), fix_(fix), fixSession_(fixSession), ibkrSession_(ibkrSession)
    {
        setWindowTitle(QStringLiteral("Broker Connections"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Broker Connections"), this));
    }

    const RithmicSessionConfig& rithmicConfig() const { return rithmic_; }
    const FixSessionConfig& fixConfig() const { return fix_; }
    FixSession* fixSession() const { return fixSession_; }

    IbkrSession* ibkrSession() const { return ibkrSession_; }
    void setIbkrSession(IbkrSession* session) { ibkrSession_ = session; }
    // 1 when the last IBKR connect succeeded, 0 when it failed, -1 before any.
    int lastIbkrResult() const { return lastIbkrResult_; }
    void setLastIbkrResult(int result) { lastIbkrResult_ = result; }
    const QString& lastIbkrError() const { return lastIbkrError_; }
    void setLastIbkrError(const QString& text) { lastIbkrError_ = text; }
    // Shows the IBKR connection state on the IBKR page's status line.
    void refreshIbkrStatus() { ++ibkrStatusRefreshes_; }
    int ibkrStatusRefreshes() const { return ibkrStatusRefreshes_; }

signals:
    void configSaved(const veltrane::RithmicSessionConfig& newConfig);
    void fixConfigSaved(const veltrane::FixSessionConfig& newConfig);
    void ironbeamConnectRequested(const QString& user, const QString& pass, const QString& apikey, bool demo,
                                  const QStringList& symbols);
    void cryptoConnectRequested(int exchange, const QStringList& symbols);
    void ibkrConnectRequested(const QString& account, const QString& gatewayUrl, const QString& symbol, qint64 conid,
                              const QString& exchange);
    void ibkrDisconnectRequested();
    void cryptoTradeConnectRequested(const QString& venue, const QString& apiKey, bool testnet,
                                     const QStringList& symbols);
    void mtConnectRequested(quint16 port, const QString& token, const QStringList& symbols);
    void oandaConnectRequested(const QString& accountId, bool practice, const QStringList& instruments);
    void alpacaConnectRequested(bool paper, const QStringList& symbols);
    void tastytradeConnectRequested(const QString& login, const QString& symbol);

private:
    RithmicSessionConfig rithmic_;
    FixSessionConfig fix_;
    QPointer<FixSession> fixSession_;
    QPointer<IbkrSession> ibkrSession_;
    int lastIbkrResult_ = -1;
    QString lastIbkrError_;
    int ibkrStatusRefreshes_ = 0;
};

} // namespace veltrane
