include(GoogleTest)

# Project-wide build rules: warnings as errors on our own code, sanitizers, and
# small helpers so every subsystem folder declares its library and tests the same way.

if(KESTROW_SANITIZE AND KESTROW_TSAN)
  message(FATAL_ERROR "KESTROW_SANITIZE and KESTROW_TSAN cannot be combined")
endif()
if(KESTROW_FUZZ AND (KESTROW_SANITIZE OR KESTROW_TSAN))
  message(FATAL_ERROR "KESTROW_FUZZ brings its own sanitizers")
endif()
if(KESTROW_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KESTROW_FUZZ needs clang (libFuzzer)")
endif()
# Every library gets the fuzzer's coverage instrumentation; only the targets link
# libFuzzer itself (kestrow_fuzz_target), which brings its own main.
if(KESTROW_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
# GCC's flow analysis sees through sanitizer instrumentation poorly and reports
# maybe-uninitialized in the standard library (std::regex, std::function); the
# sanitizers themselves check the real thing at run time.
# Five of UndefinedBehaviorSanitizer's checks are left out here: null and object-size,
# which AddressSanitizer already makes, and alignment, vptr and pointer-overflow.
# Together they double the instrumented code and the compile time of every file.
# The fuzzing build, which runs the code that reads outside input, keeps them all.
if(KESTROW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,object-size,alignment,vptr,pointer-overflow
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KESTROW_TSAN)
  # Asio uses atomic_thread_fence, which GCC warns that ThreadSanitizer does not model.
  # GCC 12 reports false out-of-bounds string copies in the instrumented inlining of
  # std::string; the other builds keep both warnings.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-maybe-uninitialized -Wno-tsan
                      -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  add_link_options(-fsanitize=thread)
endif()

# lld links the test executables in a third of the time the default linker takes.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KESTROW_HAS_LLD)
if(KESTROW_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Every target's files are compiled together, in batches of up to eight (unity
# builds): the templates and inline functions they share (the standard library's,
# Asio's, GoogleTest's, the fixtures') are then compiled once per batch instead of
# once per file, a third to a half less work. Names in one file's anonymous
# namespace must therefore differ from another's of the same target.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# Applied per target so that third-party headers found through the system include
# path never turn their warnings into our errors.
function(kestrow_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# kestrow_precompiled(target code|tests): the target's files start from that
# precompiled header set (cmake/Precompiled.cmake), where the compiler has them.
function(kestrow_precompiled target set)
  if(TARGET kestrow_precompiled_${set})
    target_precompile_headers(${target} REUSE_FROM kestrow_precompiled_${set})
    target_compile_options(${target} PRIVATE -fPIC -Winvalid-pch)
  endif()
endfunction()

# kestrow_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [OWN_PRECOMPILED_HEADERS]):
# the last for a library that precompiles a set of its own in place of the common one.
function(kestrow_library name)
  cmake_parse_arguments(ARG "OWN_PRECOMPILED_HEADERS" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  kestrow_warnings(${name})
  if(NOT ARG_OWN_PRECOMPILED_HEADERS)
    kestrow_precompiled(${name} code)
  endif()
endfunction()

# kestrow_test(name SOURCES ... LIBS ... [ENVIRONMENT NAME=set:VALUE] [OWN_PRECOMPILED_HEADERS]):
# one GoogleTest executable whose tests each run in a fresh HOME/XDG/TMPDIR/
# KESTROW_SIMKIT_HOME (tests/support), with the given environment changes.
function(kestrow_test name)
  cmake_parse_arguments(ARG "OWN_PRECOMPILED_HEADERS" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestrow_test_support GTest::gmock)
  kestrow_warnings(${name})
  if(NOT ARG_OWN_PRECOMPILED_HEADERS)
    kestrow_precompiled(${name} tests)
  endif()
  # Every wait in a test has its own limit; the timeout only makes a hang that
  # slipped through fail within minutes, also in ctest run by hand. The label is
  # the suite's name, so that one suite can be run alone (ctest -L streaming_tests).
  set(environment ENVIRONMENT "KESTROW_BUILD_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_ENVIRONMENT)
    list(APPEND environment ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ${environment} TIMEOUT 120 LABELS ${name})
endfunction()

# kestrow_bench(name SOURCES ... LIBS ...)
function(kestrow_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  kestrow_warnings(${name})
  kestrow_precompiled(${name} code)
endfunction()

# kestrow_fuzz_target(name SOURCES ... LIBS ...): one libFuzzer executable in the
# build's fuzz/ folder; its seed corpus is fuzz/corpus/<name> in the source tree.
function(kestrow_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  kestrow_warnings(${name})
endfunction()
