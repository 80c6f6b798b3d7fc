// The layers of source/ and which of them each may include. A file may include from its own
// layer and from those below it; the guard names every include that points up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // dsp -> mastering -> plugin -> editor; update beside the plug-in layer; widgets under the
    // editor, knowing nothing of the processor.
    const std::map<std::string, std::set<std::string>> mayInclude {
        { "text",      { "text" } },
        { "dsp",       { "dsp" } },
        { "mastering", { "dsp", "mastering" } },
        { "plugin",    { "text", "dsp", "mastering", "plugin" } },
        { "update",    { "text", "update" } },
        { "widgets",   { "widgets" } },
        { "editor",    { "text", "dsp", "mastering", "plugin", "update", "widgets", "editor" } },
    };

    std::string layerOf (const fs::path& sourceRoot, const fs::path& file)
    {
        const auto relative = fs::relative (file, sourceRoot);
        if (relative.empty() || *relative.begin() == "..")
            return {};
        return relative.begin()->string();
    }

    // "file: includes \"x\" (layer a may not include layer b)" for every include that points up
    // or out of source/, and for files in folders that are not a layer.
    std::vector<std::string> upwardIncludes (const fs::path& sourceRoot)
    {
        static const std::regex include (R"(^\s*#\s*include\s*"([^"]+)\")");
        std::vector<std::string> faults;

        for (const auto& entry : fs::recursive_directory_iterator (sourceRoot))
        {
            const auto ext = entry.path().extension();
            if (! entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;

            const auto name = fs::relative (entry.path(), sourceRoot).generic_string();
            const auto own = layerOf (sourceRoot, entry.path());
            const auto allowed = mayInclude.find (own);
            if (allowed == mayInclude.end())
            {
                faults.push_back (name + ": in a folder that is not a layer");
                continue;
            }

            std::ifstream in (entry.path());
            std::string line;
            std::smatch m;
            while (std::getline (in, line))
            {
                if (! std::regex_search (line, m, include))
                    continue;
                const std::string target = m[1];
                // As the compiler looks: beside the file first, then from source/.
                auto resolved = (entry.path().parent_path() / target).lexically_normal();
                if (! fs::exists (resolved))
                    resolved = (sourceRoot / target).lexically_normal();
                if (! fs::exists (resolved))
                {
                    if (target.find ("..") != std::string::npos)
                        faults.push_back (name + ": includes \"" + target + "\", outside source/");
                    continue;   // generated headers such as BinaryData.h
                }
                const auto theirs = layerOf (sourceRoot, resolved);
                if (allowed->second.count (theirs) == 0)
                    faults.push_back (name + ": includes \"" + target + "\" (" + own + " may not include "
                                      + (theirs.empty() ? std::string ("outside source/") : theirs) + ")");
            }
        }
        return faults;
    }

    struct ScratchTree
    {
        fs::path root = fs::temp_directory_path() / ("kelvane-layers-" + std::to_string (::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string ((long) this));

        ScratchTree() { fs::remove_all (root); }
        ~ScratchTree() { fs::remove_all (root); }

        void write (const std::string& name, const std::string& text)
        {
            fs::create_directories ((root / name).parent_path());
            std::ofstream (root / name) << text;
        }
    };
}

TEST (IncludeLayers, EveryIncludeUnderSourcePointsDownOrSideways)
{
    const fs::path sourceRoot = KELVANE_SOURCE_DIR;
    ASSERT_TRUE (fs::exists (sourceRoot / "dsp" / "StereoView.h"));
    ASSERT_TRUE (fs::exists (sourceRoot / "plugin" / "KelvaneProcessor.h"));

    std::string all;
    for (const auto& f : upwardIncludes (sourceRoot))
        all += f + "\n";
    EXPECT_EQ (all, "");
}

TEST (IncludeLayers, TheGuardNamesTheFileAndTheIncludeThatPointUp)
{
    ScratchTree tree;
    tree.write ("dsp/Filter.h", "#pragma once\n#include \"../mastering/Stage.h\"\n#include \"Other.h\"\n");
    tree.write ("dsp/Other.h", "#pragma once\n");
    tree.write ("mastering/Stage.h", "#pragma once\n#include \"dsp/Filter.h\"\n#include \"plugin/Processor.h\"\n");
    tree.write ("plugin/Processor.h", "#pragma once\n#include \"editor/Editor.h\"\n#include \"mastering/Stage.h\"\n");
    tree.write ("editor/Editor.h", "#pragma once\n#include \"plugin/Processor.h\"\n#include \"widgets/Knob.h\"\n");
    tree.write ("widgets/Knob.h", "#pragma once\n#include \"plugin/Processor.h\"\n");
    tree.write ("update/Feed.h", "#pragma once\n#include \"widgets/Knob.h\"\n");
    tree.write ("engine/Old.h", "#pragma once\n");

    auto faults = upwardIncludes (tree.root);
    std::sort (faults.begin(), faults.end());
    const std::vector<std::string> expected {
        "dsp/Filter.h: includes \"../mastering/Stage.h\" (dsp may not include mastering)",
        "engine/Old.h: in a folder that is not a layer",
        "mastering/Stage.h: includes \"plugin/Processor.h\" (mastering may not include plugin)",
        "plugin/Processor.h: includes \"editor/Editor.h\" (plugin may not include editor)",
        "update/Feed.h: includes \"widgets/Knob.h\" (update may not include widgets)",
        "widgets/Knob.h: includes \"plugin/Processor.h\" (widgets may not include plugin)",
    };
    EXPECT_EQ (faults, expected);
}
