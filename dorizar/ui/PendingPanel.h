#pragma once

// The stand-in content of a panel whose own window comes later: it keeps the panel's
// English title and says plainly that the panel is not built yet.

#include <QString>
#include <QStringList>
#include <QWidget>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class PendingPanel : public QWidget {
    Q_OBJECT
public:
    explicit PendingPanel(const QString& englishTitle, QWidget* parent = nullptr);

    const QString& englishTitle() const { return englishTitle_; }
    // "<English title> — not built yet".
    QString pendingText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString englishTitle_;
};

// The stand-ins below keep the inputs the shell made them with, null or not, for the
// shell and its tests to read back.

class PendingEnginePanel : public PendingPanel {
    Q_OBJECT
public:
    PendingEnginePanel(const QString& englishTitle, EngineHandle* engine, QWidget* parent = nullptr)
        : PendingPanel(englishTitle, parent), engine_(engine)
    {
    }

    EngineHandle* engine() const { return engine_; }

private:
    EngineHandle* engine_;
};

class PendingSymbolPanel : public PendingPanel {
    Q_OBJECT
public:
    PendingSymbolPanel(const QString& englishTitle, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingPanel(englishTitle, parent), symbolBus_(symbolBus)
    {
    }

    SymbolBus* symbolBus() const { return symbolBus_; }

private:
    SymbolBus* symbolBus_;
};

class PendingEngineSymbolPanel : public PendingEnginePanel {
    Q_OBJECT
public:
    PendingEngineSymbolPanel(const QString& englishTitle, EngineHandle* engine, SymbolBus* symbolBus,
                             QWidget* parent = nullptr)
        : PendingEnginePanel(englishTitle, engine, parent), symbolBus_(symbolBus)
    {
    }

    SymbolBus* symbolBus() const { return symbolBus_; }

private:
    SymbolBus* symbolBus_;
};

// A panel that follows its link group: it keeps every symbol the group hands it, in order.
class PendingLinkedEnginePanel : public PendingEnginePanel {
    Q_OBJECT
public:
    using PendingEnginePanel::PendingEnginePanel;

    QStringList linkedSymbols;

public slots:
    void setSymbol(const QString& symbol) { linkedSymbols.append(symbol); }
};

// The stand-in of a backend data panel: it keeps what it was made for (engine, backend
// path, heading) and shows the heading as its title.
class PendingEndpointPanel : public PendingEnginePanel {
    Q_OBJECT
public:
    PendingEndpointPanel(EngineHandle* engine, const QString& endpoint, const QString& bigTitle,
                         QWidget* parent = nullptr)
        : PendingEnginePanel(bigTitle, engine, parent), endpoint_(endpoint)
    {
    }

    const QString& endpoint() const { return endpoint_; }
    const QString& bigTitle() const { return englishTitle(); }

private:
    QString endpoint_;
};

} // namespace veltrane
