#pragma once

// A scriptable FIX 4.4 acceptor for tests: it listens on 127.0.0.1, takes one client at a
// time, checks every inbound frame on its own (independent of the terminal's FIX code) and
// sends whatever a test scripts, including faults a real broker might produce.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;
class QTemporaryDir;
class QTimer;

namespace veltrane::testing {

// Ordered tag/value pairs of a message body (after 52 SendingTime).
using FieldList = QList<QPair<int, QByteArray>>;

enum class TlsMode {
    None,       // plain TCP
    Good,       // leaf signed by the test CA, SAN IP 127.0.0.1
    WrongName,  // leaf signed by the test CA, issued for another host only
    SelfSigned, // a self-signed leaf the test CA knows nothing about
};

struct FixAcceptorOptions {
    QByteArray senderCompId = "BROKER";   // our 49; the client's 56 must equal it
    QByteArray targetCompId = "VELTRANE"; // our 56; the client's 49 must equal it
    uint64_t firstSeqNum = 1;             // our first outbound MsgSeqNum
    bool answerLogon = true;              // Logon answered with 98=0 and the client's 108
    bool answerTestRequests = true;       // TestRequest answered with Heartbeat 112=<id>
    bool answerLogout = true;             // Logout answered with Logout
    int heartbeatEverySecs = 0;           // 0: no heartbeats of our own
    bool acceptOrders = false;            // D: New then Fill; F: Canceled; G: Replaced
    bool fillAcceptedOrders = true;       // with acceptOrders: D gets the Fill after the New
    bool answerResendRequests = false;    // a client ResendRequest is answered with replay()
    bool answerMassStatus = true;         // AF answered from setBrokerWorkingOrders()
    bool answerPositions = true;          // AN answered from setBrokerPositions()
    TlsMode tls = TlsMode::None;
};

struct SendOptions {
    bool possDup = false;            // 43=Y and 122=OrigSendingTime after 52
    std::optional<uint64_t> seqNum;  // this 34 instead of the next number
    bool consumeSeq = true;          // our next number becomes 34 + 1
    bool transmit = true;            // false: "lost on the wire", kept for replay()

    static SendOptions at(uint64_t seq) { SendOptions o; o.seqNum = seq; return o; }
    static SendOptions lost() { SendOptions o; o.transmit = false; return o; }
};

// One frame the client sent, as cut from the stream.
struct Inbound {
    QByteArray raw;      // the whole frame, SOH included
    QByteArray msgType;  // 35
    uint64_t seqNum = 0; // 34, 0 when absent or unreadable
    FieldList fields;    // every field in frame order, 8/9/10 included
    QByteArray value(int tag) const; // last occurrence; empty when absent
    bool has(int tag) const;
};

// One working order in the broker's book, answered to AF as a 150=I report.
struct BrokerOrderRow {
    QByteArray clOrdId;
    QByteArray symbol;
    char side = '1';
    double orderQty = 0;
    double leavesQty = 0;
    double price = 0;
    QByteArray origClOrdId; // 41 when not empty
    QByteArray orderId;     // 37; generated when empty
    char ordStatus = '0';   // 39
};

// One open position in the broker's book, answered to AN as an AP report.
struct BrokerPositionRow {
    QByteArray symbol;
    double netQty = 0; // positive long (704), negative short (705)
};

// An ExecutionReport to send. Unset optional fields are left out of the frame.
struct ExecReport {
    QByteArray clOrdId;
    char execType = '0';
    char ordStatus = '0';
    double cumQty = 0;
    double avgPx = 0;
    double lastQty = 0;
    double lastPx = 0;
    std::optional<QByteArray> execId; // unset: a fresh one; set but empty: no 17 at all
    QByteArray origClOrdId;           // 41 when not empty
    std::optional<double> commission; // 12
    QByteArray text;                  // 58 when not empty
    QByteArray symbol;                // 55 when not empty
    char side = 0;                    // 54 when set
    std::optional<double> orderQty;   // 38
    std::optional<double> leavesQty;  // 151
    FieldList extra;                  // appended last, verbatim (584, 911, 912 ...)
};

class FixAcceptor : public QTcpServer {
    Q_OBJECT
public:
    explicit FixAcceptor(FixAcceptorOptions options = {}, QObject* parent = nullptr);
    ~FixAcceptor() override;

    // Listens on 127.0.0.1, port 0. With TLS the certificates are made first.
    bool listen();
    quint16 port() const;
    const FixAcceptorOptions& options() const { return opts; }
    // PEM of the test CA (empty without TLS). Good and WrongName chain to it.
    QString caFile() const;

    // Inbound record.
    QList<Inbound> received() const { return inbound; }
    QList<Inbound> received(const QByteArray& msgType) const;
    int count(const QByteArray& msgType) const;
    std::optional<Inbound> last(const QByteArray& msgType) const;
    // Spins the event loop until n frames of msgType have arrived in all, or the time ran out.
    bool waitFor(const QByteArray& msgType, int n = 1, int timeoutMs = 5000);
    bool waitForClient(int timeoutMs = 5000);     // a client is connected (TLS: encrypted)
    bool waitForDisconnect(int timeoutMs = 5000); // no client is connected
    bool isClientConnected() const;
    int connectionCount() const { return connections; } // clients accepted so far
    // Every fault found in inbound frames: framing, header order, CompIDs, MsgSeqNum.
    QStringList violations() const { return faults; }
    void clearReceived(); // forgets the inbound record and its violations

    // The client's next MsgSeqNum as we expect it; 0 means the next frame sets it. It is
    // kept across reconnects, as the client persists its numbers.
    uint64_t expectedInboundSeqNum() const { return expectedInbound; }
    void setExpectedInboundSeqNum(uint64_t n) { expectedInbound = n; }

