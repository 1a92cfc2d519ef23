# Runs tools/phrase-census on a small clone of its own: each form of phrase is listed in its
# dictionary (literals, ternaries, named constants, array cells, struct fields of constant
# tables, text members of tables, the cells of named tables, constants of one struct (designated cells too), a
# catalogue row's heading and legend, texts and lists (of pairs too) handed to the dense painters, a choice inside a wrapper, a section title set on a member, a constant list of structs (a function's too), every range-for over a table (a grid's column by name), a range-for over a table, a local set from literals, date
# formats, menu texts, catalogue rows and registrations, spoken and first-run sources); tests,
# comments, letterless texts and QRect::translated are not. The check passes on fresh lists,
# names a phrase added to the code afterwards and a phrase the exemption file lists twice.
# Helpers found from their bodies (functions, members, lambdas) take phrases like the table's.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P PhraseCensusTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)
set(tool ${VELTRANE_SOURCE}/tools/phrase-census/phrase-census)

file(WRITE ${WORK}/dorizar/area/Panel.cpp [=[
namespace {
constexpr char kTitle[] = "Order book";
const char* const kSides[] = {"Bid", "Ask"};
struct Column { const char* key; const char* label; };
constexpr Column kColumns[] = {{"px", "Price"}, {"sz", "Size"}};
}
void build(bool on, int i, int n) {
    label->setText(translate(QStringLiteral("Plain literal")));
    label->setText(translate(on ? QStringLiteral("Armed") : QStringLiteral("Safe")));
    title->setText(translateUtf8(kTitle));
    side->setText(translate(QString::fromLatin1(kSides[i])));
    header->setText(translate(QString::fromLatin1(kColumns[i].label)));
    count->setText(translate(QStringLiteral("%1 bars")).arg(n));
    area = area.translated(QStringLiteral("Not a phrase"));
    menu->addAction(QStringLiteral("&Flatten all"));
    menu->addAction(QStringLiteral("Copy &row\tCtrl+C"));
    form->addRow(QStringLiteral("Order Type:"), box);
    pnl->setText(translate(QStringLiteral("Daily P&L")));
    dash->setText(translate(QStringLiteral(" — %1")));
    joined->setText(translate(QStringLiteral("Joined " "literal")));
    two->setText(translate(QStringLiteral("Two\nlines")));
    const char* mood = n > 0 ? "Bullish" : "Bearish";
    trend->setText(translate(QLatin1String(mood)));
    // translate(QStringLiteral("In a comment"))
}
struct Entry { const char* text; const char* slot; };
const Entry kEntries[] = {{"&Open Tape", "onTape"}};
constexpr const char* kMenus[] = {"&Charts", kTitle};
void menus() { for (const char* title : kMenus) bar->addMenu(utf8(title)); }
const LocalizedDateFormatter dayLabel(QStringLiteral("MMM d"));
struct Face { const char* key; const char* statusLine; };
constexpr Face kFace{"feed", "Feed: %1"};
void face() { status->setText(translate(utf8(kFace.statusLine))); }
struct Spec { int rows; QSize size; const char* awaitingText; };
const Spec kSpec{.rows = 3, .size = {1, 2}, .awaitingText = "Awaiting rows"};
void empty(QPainter& p) { dense::drawEmptyState(p, rect, QStringLiteral("Nothing yet")); }
void bands(QPainter& p) {
    dense::drawSectionHeader(p, 0, 0, 9, QStringLiteral("BY REGION"), 15);
    dense::drawColumnHeaders(p, 0, 0, 9, {QStringLiteral("DATE"), QStringLiteral("TICKER")}, widths, -1);
    dense::drawLegendFooter(p, rect, QString::fromUtf8(on ? kShaded : kPlain), {{QStringLiteral("up"), green}});
    note->setText(QString::fromUtf8(kNote).arg(n, n == 1 ? QString() : QStringLiteral("s")));
    texts.sectionTitle = QStringLiteral("RECENT FILINGS");
    texts.id = QStringLiteral("Not a text");
}
struct Preset { QString id; QString title; };
struct Group { QString id; QString menuTitle; };
const QList<Preset>& presets() {
    static const QList<Preset> list{{QStringLiteral("gainers"), QStringLiteral("Top Gainers")}};
    static const QList<Group> groups{{QStringLiteral("research"), QStringLiteral("&Research")}};
    return list;
}
QList<Preset> layouts()
{
    return {{QStringLiteral("dual"), QStringLiteral("Dual Screen")}};
}
constexpr const char* kMacroGroups[][2] = {{"Rates", "&Rates && Curve"}, {"Global", "Global && F&X"}};
constexpr const char* kOther[] = {"&Other"};
void macro() {
    for (const char* title : kOther) bar->addMenu(utf8(title));
    for (const auto& [group, title] : kMacroGroups) bar->addMenu(utf8(title));
}
constexpr char kShaded[] = "shaded = recession";
constexpr char kPlain[] = "hover for value";
constexpr char kNote[] = "%1 link%2";
]=])
file(WRITE ${WORK}/dorizar/area/tests/PanelTest.cpp "void t() { translate(QStringLiteral(\"Only in a test\")); }\n")
file(WRITE ${WORK}/dorizar/voice/SquawkLines.cpp "QString s() { return translate(QStringLiteral(\"Stop — %1.\")); }\n")
file(WRITE ${WORK}/dorizar/settings/onboarding/WelcomeSteps.cpp
  "QString c() { return translate(QStringLiteral(\"STEP %1 OF %2\")); }\n")
