# Sanitizer and fuzzing builds. Every target, JUCE's modules included, is compiled with the
# same flags, so the plug-in bundle the host tests load is instrumented as well. They use the
# build type "Sanitize": -O1, as the sanitizers recommend, and quicker to compile than -O3.
set(CMAKE_CXX_FLAGS_SANITIZE "-O1" CACHE STRING "")
set(CMAKE_C_FLAGS_SANITIZE "-O1" CACHE STRING "")
if(KELVANE_SANITIZE)
    # Line tables only: readable reports at a fraction of the build time of full debug info.
    # Undefined-behaviour checks stay recoverable so that tests/sanitizers/ubsan.supp can
    # suppress findings inside JUCE; UBSAN_OPTIONS=halt_on_error=1 stops at any other.
    add_compile_options(-fsanitize=${KELVANE_SANITIZE} -fno-omit-frame-pointer -gline-tables-only)
    add_link_options(-fsanitize=${KELVANE_SANITIZE})
endif()

if((KELVANE_SANITIZE OR KELVANE_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # GNU ld takes tens of minutes over the instrumented plug-in bundle; lld takes seconds.
    add_link_options(-fuse-ld=lld)
endif()

if(KELVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "KELVANE_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage instrumentation on what reads outside input (the ignore list names the rest);
    # only the fuzz programs link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link
        -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/tests/sanitizers/coverage-ignore.txt)
endif()
