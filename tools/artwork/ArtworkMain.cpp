#include <widgets/FaceLayout.h>

#include <juce_graphics/juce_graphics.h>

#include <iostream>

// Writes kv_walnut.jpg, kv_gold.jpg and tube.jpg into the folder given as the only argument.
namespace
{
bool writeJpeg (const juce::Image& image, const juce::File& file, float quality)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (quality);
    auto temp = file.getSiblingFile (file.getFileName() + ".part");
    temp.deleteFile();
    {
        juce::FileOutputStream out (temp);
        if (! out.openedOk() || ! jpeg.writeImageToStream (image, out))
            return false;
    }
    return temp.moveFileTo (file);
}

juce::Image flatPlate (juce::Colour base)
{
    using namespace Kp::layout;
    juce::Image image (juce::Image::RGB, designWidth * artScale, designHeight * artScale, true);
    juce::Graphics g (image);
    g.fillAll (base);
    g.addTransform (juce::AffineTransform::scale ((float) artScale));
    for (auto& cap : knobCaps)
    {
        g.setColour (juce::Colour (cap.colour));
        g.fillEllipse (cap.x - cap.radius, cap.y - cap.radius, cap.radius * 2, cap.radius * 2);
    }
    return image;
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kelvane-artwork OUTPUT_FOLDER\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI* noGui = nullptr;
    juce::ignoreUnused (noGui);
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::Image tube (juce::Image::RGB, 480, 600, true);
    juce::Graphics (tube).fillAll (juce::Colour (0xff201510));

    const bool ok = writeJpeg (flatPlate (juce::Colour (0xffb8bbbe)), folder.getChildFile ("kv_walnut.jpg"), 0.9f)
                 && writeJpeg (flatPlate (juce::Colour (0xff141416)), folder.getChildFile ("kv_gold.jpg"), 0.9f)
                 && writeJpeg (tube, folder.getChildFile ("tube.jpg"), 0.9f);
    if (! ok)
    {
        std::cerr << "kelvane-artwork: could not write the pictures into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
