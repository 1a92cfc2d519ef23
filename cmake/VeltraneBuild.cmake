# Shared compiler settings, ccache and test helpers for every target.

find_program(VELTRANE_CCACHE ccache)
if(VELTRANE_CCACHE)
  # Relative paths in the hash let a fresh clone in another folder reuse the cache.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${VELTRANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

add_compile_options(-Wall -Wextra)

if(VELTRANE_SANITIZE)
  add_compile_options(-fsanitize=${VELTRANE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELTRANE_SANITIZE})
  add_compile_definitions(VELTRANE_SANITIZED=1)
endif()

# veltrane_add_tests(<target> LABELS <labels...> SOURCES <files...> LIBS <libs...>)
# One test executable per area; each case is registered with CTest.
function(veltrane_add_tests target)
  cmake_parse_arguments(ARG "" "" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The environment goes in through the launcher: a list inside PROPERTIES keeps
  # only its first item.
  if(ARG_ENV)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ARG_ENV})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# veltrane_qt_pch(<target>): precompiles the Qt headers that desktop sources include most.
# A module's headers join only when the target uses that module (Qt's QT_<MODULE>_LIB
# definition reaches it, directly or through another area), so any Qt target may call it.
# Headers are named <Module/Header>, never by path, so that ccache hits in another clone.
function(veltrane_qt_pch target)
  set(Core QObject QString QStringList QByteArray QList QHash QMap QSet QVariant QPointer
           QTimer QDateTime QSettings QJsonObject QJsonArray QJsonDocument QUrl QDebug)
  set(Gui QColor QFont QFontMetrics QImage QPainter QPen QPixmap)
  set(Widgets QApplication QWidget QMainWindow QLabel QPushButton QVBoxLayout QHBoxLayout)
  set(Network QNetworkAccessManager QNetworkReply QNetworkRequest)
  set(defs "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  foreach(module IN ITEMS Core Gui Widgets Network)
    string(TOUPPER ${module} upper)
    foreach(header IN LISTS ${module})
      target_precompile_headers(${target} PRIVATE
        "$<$<IN_LIST:QT_${upper}_LIB,${defs}>:<Qt${module}/${header}$<ANGLE-R>>")
    endforeach()
  endforeach()
endfunction()
