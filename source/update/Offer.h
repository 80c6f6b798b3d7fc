#pragma once

#include <juce_core/juce_core.h>

namespace qvupdate
{
    // One product's release for one platform, as read from the feed.
    struct Offer
    {
        juce::String productId, name, version, url, page, sha256, date;
        juce::int64 size = 0;
        juce::StringArray notes;
        bool critical = false;

        // A product id, a version above "0" and an allowed download link.
        bool isValid() const;
    };

    // A JSON object with "schema" 1 and a "products" object.
    bool isValidFeed (const juce::var& feed);

    // The offer for the product on the platform, or an empty offer.
    Offer findOffer (const juce::var& feed, const juce::String& productId, const juce::String& platform);
}
