# Warning and sanitizer flags shared by every target of the project.
add_library(kavro_options INTERFACE)
target_compile_options(kavro_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wformat -Wformat-security
  -Wimplicit-fallthrough -Wnull-dereference)
# The thread checks of engine/thread_check.h: on in every build that builds the tests (so every
# test runs with them) and in Debug builds; a phone's release build leaves them out.
if(KAVRO_BUILD_TESTS OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(_kavro_checks_default ON)
else()
  set(_kavro_checks_default OFF)
endif()
option(KAVRO_THREAD_CHECKS "Check thread ownership (UI thread, held locks) at run time"
       ${_kavro_checks_default})
if(KAVRO_THREAD_CHECKS)
  target_compile_definitions(kavro_options INTERFACE KAVRO_THREAD_CHECKS=1)
endif()
if(KAVRO_WERROR)
  target_compile_options(kavro_options INTERFACE -Werror)
endif()

if(KAVRO_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(KAVRO_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT KAVRO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KAVRO_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(_san AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC's flow analysis misreads sanitizer-instrumented standard library code (std::regex,
  # std::function) as using uninitialised values; the plain build keeps the warning.
  list(APPEND _san -Wno-maybe-uninitialized)
endif()
if(_san)
  # Applied globally so that every object, including third-party test mains, is instrumented.
  add_compile_options(${_san})
  add_link_options(${_san})
endif()
