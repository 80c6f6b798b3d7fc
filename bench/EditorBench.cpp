// The faceplate's drawing cost at the largest window size (scale 1.5): a repaint once its
// cache exists, and building that cache.
#include "widgets/Face.h"

#include <benchmark/benchmark.h>

namespace
{
    void paintFace (Kp::Face& face, juce::Image& target, float scale)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        face.paintEntireComponent (g, false);
    }

    struct FaceAtOneAndAHalf
    {
        explicit FaceAtOneAndAHalf (bool walnut)
        {
            look.setFinish (Kp::makeFinish (walnut));
            face.setTexts (Kp::makePlateTexts ("1.3.1"));
            face.setSize (1040, 490);
        }
        Kp::Look look;
        Kp::Face face { look };
        juce::Image target { juce::Image::RGB, 1560, 735, false };
    };

    void BM_FaceRepaintFromCache (benchmark::State& state, bool walnut)
    {
        FaceAtOneAndAHalf f (walnut);
        auto& face = f.face;
        auto& target = f.target;
        paintFace (face, target, 1.5f);       // builds the cache

        for (auto _ : state)
            paintFace (face, target, 1.5f);
    }

    void BM_FaceCacheBuild (benchmark::State& state, bool walnut)
    {
        FaceAtOneAndAHalf f (walnut);
        auto& face = f.face;
        auto& target = f.target;

        for (auto _ : state)
        {
            face.changeListenerCallback (nullptr);   // drops the cache, as a finish switch does
            paintFace (face, target, 1.5f);
        }
    }
}

BENCHMARK_CAPTURE (BM_FaceRepaintFromCache, gold, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_FaceRepaintFromCache, walnut, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_FaceCacheBuild, gold, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_FaceCacheBuild, walnut, true)->Unit (benchmark::kMillisecond);

// One knob and one row of keys repainted at scale 1.5, their static layers already cached.
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "widgets/Keys.h"
#include "widgets/Knob.h"

namespace
{
    void BM_KnobRepaint (benchmark::State& state)
    {
        KelvaneProcessor processor;
        Kp::Look look;
        look.setFinish (Kp::makeFinish (false));
        auto* drive = processor.parameters.getParameter (ParamId::drive);
        drive->setValueNotifyingHost (0.6f);
        Kp::Knob knob (look, drive, "DRIVE", 30.0f, -52.0f, false);
        knob.setCentre (60.0f, 70.0f);
        juce::Image target (juce::Image::ARGB, 180, 190, true);
        const auto paint = [&] {
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (1.5f));
            knob.paintEntireComponent (g, false);
        };
        paint();
        for (auto _ : state)
            paint();
    }

    void BM_TargetRowRepaint (benchmark::State& state)
    {
        KelvaneProcessor processor;
        Kp::Look look;
        look.setFinish (Kp::makeFinish (false));
        Kp::ChoiceRow row (look, processor.parameters.getParameter (ParamId::mode),
                           { "CD", "INSTAGRAM", "RADIO", "VINYL", "CLUB", "STREAMING" }, juce::Colour (0xFFF6A43A));
        row.setSize (491, 30);
        std::vector<juce::Rectangle<int>> keys;
        for (int i = 0; i < 6; ++i)
            keys.emplace_back (83 * i, 0, 76, 30);
        row.setSegments (keys);
        juce::Image target (juce::Image::ARGB, 737, 45, true);
        for (auto _ : state)
        {
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (1.5f));
            row.paintEntireComponent (g, false);
        }
    }
}

BENCHMARK (BM_KnobRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TargetRowRepaint)->Unit (benchmark::kMicrosecond);

// One frame of everything that moves with the signal, at scale 1.5: both needle meters (faces
// cached), the ladder half lit and the tube window.
#include "widgets/Leds.h"
#include "widgets/TubeWindow.h"
#include "widgets/Vu.h"

#include <BinaryData.h>

