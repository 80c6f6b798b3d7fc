// The faceplate's drawing cost at the largest window size (scale 1.5): a repaint once its
// cache exists, and building that cache.
#include "widgets/Face.h"

#include <benchmark/benchmark.h>

namespace
{
    std::vector<Kp::PlateText> faceTexts()
    {
        auto texts = Kp::makePlateTexts();
        for (auto& t : texts)
            t.text = t.text.replace ("@VER@", "1.3.1");
        return texts;
    }

    void paintFace (Kp::Face& face, juce::Image& target, float scale)
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        face.paintEntireComponent (g, false);
    }

    void BM_FaceRepaintFromCache (benchmark::State& state, bool walnut)
    {
        Kp::Look look;
        look.setFinish (Kp::makeFinish (walnut));
        Kp::Face face (look);
        face.setTexts (faceTexts());
        face.setSize (1040, 490);
        juce::Image target (juce::Image::RGB, 1560, 735, false);
        paintFace (face, target, 1.5f);       // builds the cache

        for (auto _ : state)
            paintFace (face, target, 1.5f);
    }

    void BM_FaceCacheBuild (benchmark::State& state, bool walnut)
    {
        Kp::Look look;
        look.setFinish (Kp::makeFinish (walnut));
        Kp::Face face (look);
        face.setTexts (faceTexts());
        face.setSize (1040, 490);
        juce::Image target (juce::Image::RGB, 1560, 735, false);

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
