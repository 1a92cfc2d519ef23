// A secure WebSocket server on 127.0.0.1 (port chosen by the system) that
// stands in for a crypto venue in tests: plays frames, records what it
// receives, and can drop, refuse, or send binary and gzip frames. Beside it,
// on a port of its own, an HTTPS responder plays the venue's public REST
// routes. Lives on the test's thread; every wait spins that thread's event loop.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSslSocket;

namespace veltrane::testing {

class VenueStandin : public QObject {
    Q_OBJECT
public:
    // Listens at once with the shared test CA's server certificate.
    explicit VenueStandin(QObject* parent = nullptr);
    ~VenueStandin() override;

    // Adds the shared test CA to the default QSslConfiguration, so clients
    // built afterwards trust the stand-in with verification on.
    static void trustTestCa();

    quint16 port() const;
    QString authority() const;  // "127.0.0.1:PORT"

    int connections() const;                   // handshakes accepted so far
    QStringList requestPaths() const;          // path and query of each handshake, in order
    QStringList received() const;              // text frames from clients, in order
    bool waitForConnections(int count, int timeoutMs);
    bool waitForReceived(int count, int timeoutMs);

    // To every open client.
    void sendText(const QString& text);
    void sendBinary(const QByteArray& bytes);
    void sendGzip(const QByteArray& plain);  // gzip-compressed binary frame
    void dropClients();                      // abort the TCP connections, no close frame
    // Echo: every text received is sent straight back to its client, so the
    // client sees the order in which the stand-in read its frames.
    void setEcho(bool on);

    // Stops listening (new connections are refused) / listens again on the same port.
    void refuse();
    bool listenAgain();

    // REST: exact match on method and path with query as sent; unrouted requests get 404.
    struct RestReply {
        int status = 200;
        QByteArray body{};
        bool hold = false;  // kept unanswered until releaseHeld()
    };
    QString restAuthority() const;  // "127.0.0.1:PORT" of the HTTPS responder
    void routeRest(const QString& method, const QString& target, RestReply reply);
    QStringList restRequests() const;  // "METHOD target", in order of arrival
    bool waitForRestRequests(int count, int timeoutMs);
    void releaseHeld();  // answers every held request with its route's reply

private:
    void onRestData(QSslSocket* socket);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace veltrane::testing
