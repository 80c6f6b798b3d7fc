#include "MasterPlot.h"
#include "PngFile.h"
#include "mastering/TargetMode.h"
#include "plugin/ParameterLayout.h"
#include "widgets/Fonts.h"

#include <cmath>

namespace MasterPlot
{
namespace
{
    // The black-and-gold faceplate's palette.
    const juce::Colour page { 0xFF121213 }, panel { 0xFF1B1B1D }, grid { 0xFF2E2D2B }, ink { 0xFFE8DFC8 },
                       muted { 0xFF9A9282 }, gold { 0xFFD4AF5A }, amber { 0xFFF6A43A }, original { 0xFF8FA3B8 },
                       glueColour { 0xFFE0741E }, limiterColour { 0xFFFF5A5F }, target { 0xFF43D8A4 },
                       referenceColour { 0xFF7CC8F2 };

    juce::Font plateFont (float h) { return Kp::makeFont (Kp::plate, h, 0.6f); }
    juce::Font monoFont (float h) { return Kp::monoFont (h, false); }

    void text (juce::Graphics& g, const juce::String& s, float x, float y, const juce::Font& f, juce::Colour c,
               juce::Justification j = juce::Justification::centredLeft, float w = 600.0f)
    {
        g.setColour (c);
        g.setFont (f);
        g.drawText (s, juce::Rectangle<float> (x, y - f.getHeight() * 0.5f, w, f.getHeight() + 2.0f), j, false);
    }

    void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& heading)
    {
        g.setColour (panel);
        g.fillRoundedRectangle (area.expanded (10.0f, 8.0f).withTrimmedTop (-18.0f), 6.0f);
        text (g, heading.toUpperCase(), area.getX(), area.getY() - 16.0f, plateFont (12.0f), gold);
    }

    // Grid lines across a panel with their labels at the left.
    void horizontalGrid (juce::Graphics& g, juce::Rectangle<float> area, float top, float bottom, float step,
                         const juce::String& unit)
    {
        for (float v = top; v >= bottom - 0.001f; v -= step)
        {
            const float y = juce::jmap (v, top, bottom, area.getY(), area.getBottom());
            g.setColour (grid);
            g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
            text (g, juce::String ((int) std::lround (v)) + (v == top ? " " + unit : juce::String()), area.getX() - 66.0f, y,
                  monoFont (11.0f), muted, juce::Justification::centredRight, 60.0f);
        }
    }

    void timeGrid (juce::Graphics& g, const Layout& layout, juce::Rectangle<float> area, bool labels)
    {
        const double span = layout.seconds;
        const double step = span > 600 ? 60.0 : span > 240 ? 30.0 : span > 90 ? 15.0 : span > 30 ? 5.0 : 2.0;
        for (double t = 0.0; t <= span + 1e-6; t += step)
        {
            const float x = layout.timeX (area, t);
            g.setColour (grid);
            g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
            if (labels)
                text (g, minutesSeconds (t), x - 30.0f, area.getBottom() + 12.0f, monoFont (11.0f), muted,
                      juce::Justification::centred, 60.0f);
        }
    }

    juce::Path curve (const std::vector<juce::Point<float>>& points)
    {
        juce::Path p;
        bool started = false;
        for (const auto& pt : points)
        {
            if (! std::isfinite (pt.y))
            {
                started = false;
                continue;
            }
            if (started)
                p.lineTo (pt);
            else
                p.startNewSubPath (pt);
            started = true;
        }
        return p;
    }

    juce::String db (double v, const char* unit, int places = 1)
    {
        return std::isfinite (v) ? juce::String (v, places) + " " + unit : juce::String ("-inf ") + unit;
    }
}

juce::String minutesSeconds (double seconds)
{
    const int s = (int) std::lround (seconds);
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}

float Layout::timeX (const juce::Rectangle<float>& area, double t) const
{
    return area.getX() + (float) (t / juce::jmax (1e-6, seconds)) * area.getWidth();
}

float Layout::loudnessY (float lufs) const
{
    return juce::jmap (juce::jlimit (loudnessBottom, loudnessTop, lufs), loudnessTop, loudnessBottom, loudness.getY(), loudness.getBottom());
}

