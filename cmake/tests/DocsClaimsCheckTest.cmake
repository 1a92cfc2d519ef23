# scripts/check-docs against claims of the manual that name real things wrongly: a quoted file
# or shown text the tree does not spell, a single word in backticks, a member given to a class
# that has none of that name, a name given with a file or folder that does not spell it, and a
# "Where it lives" road whose steps are not in the order the code runs them or one of whose
# steps the road never reaches. Each planted claim is named by file and line, alone; the true
# forms of the same claims pass.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P DocsClaimsCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(WRITE ${WORK}/dorizar/services/ReplyBodyCap.h
  "QByteArray readCappedReply(QNetworkReply& reply);\n"
  "void capReplyBody(QNetworkReply* reply, qint64 cap);\n"
  "class ArrivingReplyBody {\npublic:\n    static void whenFinished(QNetworkReply* reply, QObject* context, Done done);\n};\n")
file(WRITE ${WORK}/dorizar/marketdata/PanelDataFetcher.h
  "class PanelDataFetcher : public QObject {\npublic:\n    void fetch(const QString& path);\nsignals:\n"
  "    void fetched(const QByteArray& body);\nprivate:\n    void sendRequest(const QString& path);\n"
  "    void onReplyFinished(const QByteArray& body);\n};\n")
file(WRITE ${WORK}/dorizar/marketdata/PanelDataFetcher.cpp
  "#include \"services/ReplyBodyCap.h\"\n"
  "void PanelDataFetcher::fetch(const QString& path)\n{\n    sendRequest(path);\n}\n\n"
  "void PanelDataFetcher::sendRequest(const QString& path)\n{\n    QNetworkReply* reply = network->get(path);\n"
  "    capReplyBody(reply, kDocumentCap);\n"
  "    ArrivingReplyBody::whenFinished(reply, this, [this](const QByteArray& body) { onReplyFinished(body); });\n}\n\n"
  "void PanelDataFetcher::onReplyFinished(const QByteArray& body)\n{\n    emit fetched(body);\n}\n")
file(WRITE ${WORK}/dorizar/panels/framework/PolledPanel.h
  "class PanelFrame : public QWidget {\npublic:\n    void paintFrame();\n};\n\n"
  "class PolledPanel : public PanelFrame {\npublic:\n    void refresh();\nprivate:\n"
  "    void onFetched(const QByteArray& body);\n    PanelDataFetcher* fetcher_ = nullptr;\n};\n")
file(WRITE ${WORK}/dorizar/panels/framework/PolledPanel.cpp
  "PolledPanel::PolledPanel()\n{\n    connect(fetcher_, &PanelDataFetcher::fetched, this, &PolledPanel::onFetched);\n}\n\n"
  "void PolledPanel::refresh()\n{\n    fetcher_->fetch(path_);\n}\n\n"
  "void PolledPanel::onFetched(const QByteArray& body)\n{\n"
  "    status_ = body.isEmpty() ? translate(QStringLiteral(\"NO DATA\")) : QStringLiteral(\"LIVE\");\n"
  "    title_ = translate(QStringLiteral(\"%1 DOM\")).arg(symbol_);\n"
  "    alert_ = translate(QStringLiteral(\"Alert at %1\")).arg(price_);\n"
  "    save(QStringLiteral(\"/paper.json\"), QStringLiteral(\"voice/engine\"));\n"
  "    size_ = env(\"VELTRANE_SHOT\") + env(\"_SIZE\");\n}\n")
file(WRITE ${WORK}/README.md "# Top\n")
execute_process(COMMAND git init -q WORKING_DIRECTORY ${WORK})

function(check_page text out_var)
  file(WRITE ${WORK}/docs/f.md "${text}")
  execute_process(COMMAND python3 ${VELTRANE_SOURCE}/scripts/check-docs ${WORK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_var} "${status}:${out}${err}" PARENT_SCOPE)
endfunction()

