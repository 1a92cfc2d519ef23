# scripts/check-reply-reads over a small tree: the capped reader, tests and reads of files
# pass; a reply read anywhere else in product code fails, named by file and line, and so
# does a plain network manager, which offers HTTP/2, made or derived from.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<scratch folder> -P ReplyReadsCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/dorizar/services/ReplyBodyCap.cpp "QByteArray readCappedReply(QNetworkReply& reply)\n{\n    return reply.readAll();\n}\n")
file(WRITE ${WORK}/dorizar/marketdata/Clean.cpp
  "const QByteArray body = readCappedReply(*reply);\nconst QByteArray fixture = file.readAll();\nsocket->read(4);\n"
  "QFile answer(path);\nanswer.readAll();\n")
file(WRITE ${WORK}/dorizar/marketdata/tests/CleanTest.cpp "EXPECT_EQ(reply->readAll(), \"x\");\nQNetworkAccessManager network;\n")
file(WRITE ${WORK}/dorizar/marketdata/Managers.cpp
  "network_ = new CappedNetworkAccessManager(this);\nQNetworkAccessManager* network();\n"
  "void use(QNetworkAccessManager& network);\nstd::unique_ptr<QNetworkAccessManager> network_;\n")

# check(<status out> <output out>): runs the check over the scratch tree.
macro(check status_out output_out)
  run_check(${VELTRANE_SOURCE}/scripts/check-reply-reads ${WORK} ${status_out} ${output_out})
endmacro()

check(status output)
set(nothing "")
expect("the reader, a test and reads of files and sockets pass" status EQUAL 0 AND output STREQUAL nothing)

file(WRITE ${WORK}/dorizar/marketdata/Planted.cpp
  "void onFinished()\n{\n    const QByteArray body = reply->readAll();\n"
  "    qobject_cast<QNetworkReply*>(sender())->read(64);\n    feedReply_.peek(8);\n}\n"
  "void onAnswer(QNetworkReply* const answer)\n{\n    answer->readAll();\n}\n")
check(status output)
set(expected "dorizar/marketdata/Planted.cpp:3: reads a network reply outside the capped reader\n"
  "dorizar/marketdata/Planted.cpp:4: reads a network reply outside the capped reader\n"
  "dorizar/marketdata/Planted.cpp:5: reads a network reply outside the capped reader\n"
  "dorizar/marketdata/Planted.cpp:9: reads a network reply outside the capped reader\n")
string(JOIN "" expected ${expected})
expect("a planted reply read fails, by name, cast or declaration, each named by file and line" status EQUAL 1 AND output STREQUAL expected)

# A manager that offers HTTP/2, however it is made.
file(REMOVE ${WORK}/dorizar/marketdata/Planted.cpp)
file(WRITE ${WORK}/dorizar/voice/Fetch.cpp
  "void fetch()\n{\n    auto* network = new QNetworkAccessManager(worker);\n"
  "    auto held = std::make_unique<QNetworkAccessManager>();\n    QNetworkAccessManager local;\n"
  "    QNetworkAccessManager owned(this);\n}\n")
# A subclass of the plain manager, its head on one line (1) or two (3); one of the capped
# manager, and the capped manager itself, pass.
file(WRITE ${WORK}/dorizar/voice/Own.h
  "class OwnManager : public QNetworkAccessManager {};\n"
  "// class Commented : public QNetworkAccessManager {};\n"
  "class Split final\n    : public QObject, public QNetworkAccessManager\n{\n};\n"
  "class Capped : public CappedNetworkAccessManager {};\n"
  "class CappedNetworkAccessManager : public QNetworkAccessManager {};\n")
check(status output)
set(expected "dorizar/voice/Fetch.cpp:3: makes a network manager that offers HTTP/2\n"
  "dorizar/voice/Fetch.cpp:4: makes a network manager that offers HTTP/2\n"
  "dorizar/voice/Fetch.cpp:5: makes a network manager that offers HTTP/2\n"
  "dorizar/voice/Fetch.cpp:6: makes a network manager that offers HTTP/2\n"
  "dorizar/voice/Own.h:1: makes a network manager that offers HTTP/2\n"
  "dorizar/voice/Own.h:3: makes a network manager that offers HTTP/2\n")
string(JOIN "" expected ${expected})
expect("a plain network manager or a subclass of it fails, each named by file and line" status EQUAL 1 AND output STREQUAL expected)

if(failures)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
