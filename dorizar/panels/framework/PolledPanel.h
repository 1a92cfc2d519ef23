// A backend data panel that asks one route on a timer: its fetcher and timer, the answer
// read or refused, and the frame's words through answers and failures. A panel keeps only
// what it reads from an answer and paints.
#pragma once

#include "panels/framework/PanelFrame.h"
#include "panels/framework/PerfPanel.h"

#include <optional>

class QJsonObject;
class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

inline constexpr int kPolledFetchTimeoutMs = 9000;

class PolledPanel : public PerfPanel {
    Q_OBJECT
public:
    // What a panel asks while hidden.
    enum class Hidden {
        Polls,  // on its timer, shown or not
        // Nothing: a panel drawn from a costly answer asks again when shown.
        Waits,
        // At once and when told, but on its timer only while shown; when shown it asks
        // again and its interval starts over.
        AsksOnceThenWaits,
    };

    struct Poll {
        QString path;
        // 0 or less: asked only when the panel says so (a new symbol, its own clock), never
        // on the timer, which stays stopped.
        int refreshIntervalMs = 0;
        PanelGeneration generation = PanelGeneration::Second;
        FailureWording wording = FailureWording::Bare;
        Hidden hidden = Hidden::Polls;
        int timeoutMs = kPolledFetchTimeoutMs;
    };

    PanelDataState dataState() const override { return frame_.dataState(); }
    EngineHandle* engine() const { return engine_; }
    const PanelFrameStatus& frame() const { return frame_; }
    QTimer* refreshTimer() const { return refreshTimer_; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    // Asks at once and then every interval. The base's requestPath answers during
    // construction, so a panel with its own path asks again from its constructor.
    PolledPanel(EngineHandle* engine, const Poll& poll, QWidget* parent);

    // The route asked now; a panel that follows a symbol builds it, and asks nothing while
    // it has none (an empty path). What the fetcher hears back answers the route last sent:
    // when that is not the route asked now (nothing asked, or a hidden panel that changed
    // symbol and waits), it was asked for an earlier symbol and is dropped; a panel's own
    // onFetchFailed (a refused symbol) stands.
    virtual QString requestPath() const { return poll_.path; }
    // After each ask the visibility rule let through: the path sent, or empty when
    // requestPath asked nothing.
    virtual void afterAsking(const QString& path) { (void)path; }
    // False drops what the fetcher hears back, answer or failure, without any change: a
    // reply to a request the panel no longer stands by.
    virtual bool replyIsCurrent() const { return true; }
    // Reads the body as it came; whether the panel now holds data. The default reads it as
    // the generation's JSON (or refuses it as "bad json") and hands it to readAnswer; a panel
    // that hands the raw body on (to a store read on a worker) takes it here.
    virtual bool readRawAnswer(const QByteArray& body);
    // Reads an accepted answer into what the panel shows; whether it now holds data.
    virtual bool readAnswer(const QJsonObject& answer)
    {
        (void)answer;
        return false;
    }
    // Words of the panel's own over the frame's, after an accepted answer.
    virtual void afterAnswer() {}
    // Words of the panel's own over the frame's, after a failure.
    virtual void afterFailure(const QString& reason) { (void)reason; }
    // From readAnswer: the answer counts as a failure for `reason`; what the panel held stays.
    bool refuseAnswer(const QString& reason)
    {
        refusal_ = reason;
        return false;
    }
    // From readAnswer: the answer leaves no trace, neither taken nor a failure.
    bool dropAnswer()
    {
        dropped_ = true;
        return false;
    }

    void showEvent(QShowEvent* event) override;
    // The fetcher of the route: what it last heard back (an HTTP status) and its retry seam.
    PanelDataFetcher* fetcher() const { return fetcher_; }

    PanelFrameStatus frame_;

private:
    bool answersRouteAskedNow() const;

    EngineHandle* engine_;
    Poll poll_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    // The route of the request out now; the fetcher's answers belong to it.
    QString sentPath_;
    std::optional<QString> refusal_;
    bool dropped_ = false;
};

} // namespace veltrane
