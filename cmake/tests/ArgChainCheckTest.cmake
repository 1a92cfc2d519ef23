# Runs scripts/check-arg-chains on a small clone of its own: chains in product code are
# named by file and line (one on a line, one across lines, one on a QLatin1String, one
# through a call around the first arg call, one through a variable across statements); a
# single arg call with every value, an arg call's text passed as a value, a variable taking
# its template or a fresh one, a same-named variable of another function, chains in tests,
# comments and literals, and digit separators pass; the clean clone passes. An arg call in
# the text handed to translate, to a variant ui/Translate.h declares or to a wrapper of the
# file that hands its parameter on is named too (on a line, across lines, in a keyed call,
# through a wrapper); translating first and filling after passes.
#   cmake -DVELTRANE_SOURCE=<clone> -DWORK=<folder> -P ArgChainCheckTest.cmake
cmake_minimum_required(VERSION 3.25)
set(failures 0)
file(REMOVE_RECURSE ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

file(WRITE ${WORK}/dorizar/area/Clean.cpp
  "QString a() { return QStringLiteral(\"%1 %2\").arg(x, QString::number(y)); }\n"
  "// old form: text.arg(x).arg(y)\n"
  "const char* help = \"call .arg(a).arg(b) never\";\n"
  "const auto big = 60'000 + 1'000; QString b() { return s.arg(QChar('(')); }\n"
  "QString c() { return translate(QStringLiteral(\"%1 %2\")).arg(x, y); }\n"
  "QString d() { return QStringLiteral(\"%1 (%2)\").arg(name(t.arg(x)), y); }\n"
  "QString e()\n{\n    const QString pattern = translate(kPattern);\n    return pattern.arg(x, y);\n}\n"
  "QString f()\n{\n    QString text = s.arg(x);\n    show(text);\n    text = translate(kOther);\n    return text.arg(y);\n}\n"
  "QString g()\n{\n    const QString label = s.arg(x);\n    return label;\n}\n"
  "QString h(const QString& label)\n{\n    return label.arg(y);\n}\n")
file(WRITE ${WORK}/dorizar/ui/Translate.h
  "QString translate(const QString& phrase);\nQString translateKeyed(const QString& text, const QString& senseKey);\n")
file(WRITE ${WORK}/dorizar/area/Filled.cpp
  "QString a() { return translate(s).arg(x); }\n"
  "QString b()\n{\n    return translateKeyed(QStringLiteral(\"Open %1\"), kOpenPrice)\n        .arg(x);\n}\n"
  "QString tr8(const char* text) { return translate(QString::fromUtf8(text)); }\n"
  "QString title(const QString& symbol) { return translate(kTitle).arg(symbol); }\n"
  "QString c() { return tr8(\"Gamma %1\").arg(x) + title(s.arg(y)); }\n")
file(WRITE ${WORK}/dorizar/area/tests/TranslateTest.cpp "QString t() { return translate(s.arg(1)); }\n")
file(WRITE ${WORK}/dorizar/area/tests/ChainTest.cpp "QString t() { return s.arg(1).arg(2); }\n")
execute_process(COMMAND git init -q WORKING_DIRECTORY ${WORK})
execute_process(COMMAND ${VELTRANE_SOURCE}/scripts/check-arg-chains ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(nothing "")
expect("a clone without chains passes" status EQUAL 0 AND out STREQUAL nothing)

file(WRITE ${WORK}/dorizar/area/Chained.cpp
  "QString a() { return s.arg(x).arg(y); }\n"
  "QString b()\n{\n    return QStringLiteral(\"%1 %2\")\n        .arg(f(g(x)))\n        .arg(y);\n}\n")
file(WRITE ${WORK}/tools/standin/Reply.cpp "QString c() { return QLatin1String(\"%1%2\").arg(a) . arg(b); }\n")
file(WRITE ${WORK}/dorizar/area/Through.cpp
  "QString a()\n{\n    return translate(QStringLiteral(\"%1 FWD %2\").arg(x, QStringLiteral(\"%1\")))\n"
  "        .arg(y);\n}\n"
  "QString b()\n{\n    const QString line = s.arg(x);\n    show(line);\n    return line.arg(y);\n}\n"
  "QString c()\n{\n    QString colour(s.arg(x));\n    if (light)\n        colour = colour.arg(y);\n"
  "    return colour;\n}\n")
file(WRITE ${WORK}/dorizar/area/Translated.cpp
  "QString a() { return translate(x.arg(y)); }\n"
  "QString b()\n{\n    return translate(QStringLiteral(\"a %1\")\n                         .arg(b));\n}\n"
  "QString c() { return translateKeyed(QStringLiteral(\"Open %1\").arg(x), kOpenPrice); }\n"
  "QString tr8(const QString& text) { return translate(text); }\n"
  "QString d() { return tr8(s.arg(x)); }\n")
execute_process(COMMAND ${VELTRANE_SOURCE}/scripts/check-arg-chains ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(want "dorizar/area/Chained.cpp:1: chained arg\ndorizar/area/Chained.cpp:5: chained arg\n"
  "dorizar/area/Through.cpp:3: arg inside translate\n"
  "dorizar/area/Through.cpp:3: chained arg\ndorizar/area/Through.cpp:10: chained arg\n"
  "dorizar/area/Through.cpp:16: chained arg\n"
  "dorizar/area/Translated.cpp:1: arg inside translate\ndorizar/area/Translated.cpp:4: arg inside translate\n"
  "dorizar/area/Translated.cpp:7: arg inside translate\ndorizar/area/Translated.cpp:9: arg inside translate\n"
  "tools/standin/Reply.cpp:1: chained arg\n")
string(CONCAT want ${want})
expect("each chain is named by file and line" status EQUAL 1 AND out STREQUAL want)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
