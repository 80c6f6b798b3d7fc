#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// Walks a command line one argument at a time; a flag's value is the argument after it.
class ArgumentReader
{
public:
    ArgumentReader (const juce::StringArray& arguments, juce::String& errorText) : args (arguments), error (errorText) {}

    // Moves to the next argument; false once they are used up.
    bool next() { return ++index < args.size(); }
    const juce::String& current() const { return args.getReference (index); }

    // The value after `flag`, or nullopt with the error "FLAG needs a value".
    std::optional<juce::String> valueOf (const char* flag)
    {
        if (index + 1 >= args.size())
        {
            error = juce::String (flag) + " needs a value";
            return std::nullopt;
        }
        return args[++index];
    }

    // The value after `flag` split as "id=value" into `settings`; false with the error set.
    bool takeSetting (const char* flag, std::vector<std::pair<juce::String, juce::String>>& settings)
    {
        const auto value = valueOf (flag);
        if (! value)
            return false;
        if (! value->containsChar ('='))
        {
            error = juce::String (flag) + " takes ID=VALUE, not '" + *value + "'";
            return false;
        }
        settings.emplace_back (value->upToFirstOccurrenceOf ("=", false, false).trim(),
                               value->fromFirstOccurrenceOf ("=", false, false).trim());
        return true;
    }

private:
    const juce::StringArray& args;
    juce::String& error;
    int index = -1;
};
