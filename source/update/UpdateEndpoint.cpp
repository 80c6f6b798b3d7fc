/*
 * Decides where the feed is fetched from and which links are accepted. feedUrl takes the
 * environment override only when isAllowedLink passes it. resolveLink puts links from the feed
 * that start with "/" onto the endpoint host over https.
 */
#include "UpdateEndpoint.h"

namespace qvupdate
{
    juce::String feedUrl()
    {
        const auto custom = juce::SystemStats::getEnvironmentVariable ("QUORVEL_UPDATE_FEED", {}).trim();
        if (custom.isNotEmpty() && isAllowedLink (custom))
            return custom;
        return juce::String ("https://") + endpointHost + "/updates.json";
    }

    bool isAllowedLink (const juce::String& link)
    {
        for (auto* prefix : { "https://", "http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/" })
            if (link.startsWithIgnoreCase (prefix))
                return true;
        return false;
    }

    juce::String resolveLink (const juce::String& link)
    {
        return link.startsWith ("/") ? juce::String ("https://") + endpointHost + link : link;
    }

    juce::String platformKey()
    {
       #if JUCE_WINDOWS
        return "win";
       #elif JUCE_MAC
        return "mac";
       #else
        return "linux";
       #endif
    }
}
