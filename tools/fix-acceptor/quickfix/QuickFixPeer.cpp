// A real FIX 4.4 acceptor for end-to-end tests of the terminal's FIX session.
//
//   veltrane-quickfix-peer <port> <SenderCompID> <TargetCompID> <folder> <heartbeat secs>
//
// Prints "READY <port>" once listening, then one line per event ("LOGON", "LOGOUT",
// "HEARTBEAT" for each one received, "ORDER <ClOrdID>", "RESEND <begin> <end>").
// Reads commands from stdin, one a line:
//   SKIP <n>       leave the next n outbound sequence numbers unused ("SKIPPED <next>")
//   PING           send a Heartbeat now
//   LOGOUT [text]  log the session out
// Exits when stdin closes, on SIGTERM, or on "QUIT", dropping the link without a Logout. NewOrderSingle is answered with an
// ExecutionReport New, then one Fill for the whole quantity at the order's price.

#include <quickfix/Application.h>
#include <quickfix/FileLog.h>
#include <quickfix/FileStore.h>
#include <quickfix/MessageCracker.h>
#include <quickfix/Session.h>
#include <quickfix/SessionSettings.h>
#include <quickfix/SocketAcceptor.h>
#include <quickfix/fix44/ExecutionReport.h>
#include <quickfix/fix44/Heartbeat.h>
#include <quickfix/fix44/MessageCracker.h>
#include <quickfix/fix44/NewOrderSingle.h>
#include <quickfix/fix44/ResendRequest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

namespace {

std::mutex outputMutex;

void announce(const std::string& line)
{
    std::lock_guard<std::mutex> lock(outputMutex);
    std::cout << line << std::endl;
}

volatile std::sig_atomic_t terminated = 0;

void onTerminate(int)
{
    terminated = 1;
}

class Peer : public FIX::Application, public FIX44::MessageCracker {
public:
    void onCreate(const FIX::SessionID&) override {}
    void onLogon(const FIX::SessionID&) override { announce("LOGON"); }
    void onLogout(const FIX::SessionID&) override { announce("LOGOUT"); }
    void toAdmin(FIX::Message&, const FIX::SessionID&) override {}
    void toApp(FIX::Message&, const FIX::SessionID&) throw(FIX::DoNotSend) override {}

    void fromAdmin(const FIX::Message& message, const FIX::SessionID&)
        throw(FIX::FieldNotFound, FIX::IncorrectDataFormat, FIX::IncorrectTagValue, FIX::RejectLogon) override
    {
        FIX::MsgType type;
        message.getHeader().getField(type);
        if (type.getValue() == FIX::MsgType_Heartbeat)
            announce("HEARTBEAT");
        if (type.getValue() != FIX::MsgType_ResendRequest)
            return;
        FIX::BeginSeqNo begin;
        FIX::EndSeqNo end;
        message.getField(begin);
        message.getField(end);
        announce("RESEND " + std::to_string(begin.getValue()) + " " + std::to_string(end.getValue()));
    }

    void fromApp(const FIX::Message& message, const FIX::SessionID& session)
        throw(FIX::FieldNotFound, FIX::IncorrectDataFormat, FIX::IncorrectTagValue, FIX::UnsupportedMessageType) override
    {
        crack(message, session);
    }

