/*
 * Renders three pictures with the art:: makers and saves each as a JPEG in an output folder
 * resolved against the working directory. With a preview folder, it also passes the three pictures
 * to art::writePreviews. The folder is created before any rendering, all three pictures are built
 * before any write, and previews are written only after every JPEG succeeds. Exit status is 2 for
 * bad arguments, 1 for any folder or write failure, and 0 otherwise.
 */
#include "Plates.h"
#include "Preview.h"
#include "TubePicture.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

// Writes kv_walnut.jpg, kv_gold.jpg and tube.jpg into OUTPUT_FOLDER; with --preview, also
// PNG previews for looking at them.
namespace
{
constexpr float jpegQuality = 0.9f;

// Written beside the target and moved into place, so a build never sees half a picture.
bool writeJpeg (const juce::Image& image, const juce::File& file)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (jpegQuality);
    // JUCE places the temporary beside the target, so the final move stays on one volume; an early
    // return deletes the temporary.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! jpeg.writeImageToStream (image, out))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

int usage()
{
    std::cerr << "usage: kelvane-artwork OUTPUT_FOLDER [--preview PREVIEW_FOLDER]\n";
    return 2;
}
}

int main (int argc, char** argv)
{
    // Only "OUTPUT_FOLDER" or "OUTPUT_FOLDER --preview PREVIEW_FOLDER" is accepted; three
    // arguments, or any other flag, print the usage line.
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--preview"))
        return usage();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "kelvane-artwork: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto walnut = art::makeWalnutPlate();
    const auto gold = art::makeGoldPlate();
    const auto tube = art::makeTubePicture();

    const bool ok = writeJpeg (walnut, folder.getChildFile ("kv_walnut.jpg"))
                 && writeJpeg (gold, folder.getChildFile ("kv_gold.jpg"))
                 && writeJpeg (tube, folder.getChildFile ("tube.jpg"));
    if (! ok)
    {
        std::cerr << "kelvane-artwork: could not write the pictures into " << folder.getFullPathName() << "\n";
        return 1;
    }
    if (argc == 4 && ! art::writePreviews (walnut, gold, tube, cwd.getChildFile (argv[3])))
    {
        std::cerr << "kelvane-artwork: could not write the previews into " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
