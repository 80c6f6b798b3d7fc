#include "EditorSnapshot.h"

#include "plugin/KelvaneProcessor.h"

juce::Image renderEditor (KelvaneProcessor& processor, float scale, const std::function<void()>& whileOpen)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return {};

    editor->setSize ((int) std::lround (1040.0 * scale), (int) std::lround (490.0 * scale));
    // Deliver the look's finish broadcast and attachment updates before drawing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    if (whileOpen)
        whileOpen();

    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    return image;
}
