# Compile settings shared by every target of the project, on one interface target.

option(KRD5_GUI "Build the Qt programs and adapters" ON)
# Off: of the Qt parts only those without widgets (the Qt link driver, Settings.ini, krd5), as
# the sanitizer build runs them.
option(KRD5_WIDGETS "Build the window programs (with KRD5_GUI)" ON)
option(KRD5_TESTS "Build the tests" ON)
option(KRD5_BENCHMARKS "Build the benchmarks" ON)
option(KRD5_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(KRD5_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KRD5_WERROR "Treat compiler warnings as errors" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Rebuilds of unchanged sources (another work tree, a clean clone) come from the compiler cache;
# paths inside the tree are hashed relative to it, so two clones share their entries.
find_program(KRD5_CCACHE ccache)
if(KRD5_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${KRD5_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_library(krd5_settings INTERFACE)
target_compile_features(krd5_settings INTERFACE cxx_std_20)
target_compile_options(krd5_settings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports bogus out-of-bounds copies inside inlined std::vector and std::string code at
# -O2 (GCC bugs 105329, 105651, 107138). Real bounds faults are caught by the sanitizer run.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(krd5_settings INTERFACE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
endif()
if(KRD5_WERROR)
  target_compile_options(krd5_settings INTERFACE -Werror)
endif()
if(KRD5_SANITIZERS)
  target_compile_options(krd5_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(krd5_settings INTERFACE -fsanitize=address,undefined)
endif()

if(KRD5_FUZZ)
  # Every library a fuzz target reaches reports its coverage to libFuzzer, not the harness
  # alone; the targets themselves add the fuzzer's main (krd5_fuzz_target).
  target_compile_options(krd5_settings INTERFACE -fsanitize=fuzzer-no-link)
endif()

find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)

if(KRD5_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test Network PrintSupport)
  set(CMAKE_AUTOMOC ON)
endif()

# krd5_core_library(NAME SOURCES...): a core library. It links no Qt: a Qt include in it
# fails to compile because no Qt include folder is on its path.
function(krd5_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC krd5_settings)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# krd5_test(NAME SOURCES ... LIBS ... [LABELS ...]): one GoogleTest executable run by ctest.
function(krd5_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main krd5_settings)
  target_compile_definitions(${name} PRIVATE
    KRD5_SOURCE_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
    KRD5_TEST_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# krd5_fuzz_target(NAME SOURCES ... LIBS ...): a libFuzzer executable (clang, KRD5_FUZZ=ON).
function(krd5_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} krd5_settings)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
