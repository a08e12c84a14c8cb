// Every #include in engine/, game/, client/ and app/ follows an arrow of the module graph drawn in
// docs/architecture.md. The static libraries alone would not catch a wrong include: every header
// is reachable from the one include root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The graph's block: lines `module path [-> module...]` and `only path from prefix...`.
struct ModuleGraph {
    struct Module {
        std::string name;
        std::string path;  // a folder, or a file name without extension ("client/DrawList")
        std::vector<std::string> uses;
    };
    // Narrows what the arrows already permit: an include needs its arrow first, and then its file
    // must lie under one of these folders.
    struct Only {
        std::string path;               // a folder or a header
        std::vector<std::string> from;  // folders whose files may include it
    };
    std::vector<Module> modules;
    std::vector<Only> only;
    // Must be empty before the graph goes to FindCycle, which looks up each used name with at()
    // and throws on one that is no module.
    std::vector<std::string> errors;  // faults in the block itself
};

// A file that cannot be opened reads as empty text, so a missing document surfaces later as a
// graph without a modules block.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Words(const std::string& line) {
    // Without a '#', find gives npos and substr keeps the whole line. A line holding only a
    // comment yields no words.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Reads the ```modules block of a Markdown text.
ModuleGraph ParseModuleGraph(const std::string& markdown) {
    ModuleGraph graph;
    std::istringstream in(markdown);
    std::string line;
    bool inBlock = false, found = false;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts from the top of the whole Markdown text, not of the block, so an error points at
        // the line an editor shows.
        ++number;
        if (!inBlock) {
            if (line.rfind("```modules", 0) == 0) inBlock = found = true;
            continue;
        }
        // The first closing fence ends the reading, so a second modules block further down is
        // ignored.
        if (line.rfind("```", 0) == 0) break;
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const auto from = std::find(w.begin(), w.end(), "from");
        // The size test comes first because it makes w.begin() + 2 a valid position. "only
        // engine/a to engine" has four words but no "from" in third place, so it falls through to
        // the errors.
        if (w[0] == "only" && w.size() >= 4 && from == w.begin() + 2) {
            // Two words declare a module without arrows; otherwise the third must be "->" with at
            // least one name after it. "a engine/a ->" has three words and is refused.
            graph.only.push_back({w[1], std::vector<std::string>(from + 1, w.end())});
        } else if (w[0] != "only" && w.size() >= 2 && (w.size() == 2 || (w[2] == "->" && w.size() > 3))) {
            graph.modules.push_back(
                {w[0], w[1],
                 w.size() > 3 ? std::vector<std::string>(w.begin() + 3, w.end()) : std::vector<std::string>{}});
        } else {
            graph.errors.push_back("line " + std::to_string(number) + ": '" + line + "'");
        }
    }
    if (!found) graph.errors.push_back("no ```modules block");
    // Names are gathered once all lines are read, so a module may use one declared below it.
    std::set<std::string> names;
    for (const auto& m : graph.modules) names.insert(m.name);
    for (const auto& m : graph.modules)
        for (const auto& u : m.uses)
            if (!names.count(u)) graph.errors.push_back(m.name + " uses '" + u + "', which is no module");
    return graph;
}

// Every module each one reaches along the arrows, itself included.
std::map<std::string, std::set<std::string>> Reach(const ModuleGraph& graph) {
    std::map<std::string, std::vector<std::string>> uses;
    for (const auto& m : graph.modules) uses[m.name] = m.uses;
    std::map<std::string, std::set<std::string>> reach;
    for (const auto& m : graph.modules) {
        // Starts from the module itself and walks its arrows depth first. For a -> b and b -> c
        // the set of a becomes {a, b, c}.
        std::set<std::string>& seen = reach[m.name];
        std::vector<std::string> stack{m.name};
        while (!stack.empty()) {
            const std::string at = stack.back();
            stack.pop_back();
            // A module already seen is not expanded again. Without this a cyclic graph would keep
            // the stack filled for ever, and FindCycle relies on getting an answer for such
            // graphs.
            if (!seen.insert(at).second) continue;
            for (const auto& u : uses[at]) stack.push_back(u);
        }
    }
    return reach;
}

