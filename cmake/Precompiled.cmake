# Precompiled headers: the heavy third-party headers that nearly every file of the
# project includes (the standard library, Asio, nlohmann-json, OpenSSL; GoogleTest
# in the tests) are parsed once per build instead of once per file. Each set is
# made in a small carrier library that the users reuse.
#
# GCC silently ignores a precompiled header made with other settings of the macros
# it reads or of -fPIC/-fPIE, and parses the headers again: every user is compiled
# with -fPIC like the carriers (the static libraries are already), and
# -Winvalid-pch, an error here, says at once when a user no longer fits. Clang (the
# fuzzing build) goes without.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  return()
endif()

set(kestrow_precompiled_code_headers
  <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstring> <deque> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <span> <sstream> <string> <string_view> <thread>
  <vector>
  <asio/io_context.hpp> <asio/ip/tcp.hpp> <asio/post.hpp> <asio/steady_timer.hpp>
  <nlohmann/json.hpp>
  <openssl/ssl.h>)

add_library(kestrow_precompiled_code STATIC ${CMAKE_CURRENT_LIST_DIR}/Precompiled.cpp)
target_link_libraries(kestrow_precompiled_code PRIVATE nlohmann_json::nlohmann_json OpenSSL::SSL)
target_precompile_headers(kestrow_precompiled_code PRIVATE ${kestrow_precompiled_code_headers})

add_library(kestrow_precompiled_tests STATIC ${CMAKE_CURRENT_LIST_DIR}/Precompiled.cpp)
target_link_libraries(kestrow_precompiled_tests PRIVATE nlohmann_json::nlohmann_json OpenSSL::SSL GTest::gmock)
target_precompile_headers(kestrow_precompiled_tests PRIVATE ${kestrow_precompiled_code_headers}
  <gmock/gmock.h> <gtest/gtest.h>)
