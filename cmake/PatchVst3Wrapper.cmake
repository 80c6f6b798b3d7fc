# JUCE 7.0.5's VST3 wrapper copies each block into scratch channels sized for the
# maxSamplesPerBlock the host announced; a host that then sends a longer block makes it write
# past them. The wrapper is compiled from a build-tree copy of the module that grows those
# channels first (once, on the longest block seen). The processor itself slices long blocks.

get_target_property(vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER vst3_sources INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
list(GET vst3_sources 0 vst3_unit)
get_filename_component(client_module_dir "${vst3_unit}" DIRECTORY)

set(patched_root "${CMAKE_BINARY_DIR}/juce_patched")
file(COPY "${client_module_dir}" DESTINATION "${patched_root}")
set(wrapper "${patched_root}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")

file(READ "${wrapper}" wrapper_text)
set(anchor [=[    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;
]=])
set(replacement [=[    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;

        // A host broke its own maxSamplesPerBlock: grow the scratch channels before use.
        if (data.numSamples > (Steinberg::int32) processSetup.maxSamplesPerBlock)
        {
            processSetup.maxSamplesPerBlock = data.numSamples;
            bufferMapper.prepare ((int) data.numSamples);
        }
]=])
string(FIND "${wrapper_text}" "${anchor}" anchor_at)
if(anchor_at EQUAL -1)
    message(FATAL_ERROR "VST3 wrapper patch: anchor not found in ${wrapper}")
endif()
string(REPLACE "${anchor}" "${replacement}" wrapper_text "${wrapper_text}")

# VST3 asks for restartComponent on the host's UI thread. JUCE sends it through its own
# message thread, which on Linux is a thread of the plug-in's until the host's run loop drives
# it (an open editor): a latency change at setActive or setupProcessing reached the host from
# that thread. The controller remembers the thread the host initialised it on (its UI thread,
# where the host makes those calls) and delivers changes made there at once, as JUCE already
# does where its message thread is the host's.
kelvane_patch_text(wrapper_text [=[    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        if (hostContext != context)
            hostContext = context;
]=] [=[    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        if (hostContext != context)
            hostContext = context;

        hostUiThread.store (Thread::getCurrentThreadId());
]=] "host UI thread")

kelvane_patch_text(wrapper_text [=[        if (inSetupProcessing)
            flags &= Vst::kLatencyChanged;

        componentRestarter.restart (flags);
]=] [=[        if (inSetupProcessing)
            flags &= Vst::kLatencyChanged;

        if (flags != 0 && Thread::getCurrentThreadId() == hostUiThread.load())
            restartComponentOnMessageThread (flags);
        else
            componentRestarter.restart (flags);
]=] "restart on the host's thread")

kelvane_patch_text(wrapper_text [=[    ComponentRestarter componentRestarter { *this };
]=] [=[    ComponentRestarter componentRestarter { *this };
    std::atomic<Thread::ThreadID> hostUiThread { nullptr };
]=] "host UI thread member")
file(WRITE "${wrapper}" "${wrapper_text}")

# The copy must include its own module header, not the original's: clang, unlike gcc, treats
# two files of the same content as different for #pragma once, and would define twice what
# both declare.
set(module_headers "${patched_root}/juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h")
file(READ "${module_headers}" module_headers_text)
string(REPLACE "#include <juce_audio_plugin_client/juce_audio_plugin_client.h>"
               "#include \"../juce_audio_plugin_client.h\"" module_headers_text "${module_headers_text}")
file(WRITE "${module_headers}" "${module_headers_text}")

get_target_property(all_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM all_sources REPLACE "^.*/juce_audio_plugin_client_VST3\\.cpp$"
     "${patched_root}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${all_sources}")
