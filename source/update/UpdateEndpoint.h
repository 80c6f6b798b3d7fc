#pragma once

#include <juce_core/juce_core.h>

// Where the maker's update feed lives, and which links the checker accepts.
namespace qvupdate
{
    // The maker's update endpoint: the default feed, links starting with "/", error texts.
    inline constexpr const char* endpointHost = "updates.quorvel.com";

    // The feed URL: QUORVEL_UPDATE_FEED when set to an allowed link, else the default.
    juce::String feedUrl();

    // https:// anywhere; plain http:// only to 127.0.0.1 or localhost (for testing).
    bool isAllowedLink (const juce::String& link);

    // A link starting with "/" is made absolute on the maker's endpoint.
    juce::String resolveLink (const juce::String& link);

    // The key of this build's platform in the feed: "win", "mac" or "linux".
    juce::String platformKey();
}
