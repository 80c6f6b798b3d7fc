/*
 * Writes PNG previews of the finished plates and resamples them down to the sizes a user sees.
 * downscale averages by area, and writePreviews saves the tube image, each plate at 1x and 1.5x,
 * and a set of full-resolution crops taken in design pixels and scaled by artScale.
 */
#include "Preview.h"

#include <widgets/FaceLayout.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace art
{
namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::PNGImageFormat png;
    // FileOutputStream writes at the end of an existing file, so the old file is removed first to
    // keep a fresh PNG from being appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && png.writeImageToStream (image, out);
}

struct Crop
{
    const char* name;
    Kp::layout::Box box; // design pixels
};
}

juce::Image downscale (const juce::Image& source, int width, int height)
{
    const int sw = source.getWidth(), sh = source.getHeight();
    const double fx = (double) sw / width, fy = (double) sh / height;
    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    juce::Image out (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);

    // Each output pixel is the coverage-weighted mean of the source pixels under it.
    for (int y = 0; y < height; ++y)
    {
        // [y0, y1) is the span this output row covers in source pixels. With fx = 4/3, output x =
        // 1 covers 1.333 to 2.667: source column 1 weighs 0.667 and column 2 weighs 0.667.
        const double y0 = y * fy, y1 = y0 + fy;
        for (int x = 0; x < width; ++x)
        {
            const double x0 = x * fx, x1 = x0 + fx;
            double sum[3] = {}, weight = 0.0;
            // The upper bound is clipped to the source size, so a span running past the last row
            // only takes what lies inside it.
            for (int sy = (int) y0; sy < std::min (sh, (int) std::ceil (y1)); ++sy)
            {
                const double wy = std::min (y1, sy + 1.0) - std::max (y0, (double) sy);
                for (int sx = (int) x0; sx < std::min (sw, (int) std::ceil (x1)); ++sx)
                {
                    const double w = wy * (std::min (x1, sx + 1.0) - std::max (x0, (double) sx));
                    const auto c = src.getPixelColour (sx, sy);
                    sum[0] += w * c.getRed();
                    sum[1] += w * c.getGreen();
                    sum[2] += w * c.getBlue();
                    weight += w;
                }
            }
            // Dividing by the summed weight gives the mean even where clipping at the border left
            // less than a full pixel of coverage.
            dst.setPixelColour (x, y, juce::Colour ((juce::uint8) std::lround (sum[0] / weight),
                                                    (juce::uint8) std::lround (sum[1] / weight),
                                                    (juce::uint8) std::lround (sum[2] / weight)));
        }
    }
    return out;
}

bool writePreviews (const juce::Image& walnut, const juce::Image& gold, const juce::Image& tube,
                    const juce::File& folder)
{
    using namespace Kp::layout;
    // createDirectory also succeeds when the folder already exists.
    if (! folder.createDirectory())
        return false;
    const Crop crops[] = {
        { "cap", { 185, 240, 130, 130 } },
        { "smallcaps", { 270, 400, 170, 70 } },
        { "meter", { 46, 66, 210, 126 } },
        { "keys", { 480, 84, 510, 80 } },
        { "lowkeys", { 47, 384, 210, 80 } },
        { "screw", { 0, 0, 44, 44 } },
        { "tubewindow", { 860, 214, 102, 132 } },
        { "cheek", { 0, 150, 70, 190 } },
        { "rightedge", { 960, 0, 80, 120 } },
    };
    // Each later write is chained with &&, so after the first failure the remaining files are
    // skipped and false is returned.
    bool ok = writePng (tube, folder.getChildFile ("tube.png"));
    const std::pair<const char*, const juce::Image*> plates[] = { { "walnut", &walnut }, { "gold", &gold } };
    for (auto [name, plate] : plates)
    {
        const juce::String prefix (name);
        ok = ok && writePng (downscale (*plate, designWidth, designHeight), folder.getChildFile (prefix + "_1x.png"));
        const auto oneAndHalf = downscale (*plate, designWidth * 3 / 2, designHeight * 3 / 2);
        ok = ok && writePng (oneAndHalf, folder.getChildFile (prefix + "_1.5x.png"));
        for (const auto& crop : crops)
        {
            // Crop boxes are in design pixels; the plates are at artScale.
            const juce::Rectangle<int> area (crop.box.x * artScale, crop.box.y * artScale, crop.box.w * artScale, crop.box.h * artScale);
            ok = ok && writePng (plate->getClippedImage (area), folder.getChildFile (prefix + "_" + crop.name + ".png"));
        }
    }
    return ok;
}
}
