// Test helper: calls skipVersion for one product many times, checking after each call that
// its own entry survived the other process's writes. Arguments: folder product rounds.
#include "update/UserState.h"

#include <cstdlib>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;
    setenv ("QUORVEL_UPDATE_DIR", argv[1], 1);
    const juce::String product (argv[2]);
    const int rounds = juce::String (argv[3]).getIntValue();

    for (int i = 0; i < rounds; ++i)
    {
        const auto version = "1.0." + juce::String (i);
        qvupdate::skipVersion (product, version);
        if (qvupdate::loadState()["skipped"][juce::Identifier (product)].toString() != version)
        {
            std::cerr << "lost " << version << '\n';
            return 1;
        }
    }
    return 0;
}
