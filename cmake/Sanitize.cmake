# Instrumented builds. scripts/build-instrumented.sh turns both on in one clang
# tree, build-asan/, so that the tests and the fuzz targets share its libraries.
#
# DORVANE_SANITIZE: AddressSanitizer (with leak detection) and
# UndefinedBehaviorSanitizer over every target. Undefined-behaviour checks
# stay recoverable so that a suppression file can name a finding inside a
# third-party header; the runtime options (scripts/sanitizer-env.sh, with
# halt_on_error=1) still stop the program at the first other finding, so it
# fails the test that hit it. Suppressions live in tests/sanitize/.
#
# DORVANE_FUZZ: the libFuzzer targets under tests/fuzz/ (clang only). Every
# library is built with the fuzzer's coverage and AddressSanitizer.
#
# Instrumented builds compile at -O1 with line tables only: enough for
# symbolized reports, and much quicker to build than -O2 -g.
#
# DORVANE_TEST_PROGRAMS_WHOLE (on with DORVANE_SANITIZE): see dorvane_test.
option(DORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(DORVANE_FUZZ "Build the libFuzzer targets (clang)" OFF)
option(DORVANE_TEST_PROGRAMS_WHOLE "Register each test program as one CTest test" ${DORVANE_SANITIZE})

if(DORVANE_SANITIZE)
  set(dorvane_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer)
  add_compile_options(${dorvane_sanitize_flags})
  add_link_options(${dorvane_sanitize_flags})
endif()

if(DORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DORVANE_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(dorvane_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_compile_options(${dorvane_fuzz_flags})
  add_link_options(-fsanitize=address,undefined)
endif()

if(DORVANE_SANITIZE OR DORVANE_FUZZ)
  # Instrumented code is large: three dozen test programs share one copy of
  # each library instead of each carrying all of them.
  set(DORVANE_LIBRARY_TYPE SHARED)
  foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  endforeach()
endif()
