// The update feed and the two JSON files in the shared folder, as the service reads them:
// the same bytes are tried as a downloaded feed, as the cached feed file and as the state file.
// Nothing may crash, and a version skipped afterwards must be stored and read back.
#include "FuzzCheck.h"
#include "update/JsonFiles.h"
#include "update/Offer.h"
#include "update/UserState.h"
#include "update/Versions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
    const juce::String products[] = { "kelvane", "", "products", "schema" };
    const juce::String platforms[] = { "linux", "mac", "windows", "" };

    void tryFeed (const juce::var& feed)
    {
        if (! qvupdate::isValidFeed (feed))
            return;
        for (const auto& product : products)
            for (const auto& platform : platforms)
            {
                const auto offer = qvupdate::findOffer (feed, product, platform);
                if (offer.isValid())
                {
                    FUZZ_CHECK (offer.productId.isNotEmpty());
                    const int c = qvupdate::compareVersions (offer.version, "1.3.1");
                    FUZZ_CHECK (c >= -1 && c <= 1 && c == -qvupdate::compareVersions ("1.3.1", offer.version));
                }
            }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The shared folder of this run only.
    static const auto folder = juce::File::createTempFile ("kelvane-fuzz-updates");
    folder.createDirectory();
    setenv ("QUORVEL_UPDATE_DIR", folder.getFullPathName().toRawUTF8(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{

    // As downloaded: the body's bytes.
    tryFeed (qvupdate::parseJsonBytes (data, size));

    // Any text as a version number (feed strings are valid text once parsed).
    const auto* chars = reinterpret_cast<const char*> (data);
    const int length = (int) (std::find (chars, chars + std::min (size, (std::size_t) 4096), '\0') - chars);
    if (juce::CharPointer_UTF8::isValidString (chars, length))
    {
        const auto text = juce::String::fromUTF8 (chars, length);
        qvupdate::parseVersion (text);
        const int c = qvupdate::compareVersions (text, "1.3.1");
        FUZZ_CHECK (c >= -1 && c <= 1);
    }

    // As the cached feed and as the user's state, read from the shared folder.
    qvupdate::feedCacheFile().replaceWithData (data, size);
    tryFeed (qvupdate::readJsonFile (qvupdate::feedCacheFile()));

    qvupdate::stateFile().replaceWithData (data, size);
    FUZZ_CHECK (qvupdate::isJsonObject (qvupdate::loadState()));
    qvupdate::updatesEnabled();
    qvupdate::isSkipped ("kelvane", "1.3.1");
    qvupdate::skipVersion ("kelvane", "2.0.1");
    FUZZ_CHECK (qvupdate::isSkipped ("kelvane", "2.0.1"));
    FUZZ_CHECK (qvupdate::loadState()["skipped"]["kelvane"].toString() == "2.0.1");
    return 0;
}
