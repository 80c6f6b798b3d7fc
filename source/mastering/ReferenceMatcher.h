#pragma once

#include "MatchEqDesign.h"
#include "MatchSummary.h"
#include "ReferenceFingerprint.h"
#include "SectionSpectra.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Matches the song being mastered to a reference, beside the audio. The audio thread hands it
// each of KEL AI's windows (mid and side at the match stage's input, and the window's level);
// a thread of its own measures the loudest of them, fits the match curves and designs the
// equaliser; the audio thread picks the gains up when they change. On the audio thread it
// never waits, locks or allocates: a window that arrives while the last one is still being
// measured is left out, and the gains pass through a sequence lock.
class ReferenceMatcher
{
public:
    ReferenceMatcher();
    ~ReferenceMatcher();

    // Not on the audio thread: sizes the windows. At the same rate and window length the song
    // heard so far, and so the design out, are kept (true); otherwise it is measured afresh.
    bool prepare (double sampleRate, int windowLength);
    // Not on the audio thread. The measuring thread runs while there is a reference; without
    // one the gains go flat.
    void setReference (std::optional<ReferenceFingerprint> reference);
    bool hasReference() const noexcept { return referenceSet.load (std::memory_order_relaxed); }

    // Offline renders: every window is measured and the equaliser designed at once, on the
    // thread that processes (which then may wait), so a render is the same every time. Not on
    // the audio thread.
    void setSynchronous (bool synchronous);

    // The audio thread's side.
    void hear (const float* left, const float* right, int numSamples) noexcept;
    void endWindow (float levelDb) noexcept;
    void startAgain() noexcept;   // RE-LISTEN: the song's spectra are measured afresh
    // True, with the gains, when a new design is out since the last call.
    bool takeGains (MatchEqDesign::Gains& mid, MatchEqDesign::Gains& side) noexcept;

    // The newest design, for the readout, the report and the plot: the song's loudest sections
    // as heard before the match, the curves fitted to them, and how far they take the balance.
    // None before the first of KEL AI's windows is measured. Not on the audio thread.
    struct Design
    {
        MatchCurve::Bands songMidDb {}, songSideDb {};
        MatchCurve::Pair curves {};
        MatchSummary summary {};
    };
    std::optional<Design> lastDesign() const;

    // For tests: waits (not on the audio thread) until the windows handed over are measured.
    void waitUntilIdle() const;

private:
    void run();
    bool workOnce();   // what the measuring thread does when there is something to do
    void startThread();
    void stopThread();
    void publish (const MatchEqDesign::Gains& mid, const MatchEqDesign::Gains& side) noexcept;

    double rate = 48000.0;
    int windowLength = 0;

    // Two window buffers: the audio thread fills one while the other may be measured.
    std::vector<float> midBuffer[2], sideBuffer[2];
    int filling = 0, filled = 0;
    bool fillingMono = false;
    std::atomic<bool> windowReady { false };
    int readyBuffer = 0, readySamples = 0;
    float readyLevelDb = -200.0f;
    bool readyMono = false;
    std::atomic<bool> clearRequested { false };

    // Gains out: a sequence lock over atomics (the writer is the measuring thread alone).
    std::atomic<unsigned> sequence { 0 };
    std::array<std::atomic<float>, MatchEqDesign::sections> midOut {}, sideOut {};
    unsigned taken = 0;

    std::mutex referenceLock;   // the message thread and the measuring thread only
    std::optional<ReferenceFingerprint> reference;
    std::atomic<bool> referenceChanged { false }, referenceSet { false };
    SectionSpectra song;

    std::atomic<bool> busy { false }, synchronous { false };
    std::mutex workLock;   // the measuring thread's work, or a synchronous caller's
    mutable std::mutex designLock;   // never taken on the audio thread
    std::optional<Design> design;
    std::atomic<bool> stopping { false };
    std::thread worker;
};