namespace
{
    void BM_MetersFrame (benchmark::State& state)
    {
        Kp::Look look;
        look.setFinish (Kp::makeFinish (false));
        Kp::Vu vuIn (look), vuOut (look);
        Kp::Leds leds (look);
        Kp::TubeWindow tube (look, juce::ImageCache::getFromMemory (BinaryData::tube_jpg, BinaryData::tube_jpgSize));
        juce::Component* parts[] { &vuIn, &vuOut, &leds, &tube };
        for (auto* c : parts)
            if (auto* t = dynamic_cast<juce::Timer*> (c))
                t->stopTimer();
        vuIn.setBounds (56, 76, 190, 106);
        vuOut.setBounds (262, 76, 190, 106);
        leds.setBounds (630, 144, 350, 13);
        tube.setBounds (880, 234, 62, 92);
        leds.target = 0.5f;
        tube.target = 0.9f;

        juce::Image target (juce::Image::RGB, 1560, 735, true);
        float level = -20.0f;
        for (auto _ : state)
        {
            level = level > 3.0f ? -20.0f : level + 0.7f;
            vuIn.setLevelDb (level);
            vuOut.setLevelDb (level - 2.0f);
            vuIn.timerCallback();
            vuOut.timerCallback();
            leds.timerCallback();
            tube.timerCallback();

            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (1.5f));
            for (auto* c : parts)
            {
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (c->getPosition());
                c->paintEntireComponent (g, false);
            }
        }
    }
}

BENCHMARK (BM_MetersFrame)->Unit (benchmark::kMicrosecond);

// The whole window at 1.5x while audio plays. A frame repaints what moved, as a host's
// window does: both needles, the ladder and the tube glow move every frame here. The full
// repaint (after a resize or a finish switch) is measured beside it.
#include "editor/KelvaneEditor.h"

namespace
{
    // Collects the areas the window asks to repaint, as the window's peer would.
    struct DirtyRegion : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { all = true; return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.add (area); return true; }
        void releaseResources() override {}

        juce::RectangleList<int> areas;
        bool all = false;
    };

    struct PlayingWindow
    {
        PlayingWindow()
        {
            editor.reset (processor.createEditorIfNeeded());
            editor->setSize (1560, 735);
            editor->setVisible (true);
            auto* face = editor->getChildComponent (0)->getChildComponent (0);
            for (auto* c : face->getChildren())
            {
                if (auto* vu = dynamic_cast<Kp::Vu*> (c)) meters.push_back (vu);
                if (auto* l = dynamic_cast<Kp::Leds*> (c)) leds = l;
                if (auto* t = dynamic_cast<Kp::TubeWindow*> (c)) tube = t;
                if (auto* timer = dynamic_cast<juce::Timer*> (c)) timer->stopTimer();
            }
            paintAll();
        }

        void paintAll()
        {
            juce::Graphics g (window);
            editor->paintEntireComponent (g, false);
        }

        // Moves every meter one step, as their timers would within one frame.
        void step (float level)
        {
            meters[0]->setLevelDb (20.0f * std::log10 (level) + 3.0f);
            meters[1]->setLevelDb (20.0f * std::log10 (level * 0.8f) + 3.0f);
            leds->target = level;
            tube->target = 0.35f + 0.4f * level;
            for (auto* vu : meters)
                vu->timerCallback();
            leds->timerCallback();
            tube->timerCallback();
        }

        KelvaneProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::vector<Kp::Vu*> meters;
        Kp::Leds* leds = nullptr;
        Kp::TubeWindow* tube = nullptr;
        juce::Image window { juce::Image::RGB, 1560, 735, true };
    };

    void BM_WindowFramePlaying (benchmark::State& state)
    {
        PlayingWindow w;
        auto* dirty = new DirtyRegion();
        w.editor->setCachedComponentImage (dirty);
        float level = 0.05f;
        int64_t pixels = 0;
        for (auto _ : state)
        {
            level = level > 1.0f ? 0.05f : level * 1.12f;
            dirty->areas.clear();
            w.step (level);

            juce::RectangleList<int> physical;
            for (const auto& r : dirty->areas)
                physical.addWithoutMerging (r);
            juce::Graphics g (w.window);
            g.reduceClipRegion (physical);
            w.editor->paintEntireComponent (g, false);
            pixels += physical.getBounds().getWidth() * physical.getBounds().getHeight();
        }
        state.counters["repainted px"] = benchmark::Counter ((double) pixels, benchmark::Counter::kAvgIterations);
        w.editor->setCachedComponentImage (nullptr);
    }

    void BM_WindowFullRepaint (benchmark::State& state)
    {
        PlayingWindow w;
        for (auto _ : state)
            w.paintAll();
    }
}

BENCHMARK (BM_WindowFramePlaying)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WindowFullRepaint)->Unit (benchmark::kMicrosecond);
