# Build speed: how much debug information the compiler writes, which linker links, and the
# precompiled headers of the core library and the test programs (how hard a Release build
# optimizes is set in the top CMakeLists.txt, before the compiler is found).
#
# Keeps: every target, sanitizer and test as it is; only how fast they are built changes.
# Refuses: project headers in a precompiled header (an edit of one would rebuild every unit of
# the target); a precompiled header per test program (each would cost a compile of its own).
#
# The precompiled headers are set per target, so every source file the globs pick up later uses
# them without a change here. A header listed below is parsed once per target instead of once per
# unit; a unit that does not include it still sees it, so keep the lists to what most units use.

# ---- debug information -------------------------------------------------------------------------
# "lines": line tables and function names (-g1), which is what sanitizer reports and backtraces
# print; "full": everything a debugger shows (-g). The sanitizer build defaults to "lines": full
# debug information was a third of its compile time and most of its link time.
if(QUENVAR_SANITIZE)
  set(_quenvar_debug_info_default lines)
else()
  set(_quenvar_debug_info_default full)
endif()
set(QUENVAR_DEBUG_INFO "${_quenvar_debug_info_default}" CACHE STRING
  "Debug information in Debug/RelWithDebInfo builds: lines (-g1) or full (-g)")
set_property(CACHE QUENVAR_DEBUG_INFO PROPERTY STRINGS lines full)
if(QUENVAR_DEBUG_INFO STREQUAL "lines")
  # Comes after CMAKE_<LANG>_FLAGS_<CONFIG>'s -g on the command line, so it wins.
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
elseif(NOT QUENVAR_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "QUENVAR_DEBUG_INFO must be lines or full, not '${QUENVAR_DEBUG_INFO}'")
endif()

# ---- linker ------------------------------------------------------------------------------------
# lld (Debian's `lld`, installed by scripts/install-deps.sh) links the sanitizer test programs
# several times faster than the default ld.bfd. "default" keeps the compiler's own choice.
find_program(QUENVAR_LLD_PROGRAM NAMES ld.lld)
if(QUENVAR_LLD_PROGRAM)
  set(_quenvar_linker_default lld)
else()
  set(_quenvar_linker_default default)
endif()
set(QUENVAR_LINKER "${_quenvar_linker_default}" CACHE STRING "Linker: lld or default")
set_property(CACHE QUENVAR_LINKER PROPERTY STRINGS lld default)
if(QUENVAR_LINKER STREQUAL "lld")
  if(NOT QUENVAR_LLD_PROGRAM)
    message(FATAL_ERROR "QUENVAR_LINKER=lld, but ld.lld was not found (apt-get install lld)")
  endif()
  add_link_options(-fuse-ld=lld)
elseif(NOT QUENVAR_LINKER STREQUAL "default")
  message(FATAL_ERROR "QUENVAR_LINKER must be lld or default, not '${QUENVAR_LINKER}'")
endif()

# ---- precompiled headers -----------------------------------------------------------------------
option(QUENVAR_PCH "Precompiled headers for the core, the application and the tests" ON)
if(QUENVAR_PCH)
  # A precompiled header that does not fit a unit's flags is skipped silently otherwise.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
endif()

# What most units of the core include: the standard library, Qt Core, QCoro, GMP, JSON.
set(QUENVAR_PCH_CORE
  <algorithm> <array> <chrono> <compare> <concepts> <condition_variable> <coroutine> <cstddef>
  <cstdint> <deque> <exception> <functional> <initializer_list> <map> <memory> <mutex>
  <optional> <set> <stdexcept> <string> <string_view> <thread> <type_traits> <typeindex>
  <unordered_map> <utility> <variant> <vector>
  <QtCore/QByteArray> <QtCore/QEventLoop> <QtCore/QFuture> <QtCore/QObject> <QtCore/QPointer>
  <QtCore/QPromise> <QtCore/QString> <QtConcurrent/QtConcurrentRun>
  <QCoroTask> <QCoroFuture>
  <gmpxx.h>
  <nlohmann/json.hpp>)
# The test programs add GoogleTest and Qt's test helpers.
set(QUENVAR_PCH_TESTS ${QUENVAR_PCH_CORE}
  <gtest/gtest.h> <gmock/gmock.h> <QtCore/QTemporaryDir> <QtTest/QTest>)
