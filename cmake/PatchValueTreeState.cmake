# JUCE 7.0.5's AudioProcessorValueTreeState starts its 10 Hz timer in the constructor that the
# parameter-layout constructor delegates to, before the layout's parameters and the state tree
# exist. A host that creates the plug-in off JUCE's message thread (every Linux VST3 host, and
# JUCE's LV2 hosting) can have the first tick read the parameter table while the constructor is
# still growing it, when the constructor is slower than 100 ms (ThreadSanitizer saw it under
# load). The module is compiled from a build-tree copy of its unit whose value-tree-state source
# starts the timer last; everything else is the installed module's own.

get_target_property(processors_sources juce_audio_processors INTERFACE_SOURCES)
list(FILTER processors_sources INCLUDE REGEX "/juce_audio_processors\\.cpp$")
list(GET processors_sources 0 processors_unit)
get_filename_component(processors_dir "${processors_unit}" DIRECTORY)

set(patched_processors "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_processors")
file(MAKE_DIRECTORY "${patched_processors}")

set(vts_source "${processors_dir}/utilities/juce_AudioProcessorValueTreeState.cpp")
file(READ "${vts_source}" vts_text)

# The layout constructor no longer delegates; it does what the delegate did, in the same order,
# except that the timer starts once the parameters and the tree are in place.
kelvane_patch_text(vts_text [=[                                                            ParameterLayout parameterLayout)
    : AudioProcessorValueTreeState (processorToConnectTo, undoManagerToUse)
{
]=] [=[                                                            ParameterLayout parameterLayout)
    : processor (processorToConnectTo), undoManager (undoManagerToUse)
{
    state.addListener (this);

]=] "no delegation")
kelvane_patch_text(vts_text [=[    for (auto& item : parameterLayout.parameters)
        item->accept (PushBackVisitor (*this));

    state = ValueTree (valueTreeType);
}
]=] [=[    for (auto& item : parameterLayout.parameters)
        item->accept (PushBackVisitor (*this));

    state = ValueTree (valueTreeType);
    startTimerHz (10);
}
]=] "timer last")
file(WRITE "${patched_processors}/juce_AudioProcessorValueTreeState.cpp" "${vts_text}")

# The unit includes its parts by path relative to itself; the copy names them absolutely, with
# the value tree state taken from the patched copy.
file(READ "${processors_unit}" unit_text)
string(REGEX REPLACE "#include \"([^\"/][^\"]*)\"" "#include \"${processors_dir}/\\1\"" unit_text "${unit_text}")
set(vts_include "#include \"${processors_dir}/utilities/juce_AudioProcessorValueTreeState.cpp\"")
string(FIND "${unit_text}" "${vts_include}" vts_at)
if(vts_at EQUAL -1)
    message(FATAL_ERROR "AudioProcessorValueTreeState patch: ${processors_unit} no longer includes it")
endif()
string(REPLACE "${vts_include}" "#include \"${patched_processors}/juce_AudioProcessorValueTreeState.cpp\"" unit_text "${unit_text}")
file(WRITE "${patched_processors}/juce_audio_processors.cpp" "${unit_text}")

get_target_property(all_processors_sources juce_audio_processors INTERFACE_SOURCES)
list(TRANSFORM all_processors_sources REPLACE "^.*/juce_audio_processors\\.cpp$"
     "${patched_processors}/juce_audio_processors.cpp")
set_property(TARGET juce_audio_processors PROPERTY INTERFACE_SOURCES "${all_processors_sources}")
