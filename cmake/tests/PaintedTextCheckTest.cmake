# Runs scripts/check-painted-text on a small clone of its own: a painter's own drawText or
# drawStaticText call and a text layout's own draw in product code are named by file and line
# (on a painter, through a pointer, across lines, on a temporary, as a pointer to the member,
# in tools/); other objects' draw, the helper's forms, the helper's own
# header and source, calls in tests, comments and literals pass, and so does the clean clone.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P PaintedTextCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(WRITE ${WORK}/dorizar/area/Clean.cpp
  "void a(QPainter& p) { drawText(p, QPointF(1, 2), text); }\n"
  "void b(QPainter* painter)\n{\n    drawText(*painter, rect, Qt::AlignLeft, text);\n}\n"
  "// painter.drawText(rect, flags, text) would keep the run order\n"
  "const char* help = \"p.drawText(x, y, t)\";\n"
  "void c(QPainter& p) { drawTextLine(p, r); p.drawTextItem(at, item); }\n"
  "void d(QPainter& p, QTextLayout& layout) { drawStaticText(p, at, shaped); drawTextLayout(p, layout, at); }\n"
  "void e(QPainter& p) { texts->draw(p, rect, text); const double z = random.draw(); patch.draw(p); }\n")
file(WRITE ${WORK}/dorizar/ui/PaintedText.cpp "void f(QPainter& painter) { painter.drawText(at, text); }\n")
file(WRITE ${WORK}/dorizar/ui/PaintedText.h "inline void g(QPainter& painter) { painter.drawText(at, text); }\n")
file(WRITE ${WORK}/dorizar/area/tests/PaintTest.cpp "void t(QPainter& p) { p.drawText(1, 2, text); }\n")
execute_process(COMMAND git init -q WORKING_DIRECTORY ${WORK})
execute_process(COMMAND ${VELTRANE_SOURCE}/scripts/check-painted-text ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(nothing "")
expect("a clone painting through the helper passes" status EQUAL 0 AND out STREQUAL nothing)

file(WRITE ${WORK}/dorizar/area/Direct.cpp
  "void a(QPainter& p) { p.drawText(QPointF(1, 2), text); }\n"
  "void b(QPainter* painter)\n{\n    painter\n        ->drawText(rect, Qt::AlignLeft,\n                   text);\n}\n"
  "void c(QImage& image) { QPainter(&image).drawText(rect, text); }\n"
  "auto d = &QPainter::drawText;\n"
  "void f(QPainter& p) { p.drawStaticText(at, shaped); }\n"
  "void g(QPainter* painter)\n{\n    QTextLayout layout(text, font);\n    layout.draw(painter, at);\n}\n"
  "void h(QPainter& p, const QTextLayout& kept) { kept\n    .draw(&p, at); }\n")
file(WRITE ${WORK}/tools/standin/Draw.h "inline void e(QPainter& p) { p . drawText (1, 2, t); }\n")
execute_process(COMMAND ${VELTRANE_SOURCE}/scripts/check-painted-text ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(want "dorizar/area/Direct.cpp:1: paints text past ui/PaintedText.h\n"
  "dorizar/area/Direct.cpp:5: paints text past ui/PaintedText.h\n"
  "dorizar/area/Direct.cpp:8: paints text past ui/PaintedText.h\n"
  "dorizar/area/Direct.cpp:9: paints text past ui/PaintedText.h\n"
  "dorizar/area/Direct.cpp:10: paints text past ui/PaintedText.h\n"
  "dorizar/area/Direct.cpp:14: paints text past ui/PaintedText.h\n"
  "dorizar/area/Direct.cpp:17: paints text past ui/PaintedText.h\n"
  "tools/standin/Draw.h:1: paints text past ui/PaintedText.h\n")
string(CONCAT want ${want})
expect("each direct call is named by file and line" status EQUAL 1 AND out STREQUAL want)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
