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

juce::String writePngAtomically (const juce::Image& image, const juce::File& target)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        juce::PNGImageFormat png;
        const bool written = out.openedOk() && png.writeImageToStream (image, out);
        out.flush();
        if (! written || out.getStatus().failed())
            return "could not write " + target.getFullPathName();
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return "could not move the picture into place at " + target.getFullPathName();
    return {};
}