set(road "## Where it lives\n\n| Behaviour | Its road |\n| --- | --- |\n")
string(CONCAT true_page "# F\n\n`PolledPanel` shows \"NO DATA\" or \"LIVE\", titles a ladder \"ES DOM\", says \"Alert at …\",\n"
  "writes \"paper.json\" under \"voice/engine\" from `onFetched`, at commit `0a1b2c3d`; `refresh`,\n"
  "`PolledPanel::paintFrame`, `PolledPanel::refresh` (`panels/framework/PolledPanel.cpp`), `readCappedReply`\n"
  "of `services/ReplyBodyCap.h`, sendRequest in PanelDataFetcher.cpp and `onFetched` in `dorizar/panels/`.\n"
  "`VELTRANE_SHOT` with `_SIZE`.\n\n"
  "${road}| a panel polls | `PolledPanel::refresh` asks `PanelDataFetcher::fetch` (`marketdata/PanelDataFetcher.cpp`),"
  " whose `PanelDataFetcher::sendRequest` caps the reply with `capReplyBody` and gathers it with"
  " `ArrivingReplyBody::whenFinished`; `PanelDataFetcher::onReplyFinished` emits `PanelDataFetcher::fetched` to"
  " `PolledPanel::onFetched` |\n")
check_page("${true_page}" got)
expect("true claims of every form pass" got STREQUAL "0:")
if(NOT got STREQUAL "0:")
  message(STATUS "got: ${got}")
endif()

# Each planted claim, on line 3 of its page, and what the check names.
set(claims
  "a made-up quoted file"
  "Brokers are kept in \"brokerz.json\"."
  "unknown path brokerz.json"
  "a shown text the code does not spell"
  "The panel shows \"NO DATUM\" when empty."
  "unknown text \"NO DATUM\""
  "a shown text that no template of the code fills"
  "The ladder's title reads \"ES LADDER\"."
  "unknown text \"ES LADDER\""
  "a placeholder text whose fixed words the code does not spell"
  "The chart says \"Alarm at …\"."
  "unknown text \"Alarm at …\""
  "a single word in backticks"
  "The panel calls `refetch` on a timer."
  "unknown name refetch"
  "the tail of a variable that no variable or text of the code ends with"
  "`VELTRANE_SHOT` with `_SIZES`."
  "unknown name _SIZES"
  "a member given to a class that has none of that name"
  "The panel asks `PolledPanel::fetch`."
  "unknown member PolledPanel::fetch"
  "a function given with a file that does not spell it"
  "The body is read by `readCappedReply` (`marketdata/PanelDataFetcher.cpp`)."
  "misplaced name readCappedReply (marketdata/PanelDataFetcher.cpp)"
  "a function named in prose with a file that does not spell it"
  "The request goes out from sendRequest in PolledPanel.cpp."
  "misplaced name sendRequest (PolledPanel.cpp)"
  "a function given with a folder none of whose files spells it"
  "It is `capReplyBody` of `dorizar/panels/`."
  "misplaced name capReplyBody (dorizar/panels/)"
  "a road whose callee comes before its caller"
  "${road}| polls | `PanelDataFetcher::fetch` is asked by `PolledPanel::refresh` |"
  "out of order PolledPanel::refresh runs before PanelDataFetcher::fetch"
  "a road whose two calls of one body are swapped"
  "${road}| polls | `PanelDataFetcher::sendRequest`: `ArrivingReplyBody::whenFinished`, then `capReplyBody` |"
  "out of order capReplyBody runs before ArrivingReplyBody::whenFinished"
  "a road whose slot comes before the signal connected to it"
  "${road}| polls | `PolledPanel::onFetched`, then `PanelDataFetcher::fetched` |"
  "out of order PanelDataFetcher::fetched runs before PolledPanel::onFetched"
  "a road through a function the road never reaches"
  "${road}| polls | `PolledPanel::refresh` asks `PanelDataFetcher::fetch`, read by `readCappedReply` |"
  "off the road readCappedReply")
list(LENGTH claims count)
math(EXPR last "${count} - 1")
foreach(at RANGE 0 ${last} 3)
  math(EXPR text_at "${at} + 1")
  math(EXPR want_at "${at} + 2")
  list(GET claims ${at} what)
  list(GET claims ${text_at} text)
  list(GET claims ${want_at} want)
  string(FIND "${text}" "## Where it lives" is_road)
  if(is_road EQUAL 0)
    check_page("${text}\n" got)
    set(line 5)
  else()
    check_page("# F\n\n${text}\n" got)
    set(line 3)
  endif()
  expect("${what} is named" got STREQUAL "1:docs/f.md:${line}: ${want}\n")
  if(NOT got STREQUAL "1:docs/f.md:${line}: ${want}\n")
    message(STATUS "got: ${got}")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
