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
  if(VELTRANE_TEST_SHARDS)
    # A sanitized process pays a slow start and a leak check: a few shards per
    # program instead of one process per test case.
    math(EXPR last "${VELTRANE_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}.shard${shard} COMMAND ${target})
      set_tests_properties(${target}.shard${shard} PROPERTIES LABELS "${ARG_LABELS}"
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${VELTRANE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
      PROPERTIES LABELS "${ARG_LABELS}")
  endif()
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

# veltrane_add_area(<area> [LIBS <libs...>] [TEST_LIBS <libs...>])
# One static library per area folder: its sources, and its headers so that AUTOMOC sees
# header-only QObject classes. Tests in <area>/tests/*.cpp become dorizar_<name>_tests.
# Nested areas ("panels/gamma") are named with the slash turned into an underscore.
function(veltrane_add_area area)
  cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
  string(REPLACE "/" "_" name ${area})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_library(dorizar_${name} STATIC ${sources})
  set_target_properties(dorizar_${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(dorizar_${name} PUBLIC ${VELTRANE_DORIZAR_DIR})
  target_link_libraries(dorizar_${name} PUBLIC ${ARG_LIBS})
  veltrane_qt_pch(dorizar_${name})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(VELTRANE_BUILD_TESTS AND tests)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    veltrane_add_tests(dorizar_${name}_tests LABELS desktop SOURCES ${tests}
      LIBS dorizar_${name} Qt6::Test ${ARG_TEST_LIBS} ENV TZ=UTC QT_QPA_PLATFORM=offscreen)
    target_include_directories(dorizar_${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
      ${VELTRANE_DORIZAR_DIR}/services/tests)
  endif()
endfunction()