// An arrow that closes a cycle, as "a -> b -> ... -> a", or empty.
std::string FindCycle(const ModuleGraph& graph) {
    // The arrow m -> u closes a cycle exactly when u reaches m. Since each module reaches itself,
    // an arrow from a module to itself is caught by the same test.
    const auto reach = Reach(graph);
    for (const auto& m : graph.modules)
        for (const auto& u : m.uses)
            if (reach.at(u).count(m.name)) return m.name + " -> " + u + " -> ... -> " + m.name;
    return {};
}

// Whether `file` ("engine/core/World.h") lies under `path` (a folder, or a file name without extension).
bool Under(const std::string& file, const std::string& path) {
    // The added "/" or "." makes the match end at a whole name: "engine/core" covers
    // engine/core/World.h but not engine/corelib/World.h, and "client/DrawList" covers its .h and
    // .cpp.
    return file == path || file.rfind(path + "/", 0) == 0 || file.rfind(path + ".", 0) == 0;
}

// The module a file belongs to: the one with the longest path over it; empty for none.
std::string ModuleOf(const ModuleGraph& graph, const std::string& file) {
    // Points into graph.modules, which stays unchanged here. With modules at engine and
    // engine/core, a file in engine/core goes to the latter; of two equal paths the first declared
    // wins.
    const ModuleGraph::Module* best = nullptr;
    for (const auto& m : graph.modules)
        if (Under(file, m.path) && (!best || m.path.size() > best->path.size())) best = &m;
    return best ? best->name : std::string();
}

// "file:line: what" for every include the graph does not allow, in the given top folders.
std::vector<std::string> CheckIncludes(const fs::path& root, const std::vector<std::string>& folders,
                                       const ModuleGraph& graph) {
    const auto reach = Reach(graph);
    // Only quoted includes match, and only at the start of a line after optional blanks, so an
    // include behind "//" or in angle brackets is passed over.
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> files;
    // The directory iterator throws when a folder does not exist, so each name given must be a
    // real folder under root.
    for (const std::string& folder : folders)
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    // Directory iteration has no fixed order; sorting keeps the report stable, and the test on the
    // planted tree compares it as exact text.
    std::sort(files.begin(), files.end());
    std::vector<std::string> faults;
    for (const std::string& file : files) {
        const std::string from = ModuleOf(graph, file);
        if (from.empty()) {
            faults.push_back(file + ": in no module of the graph");
            // One fault stands for the whole file: without a module there is no set of reachable
            // modules to hold its includes against.
            continue;
        }
        std::istringstream in(Read(root / file));
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            // Ends up relative to root, as the graph's paths are. "Low.h" named in
            // engine/low/Low.cpp becomes engine/low/Low.h, and lexically_normal folds any "../" so
            // that the prefix match in ModuleOf works.
            std::string target = m[1];
            // Beside the file first, as the compiler looks; else from the root.
            if (const fs::path beside = fs::path(file).parent_path() / target; fs::exists(root / beside))
                target = beside.lexically_normal().generic_string();
            if (!fs::exists(root / target)) continue;  // a library's header
            const std::string where = file + ":" + std::to_string(number) + ": ";
            const std::string to = ModuleOf(graph, target);
            if (to.empty()) {
                faults.push_back(where + "#include \"" + target + "\" is in no module of the graph");
                continue;
            }
            // Reaching is enough, a direct arrow is not needed: with host -> high -> low, a file
            // of host may include a header of low. Includes within one module pass because its set
            // holds itself.
            if (!reach.at(from).count(to)) {
                faults.push_back(where + from + " -> " + to + " (#include \"" + target +
                                 "\") is not an arrow of the graph");
                continue;
            }
            // Rules add up: an include under several of them must satisfy each, and each one
            // broken gives its own fault.
            for (const auto& rule : graph.only) {
                if (!Under(target, rule.path)) continue;
                const bool allowed = std::any_of(rule.from.begin(), rule.from.end(),
                                                 [&](const std::string& prefix) { return Under(file, prefix); });
                if (!allowed) {
                    std::string list;
                    for (const auto& prefix : rule.from) list += (list.empty() ? "" : ", ") + prefix;
                    faults.push_back(where + "#include \"" + target + "\": " + rule.path + " is included only from " +
                                     list);
                }
            }
        }
    }
    return faults;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // checker reads it.
    std::ofstream(path, std::ios::binary) << text;
}

