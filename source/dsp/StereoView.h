#pragma once

// One block as the stereo-linked stages see it: the left (or only) channel and the right one,
// which is nullptr for mono. Mono is one channel, not two equal pointers.
template <typename Sample>
struct BasicStereoView
{
    Sample* left;
    Sample* right;
    int numSamples;

    bool isMono() const noexcept { return right == nullptr; }
    // The channel a linked stage reads second: the right one, or the only one in mono.
    Sample* last() const noexcept { return right != nullptr ? right : left; }
};

using StereoView = BasicStereoView<float>;
using ConstStereoView = BasicStereoView<const float>;