float Layout::reductionY (float db) const
{
    return juce::jmap (juce::jlimit (reductionBottom, 0.0f, db), 0.0f, reductionBottom, reduction.getY(), reduction.getBottom());
}

float Layout::frequencyX (const juce::Rectangle<float>& area, double hz) const
{
    return area.getX() + (float) (std::log (hz / 20.0) / std::log (1000.0)) * area.getWidth();
}

Layout layoutFor (const RenderTrace& trace)
{
    Layout l;
    l.loudness = { 100.0f, 230.0f, 1460.0f, 290.0f };
    l.reduction = { 100.0f, 575.0f, 1460.0f, 130.0f };
    l.spectrum = { 100.0f, 765.0f, 860.0f, 190.0f };
    l.difference = { 1060.0f, 765.0f, 500.0f, 190.0f };
    l.seconds = trace.points().empty() ? 1.0 : trace.points().back().seconds;
    return l;
}

juce::Image draw (const RenderReport& report, const RenderTrace& trace, const juce::String& title)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (page);
    const auto l = layoutFor (trace);
    const auto& mode = targetModeTable[(size_t) juce::jlimit (0, numTargetModes - 1, report.modeIndex)];
    // With a reference (and KEL AI on), its loudness is the goal and its lower true peak the ceiling.
    const bool toReference = report.reference.has_value() && report.kel;
    const auto targetName = toReference ? juce::String ("Reference") : targetModeChoiceNames()[report.modeIndex];
    const float goalLufs = toReference ? report.reference->integratedLufs : mode.loudnessTargetLufs;
    const float ceilingDb = toReference ? std::min (mode.peakTargetDb, report.reference->truePeakDbtp) : mode.peakTargetDb;

    // Header: what was mastered, the figures, the settings and KEL AI's decisions.
    text (g, "KELVANE", 40.0f, 34.0f, Kp::makeFont (Kp::title, 40.0f, 1.0f), ink);
    text (g, title, 190.0f, 36.0f, plateFont (16.0f), gold, juce::Justification::centredLeft, 1350.0f);
    const auto& in = report.render.input;
    const auto& out = report.render.output;
    const juce::String figures[] {
        "INPUT  " + db (in.integratedLufs, "LUFS") + "   LRA " + db (in.loudnessRangeLu, "LU") + "   TRUE PEAK " + db (in.truePeakDbtp, "dBTP")
            + "   PLR " + db (in.truePeakDbtp - in.integratedLufs, "dB"),
        "OUTPUT " + db (out.integratedLufs, "LUFS") + "   LRA " + db (out.loudnessRangeLu, "LU") + "   TRUE PEAK " + db (out.truePeakDbtp, "dBTP")
            + "   PLR " + db (out.truePeakDbtp - out.integratedLufs, "dB"),
        (toReference ? "REFERENCE " + juce::String::fromUTF8 (report.reference->name.c_str()) : "TARGET " + targetName) + ": "
            + juce::String (goalLufs, 1) + " LUFS, peaks under " + juce::String (ceilingDb, 1)
            + " dBTP   " + (report.delivery.isNotEmpty() ? report.delivery : juce::String()),
    };
    // KEL AI says so in the header when it stopped short of the goal.
    const auto held = report.kel && report.kelauto ? report.used().heldMessage() : juce::String();
    for (int i = 0; i < 3; ++i)
        text (g, figures[i], 42.0f, 76.0f + 20.0f * (float) i, monoFont (14.0f), i == 1 ? amber : ink, juce::Justification::centredLeft, 1500.0f);
    if (held.isNotEmpty())
        text (g, "-  " + held.toUpperCase(), 42.0f + Kp::fontcompat::stringWidth (monoFont (14.0f), figures[2]) + 18.0f, 116.0f,
              monoFont (14.0f), limiterColour, juce::Justification::centredLeft, 900.0f);
    juce::StringArray words;
    if (! report.kel)
        words.add ("KEL AI is off: the tube stage and the target's curve, glue and trim did the work.");
    else
        words = report.explanation();
    // Three lines fit; with a reference, the last says what the match did and where it fell short.
    if (report.kel && report.referenceMatch && words.size() > 3)
    {
        const auto lines = report.referenceMatch->lines();
        const auto& last = lines[lines.size() - 1];
        words.set (2, last.startsWith ("Where it fell short") ? lines[0].upToFirstOccurrenceOf ("; the width", false, false) + ". " + last : lines[0]);
    }
    for (int i = 0; i < juce::jmin (3, words.size()); ++i)
        text (g, words[i], 42.0f, 142.0f + 18.0f * (float) i, plateFont (13.0f), muted, juce::Justification::centredLeft, 1520.0f);

    // Loudness over time.
    drawPanel (g, l.loudness, "Short-term loudness (LUFS): input and output, the target, KEL AI's loudest sections");
    for (const auto& s : trace.loudestSections())
    {
        g.setColour (amber.withAlpha (0.10f));
        const float x0 = l.timeX (l.loudness, s.start), x1 = l.timeX (l.loudness, s.end);
        g.fillRect (juce::Rectangle<float> (x0, l.loudness.getY(), juce::jmax (1.0f, x1 - x0), l.loudness.getHeight()));
    }
    horizontalGrid (g, l.loudness, l.loudnessTop, l.loudnessBottom, 5.0f, "LUFS");
    timeGrid (g, l, l.loudness, true);
    std::vector<juce::Point<float>> inputCurve, outputCurve, glueCurve, limiterCurve;
    for (const auto& p : trace.points())
    {
        const float x = l.timeX (l.loudness, p.seconds);
        inputCurve.push_back ({ x, std::isfinite (p.inputShortTermLufs) && p.inputShortTermLufs > -70.0f ? l.loudnessY (p.inputShortTermLufs) : NAN });
        outputCurve.push_back ({ x, std::isfinite (p.outputShortTermLufs) && p.outputShortTermLufs > -70.0f ? l.loudnessY (p.outputShortTermLufs) : NAN });
        glueCurve.push_back ({ x, l.reductionY (p.glueDb) });
        limiterCurve.push_back ({ x, l.reductionY (p.limiterDb) });
    }
    const float targetY = l.loudnessY (goalLufs);
    juce::Path targetLine;
    targetLine.startNewSubPath (l.loudness.getX(), targetY);
    targetLine.lineTo (l.loudness.getRight(), targetY);
    juce::Path dashed;
    const float dashes[] { 8.0f, 6.0f };
    juce::PathStrokeType (1.5f).createDashedStroke (dashed, targetLine, dashes, 2);
    g.setColour (target);
    g.fillPath (dashed);
    text (g, targetName + " " + juce::String (goalLufs, 1), l.loudness.getRight() - 200.0f, targetY - 10.0f,
          monoFont (11.0f), target, juce::Justification::centredRight, 195.0f);
    g.setColour (original);
    g.strokePath (curve (inputCurve), juce::PathStrokeType (1.6f));
    g.setColour (amber);
    g.strokePath (curve (outputCurve), juce::PathStrokeType (2.2f));
    text (g, "INPUT", l.loudness.getX() + 10.0f, l.loudness.getBottom() - 14.0f, plateFont (12.0f), original);
    text (g, "OUTPUT", l.loudness.getX() + 70.0f, l.loudness.getBottom() - 14.0f, plateFont (12.0f), amber);

    // Gain reduction.
    drawPanel (g, l.reduction, "Gain reduction (dB): glue compressor and limiter");
    horizontalGrid (g, l.reduction, 0.0f, l.reductionBottom, 3.0f, "dB");
    timeGrid (g, l, l.reduction, true);
    g.setColour (glueColour);
    g.strokePath (curve (glueCurve), juce::PathStrokeType (1.6f));
    g.setColour (limiterColour);
    g.strokePath (curve (limiterCurve), juce::PathStrokeType (1.6f));
    text (g, "GLUE", l.reduction.getRight() - 130.0f, l.reduction.getBottom() - 14.0f, plateFont (12.0f), glueColour);
    text (g, "LIMITER", l.reduction.getRight() - 80.0f, l.reduction.getBottom() - 14.0f, plateFont (12.0f), limiterColour);

    // Spectra and their difference, on a log frequency axis.
    const auto& centres = RenderTrace::bandCentres();
    const auto inSpectrum = trace.inputSpectrumDb(), outSpectrum = trace.outputSpectrumDb();
    const auto frequencyGrid = [&] (juce::Rectangle<float> area)
    {
        for (double hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
        {
            const float x = l.frequencyX (area, hz);
            g.setColour (grid);
            g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
            text (g, hz >= 1000.0 ? juce::String ((int) (hz / 1000.0)) + "k" : juce::String ((int) hz), x - 30.0f,
                  area.getBottom() + 12.0f, monoFont (11.0f), muted, juce::Justification::centred, 60.0f);
        }
    };
    const auto& match = report.referenceMatch;
    drawPanel (g, l.spectrum, match ? "Average spectrum (dB, sixth-octave bands): input, output and the reference (blue, level set to the output's)"
                                    : "Average spectrum (dB, sixth-octave bands): input and output");
    horizontalGrid (g, l.spectrum, l.spectrumTop, l.spectrumBottom, 15.0f, "dB");
    frequencyGrid (l.spectrum);
    std::vector<juce::Point<float>> inPoints, outPoints, diffPoints;
    for (size_t k = 0; k < centres.size(); ++k)
    {
        const auto y = [&] (double v) { return juce::jmap ((float) juce::jlimit ((double) l.spectrumBottom, (double) l.spectrumTop, v),
                                                           l.spectrumTop, l.spectrumBottom, l.spectrum.getY(), l.spectrum.getBottom()); };
        inPoints.push_back ({ l.frequencyX (l.spectrum, centres[k]), y (inSpectrum[k]) });
        outPoints.push_back ({ l.frequencyX (l.spectrum, centres[k]), y (outSpectrum[k]) });
        const double difference = juce::jlimit (-l.differenceRange, l.differenceRange, (float) (outSpectrum[k] - inSpectrum[k]));
        diffPoints.push_back ({ l.frequencyX (l.difference, centres[k]),
                                juce::jmap ((float) difference, l.differenceRange, -l.differenceRange, l.difference.getY(), l.difference.getBottom()) });
    }
    g.setColour (original);
    g.strokePath (curve (inPoints), juce::PathStrokeType (1.6f));
    g.setColour (amber);
    g.strokePath (curve (outPoints), juce::PathStrokeType (2.0f));

    if (match)
    {
        // The reference's mid in third-octave bands, moved to the output's level over 63 Hz to
        // 16 kHz (half the bands' width: 3 dB less a band), so only the balance is compared.
        const auto level = [&] (double hz, const std::vector<double>& spectrum) {
            size_t nearest = 0;
            for (size_t k = 0; k < centres.size(); ++k)
                if (std::abs (std::log (centres[k] / hz)) < std::abs (std::log (centres[nearest] / hz)))
                    nearest = k;
            return spectrum[nearest];
        };
        double offset = 0.0;
        int counted = 0;
        for (int b = ThirdOctaveBands::bandOf (63.0); b <= ThirdOctaveBands::bandOf (16000.0); ++b, ++counted)
            offset += level (ThirdOctaveBands::centreHz (b), outSpectrum) - (match->reference.midDb[(size_t) b] - 3.0);
        offset /= std::max (counted, 1);
        std::vector<juce::Point<float>> refPoints;
        for (int b = 0; b < ThirdOctaveBands::count; ++b)
            if (match->reference.midDb[(size_t) b] > -150.0f)
                refPoints.push_back ({ l.frequencyX (l.spectrum, ThirdOctaveBands::centreHz (b)),
                                       juce::jmap ((float) juce::jlimit ((double) l.spectrumBottom, (double) l.spectrumTop,
                                                                         match->reference.midDb[(size_t) b] - 3.0 + offset),
                                                   l.spectrumTop, l.spectrumBottom, l.spectrum.getY(), l.spectrum.getBottom()) });
        g.setColour (referenceColour);
        g.strokePath (curve (refPoints), juce::PathStrokeType (1.6f));
    }

    drawPanel (g, l.difference, match ? "Output minus input (dB), and the match curve (blue, mid)" : "Output minus input (dB)");
    horizontalGrid (g, l.difference, l.differenceRange, -l.differenceRange, 6.0f, "dB");
    frequencyGrid (l.difference);
    g.setColour (gold);
    g.strokePath (curve (diffPoints), juce::PathStrokeType (2.2f));
    if (match && match->design)
    {
        std::vector<juce::Point<float>> curvePoints;
        for (int b = 0; b < ThirdOctaveBands::count; ++b)
            curvePoints.push_back ({ l.frequencyX (l.difference, ThirdOctaveBands::centreHz (b)),
                                     juce::jmap (juce::jlimit (-l.differenceRange, l.differenceRange, match->matchAmount * match->design->curves.mid[(size_t) b]),
                                                 l.differenceRange, -l.differenceRange, l.difference.getY(), l.difference.getBottom()) });
        g.setColour (referenceColour);
        g.strokePath (curve (curvePoints), juce::PathStrokeType (1.8f));
    }
    return image;
}

