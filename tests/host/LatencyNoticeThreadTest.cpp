// VST3 hosts take restartComponent on their UI thread only. A host with nothing but the VST3
// interfaces (no JUCE on its side, no editor open, so no run loop handed to the plug-in)
// activates the plug-in on its UI thread and counts where the latency notice arrives.
#include <juce_core/juce_core.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Steinberg;

namespace
{
    template <typename Interface>
    struct Unowned : Interface
    {
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            {
                *obj = static_cast<Interface*> (this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
    };

    struct HostApplication : Unowned<Vst::IHostApplication>
    {
        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const char16_t text[] = u"Thread-checking host";
            std::copy (std::begin (text), std::end (text), name);
            return kResultOk;
        }
        tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
        {
            *obj = nullptr;
            return kNotImplemented;
        }
    };

    struct ComponentHandler : Unowned<Vst::IComponentHandler>
    {
        tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
        tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            if ((flags & Vst::kLatencyChanged) != 0)
            {
                ++latencyNotices;
                if (std::this_thread::get_id() != uiThread)
                    ++offUiThread;
            }
            return kResultOk;
        }

        std::thread::id uiThread = std::this_thread::get_id();
        std::atomic<int> latencyNotices { 0 }, offUiThread { 0 };
    };

    template <typename Interface>
    Interface* query (FUnknown* object)
    {
        void* result = nullptr;
        return object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
    }
}

TEST (VST3Threads, TheLatencyNoticeArrivesOnTheHostsUiThread)
{
    const auto library = juce::File (KELVANE_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Kelvane.so");
    void* module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    const auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit"));
    const auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (module, "GetPluginFactory"));
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (moduleEntry (module));

    HostApplication host;
    ComponentHandler handler;
    {
        IPluginFactory* factory = getFactory();
        ASSERT_NE (factory, nullptr);

        Vst::IComponent* component = nullptr;
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
        }
        ASSERT_NE (component, nullptr);
        ASSERT_EQ (component->initialize (&host), kResultOk);

        TUID controllerId;
        ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
        Vst::IEditController* controller = nullptr;
        ASSERT_EQ (factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller), kResultOk);
        ASSERT_EQ (controller->initialize (&host), kResultOk);

        auto* componentPoint = query<Vst::IConnectionPoint> (component);
        auto* controllerPoint = query<Vst::IConnectionPoint> (controller);
        ASSERT_TRUE (componentPoint != nullptr && controllerPoint != nullptr);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        controller->setComponentHandler (&handler);

        // Activation, as hosts do it on their UI thread: the plug-in reports its latency then.
        auto* processor = query<Vst::IAudioProcessor> (component);
        ASSERT_NE (processor, nullptr);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (component->setActive (true), kResultOk);

        // A notice sent from another thread would arrive within moments.
        for (int i = 0; i < 50 && handler.latencyNotices.load() == 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        std::this_thread::sleep_for (std::chrono::milliseconds (300));

        EXPECT_GE (handler.latencyNotices.load(), 1);
        EXPECT_EQ (handler.offUiThread.load(), 0);
        EXPECT_EQ (processor->getLatencySamples(), 150u);

        component->setActive (false);
        controller->setComponentHandler (nullptr);
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
        componentPoint->release();
        controllerPoint->release();
        processor->release();
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
        factory->release();
    }
    moduleExit();
    dlclose (module);
}
