#pragma once

#include <juce_core/juce_core.h>

// Runs one of the project's command-line programs and collects what it printed.
struct ToolRun
{
    int exitCode;
    juce::String output;   // standard output, or standard error when asked for
};

inline ToolRun runTool (const juce::String& program, const juce::StringArray& args, bool captureStdErr)
{
    juce::StringArray command { program };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, captureStdErr ? juce::ChildProcess::wantStdErr : juce::ChildProcess::wantStdOut))
        return { -1, "could not start" };
    auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return { (int) process.getExitCode(), text };
}