juce::String write (const juce::Image& image, const juce::File& target)
{
    if (! target.getParentDirectory().isDirectory())
        return "cannot write the plot: no folder " + target.getParentDirectory().getFullPathName();
    return writePngAtomically (image, target);
}

juce::Image drawAlbum (const std::vector<AlbumSong>& songs, double targetLufs, const juce::String& title)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (page);
    text (g, "KELVANE", 40.0f, 34.0f, Kp::makeFont (Kp::title, 40.0f, 1.0f), ink);
    text (g, title, 190.0f, 36.0f, plateFont (16.0f), gold, juce::Justification::centredLeft, 1350.0f);

    // Three rows of bars, one bar per song: integrated loudness, range and true peak.
    struct Row { const char* heading; float top, bottom; std::function<double (const AlbumSong&)> value; const char* unit; };
    const Row rows[] {
        { "Integrated loudness (LUFS)", -5.0f, -30.0f, [] (const AlbumSong& s) { return s.integratedLufs; }, "LUFS" },
        { "Loudness range (LU)", 20.0f, 0.0f, [] (const AlbumSong& s) { return s.rangeLu; }, "LU" },
        { "True peak (dBTP)", 0.0f, -15.0f, [] (const AlbumSong& s) { return s.truePeakDbtp; }, "dBTP" },
    };
    const float rowHeight = 230.0f;
    for (int r = 0; r < 3; ++r)
    {
        const juce::Rectangle<float> area (100.0f, 130.0f + (float) r * (rowHeight + 60.0f), 1460.0f, rowHeight);
        drawPanel (g, area, rows[r].heading);
        horizontalGrid (g, area, rows[r].top, rows[r].bottom, (rows[r].top - rows[r].bottom) / 5.0f, rows[r].unit);
        if (r == 0 && std::isfinite (targetLufs))
        {
            const float y = juce::jmap ((float) targetLufs, rows[r].top, rows[r].bottom, area.getY(), area.getBottom());
            g.setColour (target);
            g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
        }
        const float slot = area.getWidth() / (float) juce::jmax<size_t> (1, songs.size());
        for (size_t i = 0; i < songs.size(); ++i)
        {
            const double v = rows[r].value (songs[i]);
            const float x = area.getX() + slot * (float) i + slot * 0.2f;
            const float zero = area.getBottom();
            const float y = std::isfinite (v) ? juce::jmap ((float) juce::jlimit ((double) rows[r].bottom, (double) rows[r].top, v),
                                                           rows[r].top, rows[r].bottom, area.getY(), area.getBottom())
                                              : zero;
            g.setColour (amber);
            g.fillRect (juce::Rectangle<float> (x, y, slot * 0.6f, zero - y));
            text (g, db (v, rows[r].unit), x, y - 10.0f, monoFont (12.0f), ink, juce::Justification::centredLeft, slot);
            if (r == 2)
                text (g, songs[i].name, x, area.getBottom() + 14.0f, plateFont (12.0f), muted, juce::Justification::centredLeft, slot);
        }
    }
    return image;
}
}