    // Scripted sends. Each returns the MsgSeqNum the frame carries.
    uint64_t send(const QByteArray& msgType, const FieldList& body, SendOptions options = {});
    uint64_t sendExecutionReport(const ExecReport& report, SendOptions options = {});
    // extra may carry 17 ExecID, 41 OrigClOrdID, 12 Commission and 58 Text; the rest is appended.
    uint64_t sendExecutionReport(const QByteArray& clOrdId, char execType, char ordStatus,
                                 double cumQty, double avgPx, double lastQty, double lastPx,
                                 const FieldList& extra = {}, SendOptions options = {});
    uint64_t sendReject(uint64_t refSeqNum, const QByteArray& text, const QByteArray& refMsgType = {});
    uint64_t sendBusinessReject(const QByteArray& refMsgType, const QByteArray& clOrdId,
                                const QByteArray& text, int reason = 3);
    // 434 CxlRejResponseTo: '1' cancel, '2' cancel/replace.
    uint64_t sendCancelReject(const QByteArray& clOrdId, const QByteArray& origClOrdId,
                              const QByteArray& text, char responseTo = '1', char ordStatus = '0');
    uint64_t sendHeartbeat(const QByteArray& testReqId = {});
    uint64_t sendTestRequest(const QByteArray& testReqId);
    uint64_t sendResendRequest(uint64_t begin, uint64_t end = 0);
    // 34 is our next number unless options.seqNum says otherwise; 43=Y only with
    // options.possDup. Either way our next number becomes newSeqNo.
    uint64_t sendSequenceReset(uint64_t newSeqNo, bool gapFill, SendOptions options = {});
    uint64_t sendLogout(const QByteArray& text = {});
    void skipSeqNums(uint64_t n) { nextOut += n; }
    void setNextSeqNum(uint64_t n) { nextOut = n; }
    uint64_t nextSeqNum() const { return nextOut; }
    // Sends our own application messages from..to (inclusive) again with 43=Y and 122; runs of
    // numbers we never sent (skipSeqNums) or that were session-level are gap-filled, as a real
    // acceptor does. A message meant to be replayed for real is sent with transmit=false.
    // to = 0: up to the last number we used.
    void replay(uint64_t from, uint64_t to);
    void dropConnection();                  // abort the socket, no Logout
    void setSilent(bool silent) { quiet = silent; } // no automatic answers or heartbeats

    // Reconciliation answers.
    void setBrokerWorkingOrders(const QList<BrokerOrderRow>& rows) { brokerOrders = rows; }
    void setBrokerPositions(const QList<BrokerPositionRow>& rows) { brokerPositions = rows; }

    // Byte faults.
    void sendRaw(const QByteArray& bytes);
    // Hands every byte to the kernel before it returns, this thread blocked meanwhile, as a
    // burst lands while the client is busy; false when the link would not take them all.
    bool sendRawAtOnce(const QByteArray& bytes, int timeoutMs = 10000);
    // Writes the first splitAt bytes now and the rest after delayMs.
    void sendRawSplit(const QByteArray& bytes, int splitAt, int delayMs = 50);
    // The frame send() would write, taking the number, without writing it.
    QByteArray nextFrame(const QByteArray& msgType, const FieldList& body, SendOptions options = {});
    // A complete frame: 8=FIX.4.4, 9, 35, the fields in order, 10.
    static QByteArray frame(const QByteArray& msgType, const FieldList& fields);
    // The same frame with its CheckSum changed to a wrong one.
    static QByteArray withBadCheckSum(const QByteArray& frame);
    // "|" read as SOH, for readable fixtures.
    static QByteArray pipeToSoh(QByteArray text);
    // Faults of one whole frame on its own: BeginString, BodyLength, CheckSum, header order,
    // the SendingTime form, empty values and control bytes in values.
    static QStringList frameProblems(const QByteArray& frame);
    static QByteArray sendingTimeNow();

signals:
    void clientConnected();
    void clientDisconnected();
    void messageReceived(const veltrane::testing::Inbound& message);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Stored {
        QByteArray msgType;
        FieldList body;
        QByteArray sendingTime;
    };

    bool makeCertificates();
    void onReadyRead();
    void onDisconnected();
    void onHeartbeatTick();
    void cutFrames();
    void takeFrame(const QByteArray& raw);
    void checkSession(const Inbound& message);
    void answer(const Inbound& message);
    void answerOrder(const Inbound& message);
    void answerMassStatus(const Inbound& message);
    void answerPositions(const Inbound& message);
    void write(const QByteArray& bytes);
    QByteArray build(const QByteArray& msgType, uint64_t seq, const QByteArray& sendingTime,
                     const FieldList& body, bool possDup, const QByteArray& origSendingTime) const;

    FixAcceptorOptions opts;
    QPointer<QTcpSocket> client;
    bool encrypted = false;
    QByteArray buffer;
    QList<Inbound> inbound;
    QStringList faults;
    uint64_t nextOut = 1;
    uint64_t expectedInbound = 0;
    uint64_t execCounter = 0;
    uint64_t orderCounter = 0;
    int connections = 0;
    bool quiet = false;
    std::map<uint64_t, Stored> sent;
    QList<BrokerOrderRow> brokerOrders;
    QList<BrokerPositionRow> brokerPositions;
    std::unique_ptr<QTemporaryDir> certDir;
    QString caPath;
    QString certPath;
    QString keyPath;
    QTimer* heartbeatTimer = nullptr;
};

} // namespace veltrane::testing
