#include "KelvaneEditor.h"
#include "engine/KelvaneProcessor.h"
#include "engine/ParameterIds.h"
#include "widgets/FaceLayout.h"

KelvaneEditor::KelvaneEditor (KelvaneProcessor& p)
    : KxEditorBase (p), processor (p)
{
    face.setInterceptsMouseClicks (false, true);

    look.setFinish (Kp::makeFinish (isWalnut()));

    auto texts = Kp::makePlateTexts();
    for (auto& t : texts)
        t.text = t.text.replace ("@VER@", JucePlugin_VersionString);
    face.setTexts (std::move (texts));
    face.repaint();

    rack.addAndMakeVisible (face);

    setDesignSize (Kp::layout::designWidth, Kp::layout::designHeight);
}

KelvaneEditor::~KelvaneEditor() = default;

void KelvaneEditor::resized()
{
    KxEditorBase::resized();
    face.setBounds (0, 0, rack.getWidth(), rack.getHeight());
}

bool KelvaneEditor::isWalnut() const
{
    return (bool) processor.parameters.state.getProperty (StateProperty::walnut, false);
}

void KelvaneEditor::switchFinish()
{
    const bool walnut = ! isWalnut();
    processor.parameters.state.setProperty (StateProperty::walnut, walnut, nullptr);
    look.setFinish (Kp::makeFinish (walnut));
}
