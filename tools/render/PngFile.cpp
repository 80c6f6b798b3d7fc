#include "PngFile.h"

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
