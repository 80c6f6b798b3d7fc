/*
 * Turns a parsed update feed into the offer for one product on one platform. findOffer checks the
 * feed's shape, looks up products[productId][platform], and copies fields from the product and
 * from that release into an Offer. Links starting with "/" are resolved against the endpoint. The
 * offer is returned only when isValid accepts it, else an empty one.
 */
#include "Offer.h"
#include "JsonFiles.h"
#include "UpdateEndpoint.h"
#include "Versions.h"

namespace qvupdate
{
    bool Offer::isValid() const
    {
        // Comparing against "0" refuses versions that parse to all zeros, such as "0.0" or text
        // with no leading digit, because pieces that are missing or not numbers count as 0.
        return productId.isNotEmpty() && version.isNotEmpty() && compareVersions (version, "0") > 0 && isAllowedLink (url);
    }

    bool isValidFeed (const juce::var& feed)
    {
        if (! isJsonObject (feed))
            return false;
        const auto& schema = feed["schema"];
        // The type checks refuse a string "1". The int64 cast truncates a double, so any number
        // whose integer part is 1 passes.
        return (schema.isInt() || schema.isInt64() || schema.isDouble()) && (juce::int64) schema == 1
               && isJsonObject (feed["products"]);
    }

    Offer findOffer (const juce::var& feed, const juce::String& productId, const juce::String& platform)
    {
        if (! isValidFeed (feed) || productId.isEmpty())
            return {};

        const auto product = feed["products"][juce::Identifier (productId)];
        if (! isJsonObject (product))
            return {};
        const auto release = product[juce::Identifier (platform)];
        if (! isJsonObject (release))
            return {};

        Offer offer;
        offer.productId = productId;
        offer.name = product.hasProperty ("name") ? product["name"].toString() : productId;
        offer.page = resolveLink (product["page"].toString());
        offer.date = product["date"].toString();
        // A missing "critical" reads as false.
        offer.critical = product.hasProperty ("critical") && (bool) product["critical"];
        if (const auto* notes = product["notes"].getArray())
            for (const auto& line : *notes)
                if (const auto text = line.toString().trim(); text.isNotEmpty())
                    offer.notes.add (text);
        offer.version = release["version"].toString().trim();
        offer.url = resolveLink (release["url"].toString().trim());
        offer.sha256 = release["sha256"].toString().trim().toLowerCase();
        // A missing size becomes 0.
        offer.size = release.hasProperty ("size") ? (juce::int64) release["size"] : 0;

        // The product page is optional, so a disallowed page is dropped instead of failing the
        // offer. The download url is different: isValid checks it and refuses the whole offer.
        if (! isAllowedLink (offer.page))
            offer.page = {};

        return offer.isValid() ? offer : Offer {};
    }
}
