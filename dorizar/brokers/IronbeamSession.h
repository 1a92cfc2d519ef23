// The Ironbeam futures depth session as the shell drives it: the depth symbols, whether
// its stream is open, and the sign-in and subscription requests. The REST sign-in and the
// stream socket are not here yet, so a request is only recorded and the stream never opens.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

namespace veltrane {

class IronbeamSession : public QObject {
    Q_OBJECT
public:
    struct SignIn {
        QString user;
        QString password;
        QString apiKey;
        bool demo = false;
    };

    using QObject::QObject;

    const QStringList& symbols() const { return symbols_; }
    void setSymbols(const QStringList& symbols) { symbols_ = symbols; }

    // Set by the stream once it opens and closes.
    bool isStreaming() const { return streaming_; }
    void setStreaming(bool streaming) { streaming_ = streaming; }

    void connectToBroker(const QString& user, const QString& password, const QString& apiKey, bool demo)
    {
        signIns_.append(SignIn{user, password, apiKey, demo});
    }

    // Renews the depth subscription for the current symbols on the open stream.
    void subscribeDepth() { depthSubscriptions_.append(symbols_); }

    const QList<SignIn>& signIns() const { return signIns_; }
    const QList<QStringList>& depthSubscriptions() const { return depthSubscriptions_; }

signals:
    void marketDepthReceived(const QString& symbol, const QJsonObject& depth);
    void statusChanged(const QString& status);
    void errorOccurred(const QString& reason);

private:
    QStringList symbols_;
    bool streaming_ = false;
    QList<SignIn> signIns_;
    QList<QStringList> depthSubscriptions_;
};

} // namespace veltrane
