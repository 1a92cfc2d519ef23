# Shared compiler settings, ccache and test helpers for every target.
include(VeltraneBuildStamp)

find_program(VELTRANE_CCACHE ccache)
if(VELTRANE_CCACHE)
  # Relative paths in the hash let a fresh clone in another folder reuse the cache.
  # Qt Test defines its targets' absolute folders on the command line, for QFINDTESTDATA,
  # which no test uses: left in the hash, they would make every clone miss. __DATE__ and
  # __TIME__ are hashed as they are (no time_macros): the build stamp is written text.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=true CCACHE_SLOPPINESS=pch_defines,include_file_mtime,include_file_ctime
      "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_*" ${VELTRANE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# __FILE__ (every Google Test assertion) names files relative to the clone, so test
# programs compiled in one clone are cache hits in the next.
add_compile_options(-Wall -Wextra "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")

# lld links every program, mold only where VELTRANE_LINKER=mold asks for it (or lld is
# missing): mold 1.10 can start a program's read-only-after-relocation range on a page no
# segment maps (a zero-fill-only thread-local segment ending a page), and the loader then
# refuses to start the program ("cannot apply additional memory protection after
# relocation"); which program it hits moves with any change of its code.
set(VELTRANE_LINKER "" CACHE STRING "mold to link with mold where lld is found too")
find_program(VELTRANE_MOLD mold)
find_program(VELTRANE_LLD ld.lld)
if(VELTRANE_LLD AND NOT (VELTRANE_LINKER STREQUAL "mold" AND VELTRANE_MOLD))
  add_link_options(-fuse-ld=lld)
elseif(VELTRANE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Static libraries are thin archives: they name their objects instead of holding copies, so
# an area's library is written in a moment instead of copying its objects again (hundreds
# of megabytes a library under the sanitizers). Nothing installs them; every linker reads them.
foreach(language IN ITEMS C CXX)
  set(CMAKE_${language}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${language}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Each target's sources compile in batches, so the Qt, Google Test and Boost headers are
# read once a batch instead of once a file. A source that cannot share a batch is marked
# SKIP_UNITY_BUILD_INCLUSION where its target is defined.
option(VELTRANE_UNITY_BUILD "Compile each target's sources in batches" ON)
set(CMAKE_UNITY_BUILD ${VELTRANE_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# moc and the compiles of an area need not wait for the areas below it to link: only
# the final links do. No area generates a header another area's moc reads.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

if(VELTRANE_SANITIZE)
  add_compile_options(-fsanitize=${VELTRANE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELTRANE_SANITIZE})
  add_compile_definitions(VELTRANE_SANITIZED=1)
endif()

# veltrane_mimalloc_process(<target>): the program allocates everything with mimalloc, not
# only the engine. Linked as a library of the program itself, it comes before the C library
# in the order symbols are looked up, so its malloc, free and operator new stand in for
# glibc's in every library the process loads. glibc's arenas each have a lock: freeing on one
# thread what another made (images, replies and build results handed to the GUI thread) waited
# on the maker's lock while it allocated. The sanitizers bring allocators of their own.
function(veltrane_mimalloc_process target)
  if(VELTRANE_SANITIZE)
    return()
  endif()
  find_package(mimalloc REQUIRED)
  target_link_libraries(${target} PRIVATE mimalloc)
  # Kept a dependency of the program itself, whether or not its own code calls mimalloc by name.
  target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
endfunction()

# veltrane_folder_cache(<var> <folder> [INPUTS <files...>] [TOOLS <files...>])
# Sets <var> to the words that go before the command of a build step writing <folder>, so
# that the step runs through cmake/FolderCache.sh, a cache the clones on this machine share
# (${XDG_CACHE_HOME:-~/.cache}/veltrane-folders). INPUTS are what the output depends on in
# the clone (by content), TOOLS the programs and libraries outside it (by size and time).
# Empty with -DVELTRANE_FOLDER_CACHE=OFF: the command runs as it is.
option(VELTRANE_FOLDER_CACHE "Run build steps that write a folder through a cache shared by the clones on this machine" ON)
function(veltrane_folder_cache var folder)
  cmake_parse_arguments(ARG "" "" "INPUTS;TOOLS" ${ARGN})
  set(words)
  if(VELTRANE_FOLDER_CACHE)
    set(words ${PROJECT_SOURCE_DIR}/cmake/FolderCache.sh ${PROJECT_SOURCE_DIR} ${folder})
    foreach(file IN LISTS ARG_INPUTS)
      get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND words --input ${file})
    endforeach()
    foreach(file IN LISTS ARG_TOOLS)
      if(file)
        list(APPEND words --tool ${file})
      endif()
    endforeach()
    list(APPEND words --)
  endif()
  set(${var} ${words} PARENT_SCOPE)
endfunction()

# veltrane_test_source_path(<var> <path>): <path> relative to the test programs' folder
# (bin/), for testing_support::besideTestProgram; targets are named by $<TARGET_FILE_NAME>.
function(veltrane_test_source_path var path)
  file(RELATIVE_PATH relative ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${path})
  set(${var} ${relative} PARENT_SCOPE)
endfunction()

# Every test program with a *ConcurrencyTest suite: what the ThreadSanitizer build builds.
add_custom_target(veltrane_concurrency_tests)

# veltrane_tsan_qt_handover(<target> <libs>): in a ThreadSanitizer build, a test program that
# links Qt gets the annotations that make Qt's queued hand-overs visible to the sanitizer
# (tools/test-support/TsanQtHandOver.cpp); nothing else is built with them.
function(veltrane_tsan_qt_handover target libs)
  if(NOT VELTRANE_SANITIZE MATCHES "thread" OR NOT libs MATCHES "(^|;)(dorizar_|Qt6::)")
    return()
  endif()
  set(source ${PROJECT_SOURCE_DIR}/tools/test-support/TsanQtHandOver.cpp)
  target_sources(${target} PRIVATE ${source})
  # Its helpers must not share a batch, and it reads Qt's private event classes.
  set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  target_link_libraries(${target} PRIVATE Qt6::CorePrivate)
endfunction()

# veltrane_program_settings_store(<target> <libs>): a test program that links Qt keeps its
# settings in a folder of its own, shared with its child processes
# (tools/test-support/ProgramSettingsStore.cpp).
function(veltrane_program_settings_store target libs)
  if(NOT libs MATCHES "(^|;)(dorizar_|Qt6::)")
    return()
  endif()
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/test-support/ProgramSettingsStore.cpp)
endfunction()

# veltrane_fallback_test_cost(<test> <cost>): ctest orders tests by their COST property
# over the seconds its cost data measured, so the property is set only in a build folder
# that has no cost data yet (scripts/test hands each fresh folder the machine's last data
# before configuring it); there it starts the longer tests first.
function(veltrane_fallback_test_cost test cost)
  if(NOT EXISTS ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
endfunction()

# Where the stand-ins of the tests read the market hours: a Tuesday morning in New York
# (scripts/lib/test-session-clock), so their tapes print at any hour the tests run.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/lib/test-session-clock VELTRANE_TEST_SESSION_CLOCK LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/scripts/lib/test-session-clock)

# veltrane_add_tests(<target> LABELS <labels...> SOURCES <files...> LIBS <libs...>)
# One test executable per area; each case is registered with CTest.
function(veltrane_add_tests target)
  cmake_parse_arguments(ARG "" "" "LABELS;SOURCES;LIBS;ENV" ${ARGN})
  # A desktop test that builds a panel without a stand-in would ask the built-in backend,
  # whose name is looked up on QtNetwork's pool; a lookup still running at exit crashes
  # Qt 6.4's exit handlers. A closed loopback port answers at once and looks nothing up.
  if(ARG_ENV MATCHES "QT_QPA_PLATFORM=")
    list(APPEND ARG_ENV VELTRANE_BACKEND_URL=http://127.0.0.1:9)
  endif()
  list(APPEND ARG_ENV VELTRANE_STANDIN_SESSION_CLOCK=${VELTRANE_TEST_SESSION_CLOCK})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/test-support)
  if(CMAKE_UNITY_BUILD)
    # A test source compiles unoptimised, so its batch's time goes mostly to reading
    # headers: larger batches read them fewer times.
    set_property(TARGET ${target} PROPERTY UNITY_BUILD_BATCH_SIZE 16)
    # Google Test heads every batch, so a test file's using-directive cannot change how
    # its headers read when they come later in the batch.
    target_compile_options(${target} PRIVATE "SHELL:-include gtest/gtest.h" "SHELL:-include gmock/gmock.h")
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  veltrane_qt_pch(${target})
  veltrane_tsan_qt_handover(${target} "${ARG_LIBS}")
  veltrane_program_settings_store(${target} "${ARG_LIBS}")
  if(NOT VELTRANE_SANITIZE)
    # The test programs' own sources compile unoptimised and without debug information,
    # a third of their compile time; the libraries under test keep -O2 and line tables,
    # and a failing check names its file and line anyway.
    target_compile_options(${target} PRIVATE -O0 -g0)
  endif()
  set(cases 0)
  set(concurrent OFF)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(STRINGS ${source} found REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH found count)
    math(EXPR cases "${cases} + ${count}")
    if(found MATCHES "(^|;)TEST(_F)?\\([A-Za-z0-9_]+ConcurrencyTest,")
      set(concurrent ON)
    endif()
  endforeach()
  if(concurrent)
    add_dependencies(veltrane_concurrency_tests ${target})
  endif()
  # The environment goes in through the launcher: a list inside PROPERTIES keeps
  # only its first item.
  if(ARG_ENV)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ARG_ENV})
  endif()
  # A suite named *Child runs only in the child process its parent test starts
  # (ChildTestProcess.h); on its own it would only skip.
  set(child_filter "-*Child.*")
  if(VELTRANE_TEST_SHARDS)
    # A sanitized process pays a slow start and a leak check: a few shards per
    # program instead of one process per test case. A program of more than 400 cases
    # gets more shards in proportion, so that no shard holds the run up at its end,
    # and the fuller shards start first (COST) in a build folder without cost data.
    math(EXPR shards "(${cases} * ${VELTRANE_TEST_SHARDS} + 399) / 400")
    if(shards LESS VELTRANE_TEST_SHARDS)
      set(shards ${VELTRANE_TEST_SHARDS})
    endif()
    math(EXPR cost "${cases} / ${shards}")
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}.shard${shard} COMMAND ${target} --gtest_filter=${child_filter})
      set_tests_properties(${target}.shard${shard} PROPERTIES LABELS "${ARG_LABELS}"
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
      veltrane_fallback_test_cost(${target}.shard${shard} ${cost})
    endforeach()
  else()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES TEST_FILTER ${child_filter}
      PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# veltrane_qt_pch(<target>): precompiles the Qt headers that desktop sources include most.
# A module's headers join only when the target uses that module (Qt's QT_<MODULE>_LIB
# definition reaches it, directly or through another area), so any Qt target may call it.
# Headers are named <Module/Header>, never by path, so that ccache hits in another clone.
# veltrane_add_kill_driver(<driver> SOURCE <file> LIBS <libs...> FOR <test target> DEFINE <name>)
# A program a crash test starts and kills with SIGKILL; the test program is built after it
# and knows its file name by the define.
function(veltrane_add_kill_driver driver)
  cmake_parse_arguments(ARG "" "SOURCE;FOR;DEFINE" "LIBS" ${ARGN})
  add_executable(${driver} ${ARG_SOURCE})
  target_link_libraries(${driver} PRIVATE ${ARG_LIBS})
  target_include_directories(${driver} PRIVATE ${PROJECT_SOURCE_DIR}/tools/test-support)
  add_dependencies(${ARG_FOR} ${driver})
  target_compile_definitions(${ARG_FOR} PRIVATE ${ARG_DEFINE}="$<TARGET_FILE_NAME:${driver}>")
endfunction()

function(veltrane_qt_pch target)
  # A batch already reads each header once; a precompiled header then costs more to build
  # than it saves (measured: 13 s a target against 0 to 2 s a batch).
  if(CMAKE_UNITY_BUILD)
    return()
  endif()
  set(Core QObject QString QStringList QByteArray QList QHash QMap QSet QVariant QPointer
           QTimer QDateTime QSettings QJsonObject QJsonArray QJsonDocument QUrl QDebug)
  set(Gui QColor QFont QFontMetrics QImage QPainter QPen QPixmap)
  set(Widgets QApplication QWidget QMainWindow QLabel QPushButton QVBoxLayout QHBoxLayout)
  set(Network QNetworkAccessManager QNetworkReply QNetworkRequest)
  set(Test QTest QSignalSpy)
  set(defs "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  foreach(module IN ITEMS Core Gui Widgets Network Test)
    string(TOUPPER ${module} upper)
    if(module STREQUAL "Test")
      set(upper TESTLIB)
    endif()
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
