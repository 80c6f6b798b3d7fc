#pragma once

#include "KxEditorBase.h"
#include "widgets/Face.h"
#include "widgets/Look.h"

class KelvaneProcessor;

// The plug-in window: the faceplate in the finish stored with the processor's state.
class KelvaneEditor : public KxEditorBase
{
public:
    explicit KelvaneEditor (KelvaneProcessor& processor);
    ~KelvaneEditor() override;

    void resized() override;

    // Switches between the black-and-gold and the walnut-and-aluminium finish and stores the
    // choice with the plug-in's state. The FINISH key calls it.
    void switchFinish();

    const Kp::Look& getLook() const noexcept { return look; }
    Kp::Face& getFace() noexcept { return face; }

private:
    bool isWalnut() const;

    KelvaneProcessor& processor;
    Kp::Look look;
    Kp::Face face { look };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneEditor)
};