const std::vector<std::string> kCheckedFolders{"engine", "game", "client", "app"};

TEST(IncludeGraph, EveryIncludeFollowsAnArrowOfTheDocumentedGraph) {
    const fs::path root = HORDE_SOURCE_DIR;
    const ModuleGraph graph = ParseModuleGraph(Read(root / "docs/architecture.md"));
    // Stops here on a broken block, because the lookups behind the next checks need every used
    // name to be a module. A cycle does not stop the test, so wrong includes are still listed.
    ASSERT_TRUE(graph.errors.empty()) << "docs/architecture.md, the module graph:\n" << Lines(graph.errors);
    EXPECT_EQ(FindCycle(graph), "") << "the module graph in docs/architecture.md has a cycle";
    const std::vector<std::string> faults = CheckIncludes(root, kCheckedFolders, graph);
    EXPECT_TRUE(faults.empty()) << "includes against the module graph in docs/architecture.md:\n" << Lines(faults);
}

// The checker itself, on a small tree with one of each fault planted.
TEST(IncludeGraph, NamesEachWrongIncludeWithItsFileAndLine) {
    test::TempDir dir("include-graph");
    const ModuleGraph graph = ParseModuleGraph(R"(
```modules
low     engine/low
high    engine/high   -> low     # a comment
host    app           -> high
only engine/low/Private.h from engine
```
)");
    ASSERT_TRUE(graph.errors.empty()) << Lines(graph.errors);
    Put(dir / "engine/low/Low.h", "#pragma once\n#include <vector>\n");
    Put(dir / "engine/low/Private.h", "#pragma once\n");
    Put(dir / "engine/low/Low.cpp", "#include \"engine/low/Low.h\"\n#include \"engine/high/High.h\"\n");
    // Both includes are allowed: high has an arrow to low, and this file lies under engine, as the
    // rule for Private.h asks.
    Put(dir / "engine/high/High.h", "#pragma once\n#include \"engine/low/Low.h\"\n#include \"engine/low/Private.h\"\n");
    Put(dir / "engine/stray/Stray.h", "#pragma once\n");
    Put(dir / "app/Main.cpp",
        "#include \"engine/low/Low.h\"\n// #include \"engine/low/Private.h\"\n\n  #include \"engine/low/Private.h\"\n");
    EXPECT_EQ(Lines(CheckIncludes(dir.Path(), {"engine", "app"}, graph)),
              "app/Main.cpp:4: #include \"engine/low/Private.h\": engine/low/Private.h is included only from engine\n"
              "engine/low/Low.cpp:2: low -> high (#include \"engine/high/High.h\") is not an arrow of the graph\n"
              "engine/stray/Stray.h: in no module of the graph\n");
}

TEST(IncludeGraph, RefusesABrokenBlockAndFindsACycle) {
    struct Case {
        const char* block;
        const char* fault;
    };
    const Case cases[] = {
        {"a engine/a -> b\n", "a uses 'b', which is no module\n"},
        {"a engine/a ->\n", "line 3: 'a engine/a ->'\n"},
        {"only engine/a\n", "line 3: 'only engine/a'\n"},
        {"only engine/a to engine\n", "line 3: 'only engine/a to engine'\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(ParseModuleGraph(std::string("text\n```modules\n") + c.block + "```\n").errors), c.fault)
            << c.block;
    EXPECT_EQ(Lines(ParseModuleGraph("no block here\n").errors), "no ```modules block\n");

    const ModuleGraph cyclic = ParseModuleGraph("```modules\na engine/a -> b\nb engine/b -> c\nc engine/c -> a\n```\n");
    ASSERT_TRUE(cyclic.errors.empty()) << Lines(cyclic.errors);
    EXPECT_EQ(FindCycle(cyclic), "a -> b -> ... -> a");
    const ModuleGraph selfLoop = ParseModuleGraph("```modules\na engine/a -> a\n```\n");
    EXPECT_EQ(FindCycle(selfLoop), "a -> a -> ... -> a");
    // Here c is reached twice, directly from a and through b. Shared use is not a cycle, since c
    // leads back to neither.
    const ModuleGraph layered = ParseModuleGraph("```modules\na engine/a -> b c\nb engine/b -> c\nc engine/c\n```\n");
    EXPECT_EQ(FindCycle(layered), "");
}

}  // namespace