# The application library and the screen tests: Qt Widgets and Gui.
set(QUENVAR_PCH_WIDGETS <QtWidgets/QtWidgets> <QtGui/QtGui>)

# The widget targets (the application library and the screen tests) in the sanitizer build
# compile faster without one: their header (Qt Widgets and Gui whole, 357 MB) took longer to load
# than the headers a batch of screens includes itself (a batch of sixteen screen files: 65 CPU
# seconds without it, 76-87 with it; sixteen screen test files: 63 against 81), and it costs a
# compile of its own on top.
if(QUENVAR_SANITIZE)
  set(_quenvar_pch_gui_default OFF)
else()
  set(_quenvar_pch_gui_default ON)
endif()
option(QUENVAR_PCH_GUI "Precompiled headers for the application library and the screen tests"
  ${_quenvar_pch_gui_default})

# quenvar_precompile(TARGET HEADERS...): a precompiled header of its own for TARGET.
function(quenvar_precompile target)
  if(QUENVAR_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# quenvar_precompile_gui(TARGET HEADERS...), quenvar_reuse_precompiled_gui(TARGET FROM): the same
# for a widget target, as QUENVAR_PCH_GUI says.
function(quenvar_precompile_gui target)
  if(QUENVAR_PCH_GUI)
    quenvar_precompile(${target} ${ARGN})
  endif()
endfunction()
function(quenvar_reuse_precompiled_gui target from)
  if(QUENVAR_PCH_GUI)
    quenvar_reuse_precompiled(${target} ${from})
  endif()
endfunction()

# quenvar_reuse_precompiled(TARGET FROM): TARGET uses FROM's precompiled header. Both must be
# compiled with the same flags and definitions (a consumer of FROM's public usage requirements).
function(quenvar_reuse_precompiled target from)
  if(QUENVAR_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# ---- unity builds ------------------------------------------------------------------------------
# Every build compiles the sources of one folder in batches: one compiler run parses the
# shared headers, loads the precompiled header and instantiates the coroutines and templates once
# for the whole batch (a batch of eight screen files costs about a third of their separate runs).
# Batches never mix folders, so a batch's files share their texts and helpers' names; names private
# to a file (an anonymous namespace) must not clash with a neighbour's: give the texts alias or the
# constant a name of its own, or move a helper two files repeat into a shared header.
# The larger the batch, the less the build costs: the headers, inline functions and template
# instances the files share are compiled once per batch. Sixteen screen files in one batch took 65
# CPU seconds against 106 in two batches of eight, and 26 files 53 against 66 in batches of 16,
# so every folder is one batch (the largest has 27 files).
# An edit recompiles its whole batch: for a long edit session of one file set QUENVAR_UNITY=OFF, or
# QUENVAR_UNITY_BATCH=8 (a screen file's batch then recompiles in about 40 s). The Release folder
# of scripts/run-app.sh batches too: the first run on a fresh machine compiles 64 units instead of
# 301 one by one (see the README's set-up section for what that costs on two cores).
option(QUENVAR_UNITY "Compile each folder's sources in batches" ON)
set(QUENVAR_UNITY_BATCH 32 CACHE STRING "Most source files in one batch of a unity build")

# quenvar_unity(TARGET): TARGET's C++ sources in batches of at most QUENVAR_UNITY_BATCH files of
# one folder each. The batch files are our own (CMake's hold absolute paths): each includes its
# members by a path relative to itself, so a clone at another path writes the same batches and the
# compiler cache serves it. Generated sources, the moc's, sources that include their own .moc and
# sources with compile settings of their own are compiled alone.
# quenvar_unity(TARGET FIRST HEADERS...): a batch of a target built without a precompiled header
# includes HEADERS before its files, as the precompiled header would: a file's using-directive
# (`using namespace quenvar;` brings in quenvar::testing) must not reach a header that a later
# file of the batch is the first to include (GoogleTest's own `testing::` would be ambiguous).
function(quenvar_unity target)
  if(NOT QUENVAR_UNITY)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 _unity "" "" "FIRST")
  set(_first "")
  get_target_property(_pch ${target} PRECOMPILE_HEADERS)
  get_target_property(_pch_from ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(NOT _pch AND NOT _pch_from)
    foreach(_header IN LISTS _unity_FIRST)
      string(APPEND _first "#include ${_header}\n")
    endforeach()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  set(_out "${CMAKE_BINARY_DIR}/unity/${target}")
  set(_keys "")
  set(_kept "")
  foreach(src IN LISTS _sources)
    list(APPEND _kept "${src}")
    if(NOT src MATCHES "\\.cpp$" OR src MATCHES "/generated/|_autogen/")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${_dir}" OUTPUT_VARIABLE _abs)
    set(_own "")
    foreach(_prop COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(_value ${_abs} TARGET_DIRECTORY ${target} ${_prop})
      if(_value)
        set(_own yes)
      endif()
    endforeach()
    if(_own)
      continue()
    endif()
    file(STRINGS "${_abs}" _moc REGEX "^#include \"[^\"]*\\.moc\"")
    if(_moc)
      continue()
    endif()
    cmake_path(GET _abs PARENT_PATH _folder)
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_folder}")
    string(MAKE_C_IDENTIFIER "${_rel}" _key)
    if(NOT DEFINED _n_${_key})
      set(_n_${_key} 0)
    endif()
    math(EXPR _batch "${_n_${_key}} / ${QUENVAR_UNITY_BATCH}")
    math(EXPR _n_${_key} "${_n_${_key}} + 1")
    set(_name "${_key}_${_batch}")
    if(NOT DEFINED _text_${_name})
      set(_text_${_name} "// Generated by the build: one batch of ${target}'s sources.\n${_first}")
      list(APPEND _keys ${_name})
    endif()
    file(RELATIVE_PATH _inc "${_out}" "${_abs}")
    string(APPEND _text_${_name} "#include \"${_inc}\"\n")
    # The batch compiles it, not the target (the file's own properties stay untouched: another
    # target may compile it alone).
    list(POP_BACK _kept)
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${_kept})
  foreach(_name IN LISTS _keys)
    # Written only when its text changes, so an unchanged batch is not recompiled.
    file(CONFIGURE OUTPUT "${_out}/${_name}.cpp" CONTENT "${_text_${_name}}" @ONLY)
    target_sources(${target} PRIVATE "${_out}/${_name}.cpp")
  endforeach()
  # A batch includes its files, so a type of a file's anonymous namespace that a coroutine frame
  # or template of a header holds is no longer in the main file: GCC's warning about it means
  # nothing here.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endfunction()

# ---- moc ---------------------------------------------------------------------------------------
# AUTOMOC gives moc every include folder of its target, Qt's among them; moc then reads each Qt
# header a project header includes, for every header it runs on (the application library's moc
# step took about 125 CPU seconds, nearly all of it in Qt's headers; with the project's folders
# alone, 0.03 s a header, the same code). CMake 4.1 says which folders moc gets
# (AUTOMOC_INCLUDE_DIRECTORIES); Debian 12's CMake 3.25 does not, so every AUTOMOC target runs moc
# through a wrapper that passes on only the folders under the source and build trees.
option(QUENVAR_MOC_PROJECT_INCLUDES "Run moc with the project's own include folders only" ON)

# quenvar_moc_project_includes(): for every target of the project that AUTOMOC covers.
function(quenvar_moc_project_includes)
  if(NOT QUENVAR_MOC_PROJECT_INCLUDES OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(QUENVAR_MOC_PROGRAM Qt6::moc IMPORTED_LOCATION)
  set(_wrapper "${PROJECT_BINARY_DIR}/moc-project-includes.sh")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/moc-project-includes.sh.in" "${_wrapper}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
  set(_dirs "${PROJECT_SOURCE_DIR}")
  while(_dirs)
    list(POP_FRONT _dirs _dir)
    get_property(_subdirs DIRECTORY "${_dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subdirs})
    get_property(_targets DIRECTORY "${_dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
      get_target_property(_automoc ${_target} AUTOMOC)
      if(_automoc)
        set_target_properties(${_target} PROPERTIES AUTOMOC_EXECUTABLE "${_wrapper}")
      endif()
    endforeach()
  endwhile()
endfunction()
# At the end of the top folder, when every target exists.
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL quenvar_moc_project_includes)