    void onMessage(const FIX44::NewOrderSingle& order, const FIX::SessionID& session) override
    {
        FIX::ClOrdID clOrdId;
        FIX::Symbol symbol;
        FIX::Side side;
        FIX::OrderQty qty;
        order.get(clOrdId);
        order.get(symbol);
        order.get(side);
        order.get(qty);
        double price = 100.0; // a market order has no price of its own
        if (order.isSetField(FIX::FIELD::Price)) {
            FIX::Price limit;
            order.get(limit);
            price = limit.getValue();
        }
        announce("ORDER " + clOrdId.getValue());

        const std::string orderId = "qf-" + std::to_string(++orders);
        FIX44::ExecutionReport accepted(FIX::OrderID(orderId), FIX::ExecID(nextExecId()),
                                        FIX::ExecType(FIX::ExecType_NEW), FIX::OrdStatus(FIX::OrdStatus_NEW), side,
                                        FIX::LeavesQty(qty.getValue()), FIX::CumQty(0), FIX::AvgPx(0));
        accepted.set(clOrdId);
        accepted.set(symbol);
        accepted.set(qty);
        accepted.set(FIX::LastQty(0));
        accepted.set(FIX::LastPx(0));
        FIX::Session::sendToTarget(accepted, session);

        FIX44::ExecutionReport filled(FIX::OrderID(orderId), FIX::ExecID(nextExecId()),
                                      FIX::ExecType(FIX::ExecType_TRADE), FIX::OrdStatus(FIX::OrdStatus_FILLED), side,
                                      FIX::LeavesQty(0), FIX::CumQty(qty.getValue()), FIX::AvgPx(price));
        filled.set(clOrdId);
        filled.set(symbol);
        filled.set(qty);
        filled.set(FIX::LastQty(qty.getValue()));
        filled.set(FIX::LastPx(price));
        FIX::Session::sendToTarget(filled, session);
    }

private:
    std::string nextExecId() { return "qf-exec-" + std::to_string(++execs); }

    int orders = 0;
    int execs = 0;
};

std::string settingsText(const std::string& port, const std::string& sender, const std::string& target,
                         const std::string& folder, const std::string& heartbeat)
{
    std::ostringstream text;
    text << "[DEFAULT]\n"
         << "ConnectionType=acceptor\n"
         << "SocketAcceptPort=" << port << "\n"
         << "SocketReuseAddress=Y\n"
         << "FileStorePath=" << folder << "/store\n"
         << "FileLogPath=" << folder << "/log\n"
         << "StartTime=00:00:00\n"
         << "EndTime=00:00:00\n"
         // Debian ships no FIX44.xml, so messages are taken as they come.
         << "UseDataDictionary=N\n"
         << "\n[SESSION]\n"
         << "BeginString=FIX.4.4\n"
         << "SenderCompID=" << sender << "\n"
         << "TargetCompID=" << target << "\n"
         << "HeartBtInt=" << heartbeat << "\n";
    return text.str();
}

void runCommand(const std::string& line, FIX::SocketAcceptor& acceptor)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    for (const FIX::SessionID& id : acceptor.getSessions()) {
        FIX::Session* session = FIX::Session::lookupSession(id);
        if (!session)
            continue;
        if (command == "SKIP") {
            int n = 0;
            words >> n;
            session->setNextSenderMsgSeqNum(session->getExpectedSenderNum() + n);
            announce("SKIPPED " + std::to_string(session->getExpectedSenderNum()));
        } else if (command == "PING") {
            FIX44::Heartbeat heartbeat;
            FIX::Session::sendToTarget(heartbeat, id);
        } else if (command == "LOGOUT") {
            std::string text;
            std::getline(words >> std::ws, text);
            session->logout(text);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: veltrane-quickfix-peer <port> <SenderCompID> <TargetCompID> <folder> <heartbeat secs>\n";
        return 2;
    }
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked read of stdin returns on SIGTERM
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    try {
        std::istringstream text(settingsText(argv[1], argv[2], argv[3], argv[4], argv[5]));
        FIX::SessionSettings settings(text);
        Peer peer;
        FIX::FileStoreFactory store(settings);
        FIX::FileLogFactory log(settings);
        FIX::SocketAcceptor acceptor(peer, store, settings, log);
        acceptor.start();
        announce(std::string("READY ") + argv[1]);

        std::string line;
        while (!terminated && std::getline(std::cin, line)) {
            if (line == "QUIT")
                break;
            runCommand(line, acceptor);
        }
        // A logged-on session would hold the stop for seconds waiting for a Logout answer
        // that the terminal never sends; "LOGOUT" is the orderly way out.
        for (const FIX::SessionID& id : acceptor.getSessions()) {
            if (FIX::Session* session = FIX::Session::lookupSession(id))
                session->disconnect();
        }
        acceptor.stop(true);
    } catch (const std::exception& e) {
        std::cerr << "veltrane-quickfix-peer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
