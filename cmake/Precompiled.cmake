# JUCE's module headers (and GoogleTest's) take most of the compile time of every file that
# includes them: about three quarters of a typical test. Each program or library built on the
# shared code parses them once, into a precompiled header of its own (its own, because clang
# refuses a precompiled header made with other macros or flags).
set(KELVANE_JUCE_PRECOMPILED
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_dsp/juce_dsp.h>)

function(kelvane_precompile target)
    target_precompile_headers(${target} PRIVATE ${KELVANE_JUCE_PRECOMPILED} ${ARGN})
endfunction()

# A second build on the same machine (the same tree after a pull, or a tree deleted and made
# again) takes what ccache kept. Precompiled headers need its sloppiness for their macros and
# times, or ccache passes those files through uncached.
find_program(KELVANE_CCACHE ccache)
if(KELVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${KELVANE_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