file(WRITE ${WORK}/dorizar/shell/MainShellWindowPanelCatalog.cpp [=[
struct CatalogRow { const char* id; const char* title; const char* menuText; const char* group; const char* bigTitle; };
constexpr CatalogRow kRows[] = {{"tape", "Block Tape", "&Block Tape", "Flows", "BLOCK TAPE"}};
struct CatalogSheet { const char* id; const char* title; const char* menuText; const char* group; const char* legend; };
constexpr CatalogSheet kSheet{"sheet", "Deal Sheet", "&Deal Sheet", "Flows", "NEW = fresh filing"};
void MainShellWindow::registerCatalog() {
    registerPanel(QStringLiteral("heat"), QStringLiteral("Heat Map"), QStringLiteral("&Heat Map"),
                  QStringLiteral("Markets"), [](EngineHandle*, ads::CDockWidget*) { return nullptr; });
}
]=])
# Tables whose cells reach translate by a helper of their own: a field of a row table and a
# named constant.
file(WRITE ${WORK}/dorizar/panels/economy/MacroSheetSeriesSets.cpp [=[
struct SeriesSetRow { const char* group; const char* label; const char* path; const char* catalogKey; };
constexpr SeriesSetRow kEnergyDuzaRows[] = {{"CRUDE SUPPLY", "Imports", "/api/x", "x"}};
constexpr char kEurCrossGroup[] = "EUR CROSSES";
]=])
# Helpers a text passes through on its way to a widget or to translate: a declared function
# (through another, to a fixed point), a member, a lambda of one file; not a lambda of the
# same name elsewhere, an object name, nor a self-test's input.
file(WRITE ${WORK}/dorizar/kit/Kit.h [=[
QCheckBox* spanningCheck(QFormLayout* form, const char* text, const char* tip = nullptr);
void namedCheck(QFormLayout* form, const char* name);
]=])
file(WRITE ${WORK}/dorizar/kit/Kit.cpp [=[
QCheckBox* spanningCheck(QFormLayout* form, const char* text, const char* tip)
{
    auto* box = new QCheckBox(translateUtf8(text), page);
    if (tip)
        box->setToolTip(translateUtf8(tip));
    form->addRow(box);
    return box;
}
void namedCheck(QFormLayout* form, const char* name) { spanningCheck(form, name); }
void tagWidget(QWidget* widget, const QString& id) { widget->setObjectName(id); }
]=])
file(WRITE ${WORK}/dorizar/area/Prefs.cpp [=[
constexpr char kSoundText[] = "Play sound on alert fire";
constexpr char kSoundTip[] = "Off when muted";
void Prefs::showNote(const QString& text) { note_->setText(text); }
void Prefs::build() {
    sound_ = spanningCheck(form, kSoundText, kSoundTip);
    namedCheck(form, "Through two helpers");
    tagWidget(sound_, QStringLiteral("Sound Box"));
    showNote(QStringLiteral("Saved."));
    auto add = [&](const QString& label) { menu->addAction(label); };
    add(QStringLiteral("Reset Zoom"));
}
constexpr const char* kTabs[Prefs::TabCount] = {"First Tab", "Second Tab"};
void Prefs::tabs(int i) { pages->addTab(page, translateUtf8(kTabs[i])); }
]=])
file(WRITE ${WORK}/dorizar/area/Keys.cpp [=[
void keys() {
    auto add = [&](const QString& key) { list.append(key); };
    add(QStringLiteral("Stored Key"));
}
]=])
file(WRITE ${WORK}/dorizar/selftest/PrefsMode.cpp "void run() { spanningCheck(form, \"Typed by a test\"); }\n")
execute_process(COMMAND git init -q WORKING_DIRECTORY ${WORK})
execute_process(COMMAND ${tool} --root ${WORK} list RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("the lists are written" status EQUAL 0)
foreach(dictionary spoken shared menu three-language)
  file(READ ${WORK}/resources/i18n/phrases-${dictionary}.txt ${dictionary})
endforeach()
set(want "%1 bars\nArmed\nAsk\nAwaiting rows\nBLOCK TAPE\nBY REGION\nBearish\nBid\nBullish\nCRUDE SUPPLY\nDATE\nDaily P&L\nDual Screen\n"
  "EUR CROSSES\nFeed: %1\nFirst Tab\nFlows\nGlobal && F&X\nImports\nJoined literal\nMMM d\nMarkets\nNEW = fresh filing\nNothing yet\nOff when muted\nOrder Type:\nOrder book\n"
  "Plain literal\nPlay sound on alert fire\nPrice\nRECENT FILINGS\nReset Zoom\nSafe\nSaved.\nSecond Tab\nSize\nTICKER\n"
  "Through two helpers\nTop Gainers\nTwo\\nlines\nhover for value\n"
  "shaded = recession\nup\n")
string(CONCAT want ${want})
expect("shared: every form, sorted, a line feed escaped; no test, comment, mark or rect" shared STREQUAL want)
set(want "&Block Tape\n&Charts\n&Deal Sheet\n&Flatten all\n&Heat Map\n&Open Tape\n&Other\n&Rates && Curve\n&Research\nCopy &row\n")
expect("menu: texts with an accelerator, a P&L is not one, a shortcut after a tab left off" menu STREQUAL want)
set(want "Stop — %1.\n")
expect("spoken: the voices' lines" spoken STREQUAL want)
set(want "Block Tape\nDeal Sheet\nHeat Map\nSTEP %1 OF %2\n")
expect("three-language: catalogue titles and the first run" three-language STREQUAL want)

execute_process(COMMAND ${tool} --root ${WORK} check RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(nothing "")
expect("fresh lists pass the check" status EQUAL 0 AND out STREQUAL nothing)

file(APPEND ${WORK}/dorizar/area/Panel.cpp "QString more() { return translate(QStringLiteral(\"A new phrase\")); }\n")
execute_process(COMMAND ${tool} --root ${WORK} check RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(want "+ shared: A new phrase\n")
expect("a phrase added to the code fails the check and is named" status EQUAL 1 AND out STREQUAL want)

# A painter's literal drawn without translate is listed as painted, one drawn through
# translate as a phrase; a new one fails the check. So is what a helper returns (its literal,
# its table's field), and a table's field drawn as it is.
file(WRITE ${WORK}/dorizar/area/Strip.cpp [=[
namespace {
struct Preset { const char* key; const char* label; };
constexpr Preset kPresets[] = {{"fx", "FX DESK"}};
struct Extra { const char* id; const char* note; };
constexpr Extra kExtras[] = {{"GAMMA", "dealer walls"}};
}
QString deskLabel(const QString& id)
{
    for (const Preset& preset : kPresets) {
        if (id == QLatin1String(preset.key))
            return QString::fromLatin1(preset.label);
    }
    return QStringLiteral("OPENING DESK");
}
void Strip::paintEvent(QPaintEvent*) {
    drawText(painter, rect(), kLeft, font, colour, deskLabel(preset));
    drawText(painter, rect(), kLeft, font, colour, QString::fromLatin1(kExtras[0].id));
    painter.drawText(rect(), Qt::AlignLeft, QStringLiteral("CLOSED"));
    painter.drawText(rect(), Qt::AlignLeft, translate(QStringLiteral("Through translate")));
    painter.drawText(QPointF(4, 9), live ? QStringLiteral("LIVE") : QStringLiteral("−"));
    images.drawShaped(painter, QStringLiteral("BID %1"), 8, 9, font, colour);
    drawSkText(&painter, "ASK", 8, 9, font, colour);
}
]=])
execute_process(COMMAND ${tool} --root ${WORK} list)
file(READ ${WORK}/resources/i18n/phrases-painted.txt painted)
expect("painted: the literals drawn without translate, sorted, no mark" painted STREQUAL
  "ASK\nBID %1\nCLOSED\nFX DESK\nGAMMA\nLIVE\nOPENING DESK\n")
file(READ ${WORK}/resources/i18n/phrases-shared.txt shared)
expect("a text painted through translate is a phrase" shared MATCHES "\nThrough translate\n")
file(APPEND ${WORK}/dorizar/area/Strip.cpp "void Strip::more() { painter.drawText(r, 0, QStringLiteral(\"SHIP\")); }\n")
execute_process(COMMAND ${tool} --root ${WORK} check RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("a painted literal added to the code fails the check and is named" status EQUAL 1 AND out STREQUAL "+ painted: SHIP\n")
file(REMOVE ${WORK}/dorizar/area/Strip.cpp)

# A panel paints no English of its own: after a fresh list the check still fails on a painted
# literal there that is not exempt in every language, and names its file; an exemption for
# some languages only does not do. A struct filled at run time and a range-for over one table
# read no other table's field; an elided text is the text it elides.
file(WRITE ${WORK}/dorizar/area/Sounds.h [=[
struct Sound { const char* key; const char* label; };
constexpr Sound kSounds[] = {{"fill", "Order filled"}};
]=])
file(WRITE ${WORK}/dorizar/panels/tape/Tape.cpp [=[
#include "area/Other.h"
namespace {
struct Cell { QString label; };
struct Root { const char* root; const char* name; };
constexpr Root kMicro[] = {{"MES", "ES"}};
constexpr Root kSpoken[] = {{"ES", "the S and P"}};
}
QString seed(const QString& s) { for (const Root& micro : kMicro) return QLatin1String(micro.name); return s; }
void Tape::paintEvent(QPaintEvent*) {
    const Cell& cell = cells[0];
    painter.drawText(rect(), Qt::AlignLeft, cell.label);
    painter.drawText(rect(), Qt::AlignLeft, seed(symbol));
    painter.drawText(rect(), Qt::AlignLeft, QStringLiteral("NO FILLS"));
    painter.drawText(rect(), Qt::AlignLeft, QStringLiteral("VOL"));
    painter.drawText(rect(), Qt::AlignLeft, painter.fontMetrics().elidedText(QStringLiteral("FOOTER"), Qt::ElideRight, 40));
}
]=])
file(WRITE ${WORK}/resources/i18n/phrases-exempt.txt "# codes\nVOL\nde\tNO FILLS\n")
execute_process(COMMAND ${tool} --root ${WORK} list)
execute_process(COMMAND ${tool} --root ${WORK} check RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("a panel's painted English fails a fresh check and is named" status EQUAL 1 AND out STREQUAL
  "painted English in dorizar/panels/tape/Tape.cpp: ES\npainted English in dorizar/panels/tape/Tape.cpp: FOOTER\npainted English in dorizar/panels/tape/Tape.cpp: NO FILLS\n")
file(WRITE ${WORK}/resources/i18n/phrases-exempt.txt "# codes\nVOL\nES\nFOOTER\nNO FILLS\n")
execute_process(COMMAND ${tool} --root ${WORK} check RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect("a panel painting only exempt codes passes" status EQUAL 0 AND out STREQUAL nothing)
file(REMOVE_RECURSE ${WORK}/dorizar/panels)
file(REMOVE ${WORK}/dorizar/area/Sounds.h)

file(WRITE ${WORK}/resources/i18n/phrases-exempt.txt "# names\nNVIDIA\nES\nNVIDIA\n")
file(WRITE ${WORK}/dorizar/area/Panel.cpp "")
execute_process(COMMAND ${tool} --root ${WORK} list)
execute_process(COMMAND ${tool} --root ${WORK} check RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(want "exempt twice: NVIDIA\n")
expect("a phrase exempt twice fails the check" status EQUAL 1 AND out STREQUAL want)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
