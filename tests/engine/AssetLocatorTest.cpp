// Where the game finds its assets: the folder named, the installed one beside bin/, the source
// tree's from a build folder (and the build's baked files), and what each kind of wrong folder is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/assets/AssetLocator.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Lays the least that passes as an assets folder: both subfolders, empty. Missing parents are made
// too, so a caller may name a deep path such as usr/share/horde in one go.
void MakeAssets(const fs::path& folder) {
    fs::create_directories(folder / "scenes");
    fs::create_directories(folder / "templates");
}

// The parent folders come first because an ofstream makes a file but not its folder. The stream is
// a temporary, closed at the end of the statement, so the text is in the file before the locator
// looks for it.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Resolves links and ".." and throws when the path does not exist, so call it only on folders
// already laid. Results are compared in this form because a marker's "../../assets" must come back
// as the plain path.
std::string Canonical(const fs::path& p) { return fs::canonical(p).string(); }

TEST(AssetLocator, AFolderNeedsScenesAndTemplates) {
    test::TempDir dir("locator");
    MakeAssets(dir / "good");
    fs::create_directories(dir / "scenesOnly/scenes");
    fs::create_directories(dir / "templatesOnly/templates");
    WriteFile(dir / "file", "not a folder");
    // Here scenes exists, but as a file. A check for mere existence would accept it; the case
    // expects the same message as for a missing folder.
    WriteFile(dir / "scenesAsFile/scenes", "");
    fs::create_directories(dir / "scenesAsFile/templates");
    struct Case {
        std::string folder, error;  // no error: an assets folder
    };
    // The messages quote the path as it was given, so the expected texts are built from this
    // string and not from its canonical form.
    const std::string d = dir.Path().string();
    const Case cases[] = {
        {d + "/good", ""},
        {"", "an empty path names no folder"},
        {d + "/missing", "'" + d + "/missing' does not exist"},
        {d + "/file", "'" + d + "/file' is not a folder"},
        {d + "/scenesOnly", "'" + d + "/scenesOnly' is not an assets folder: it has no templates/ folder"},
        {d + "/templatesOnly", "'" + d + "/templatesOnly' is not an assets folder: it has no scenes/ folder"},
        {d + "/scenesAsFile", "'" + d + "/scenesAsFile' is not an assets folder: it has no scenes/ folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Declared inside the loop so that no case can pass or fail on a message left by the one
        // before.
        std::string error;
        EXPECT_EQ(engine::IsAssetsFolder(c.folder, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(AssetLocator, FindsTheInstalledFolderThenTheBuildFoldersSource) {
    test::TempDir dir("locator");
    std::string error;
    engine::AssetSearch installed;
    // Nothing is created at this path: the locator works from the name alone, up from usr/bin to
    // usr and down to share/horde.
    installed.executable = (dir / "usr/bin/horde").string();
    MakeAssets(dir / "usr/share/horde");
    EXPECT_EQ(engine::LocateAssets(installed, error), Canonical(dir / "usr/share/horde")) << error;

    // A build folder: the marker beside the executable leads, relative to it, to the source's.
    engine::AssetSearch built;
    // The installed place for this executable would be src/build/share/horde, which is not there
    // yet, so the search has to go on to the marker.
    built.executable = (dir / "src/build/app/horde").string();
    MakeAssets(dir / "src/assets");
    // Read from src/build/app, "../../assets" climbs to src and gives src/assets. The line break
    // at the end must not become part of the path.
    WriteFile(dir / "src/build/app" / engine::kSourceAssetsMarker, "../../assets\n");
    EXPECT_EQ(engine::LocateAssets(built, error), Canonical(dir / "src/assets")) << error;
    // Installed data beside bin/ comes first.
    MakeAssets(dir / "src/build/share/horde");
    // The marker is still in place, so only the newly laid folder can have changed the answer.
    EXPECT_EQ(engine::LocateAssets(built, error), Canonical(dir / "src/build/share/horde")) << error;

    // The root given (the web build's packaged file system) stands for the executable's.
    engine::AssetSearch packaged;
    // No executable is set here; the root takes the place of the folder above bin/, so share/horde
    // is looked for directly under it.
    packaged.root = (dir / "usr").string();
    EXPECT_EQ(engine::LocateAssets(packaged, error), Canonical(dir / "usr/share/horde")) << error;
}

// What the build baked: its own folder from a build folder; the assets folder's own (empty)
// when installed or named.
TEST(AssetLocator, ABuildFoldersBakedFilesAreTheBuildsOwn) {
    test::TempDir dir("locator");
    engine::AssetSearch built;
    built.executable = (dir / "src/build/app/horde").string();
    MakeAssets(dir / "src/assets");
    fs::create_directories(dir / "src/build/baked/navmesh");
    WriteFile(dir / "src/build/app" / engine::kSourceAssetsMarker, "../../assets\n");
    // The baked folder already exists at this point, which shows that its presence alone is not
    // enough: the marker has to name it.
    EXPECT_EQ(engine::LocateBaked(built), "") << "no marker: nothing baked";
    WriteFile(dir / "src/build/app" / engine::kBakedAssetsMarker, "../baked\n");
    EXPECT_EQ(engine::LocateBaked(built), Canonical(dir / "src/build/baked"));
    // The copy keeps the executable, and both markers stay on disk, so the named folder is the
    // only difference. It is even the folder the source marker leads to, yet naming it turns the
    // build's baked files off.
    engine::AssetSearch named = built;
    named.given = (dir / "src/assets").string();
    EXPECT_EQ(engine::LocateBaked(named), "");
    MakeAssets(dir / "src/build/share/horde");
    EXPECT_EQ(engine::LocateBaked(built), "") << "installed data beside bin/ holds its own";
}

TEST(AssetLocator, AFolderNamedIsTheOnlyOneTried) {
    test::TempDir dir("locator");
    // A good installed folder is laid as well, so that a locator which looked past the named
    // folder would find something and fail the test.
    MakeAssets(dir / "usr/share/horde");
    MakeAssets(dir / "mod");
    engine::AssetSearch search;
    search.executable = (dir / "usr/bin/horde").string();
    search.given = (dir / "mod").string();
    std::string error;
    EXPECT_EQ(engine::LocateAssets(search, error), Canonical(dir / "mod")) << error;
    const std::string typo = (dir / "typo").string();
    search.given = typo;
    // An empty result with usr/share/horde still in place shows that a mistyped name does not fall
    // back to the installed assets.
    EXPECT_EQ(engine::LocateAssets(search, error), "");
    // Built with append, not "'" + temporary: GCC 12 at -O3 warns of an overflow in the inlined insert.
    EXPECT_EQ(error, std::string("'").append(typo).append("' does not exist"));
}

TEST(AssetLocator, WhatIsMissingOrBrokenIsNamed) {
    test::TempDir dir("locator");
    const std::string d = dir.Path().string();
    struct Case {
        const char* name;
        // Run just before the case's own search. The cases lay their files under separate top
        // folders (b, c, e, f), so the order of the table does not matter.
        std::function<void()> lay;
        std::string executable, error;
    };
    // The texts are compared whole. A broken installed folder is reported for what it lacks and
    // not as "none found", and a marker's target is quoted unresolved, as in "c/build/../assets".
    // The oversized marker holds 5000 bytes against the limit of 4096.
    const Case cases[] = {
        {"nothing there", [] {}, d + "/a/bin/horde",
         "no assets folder found: there is none at '" + d + "/a/share/horde'"},
        {"no executable path", [] {}, "", "no assets folder found: the executable's own path is unknown"},
        {"installed but broken", [&] { fs::create_directories(dir / "b/share/horde/scenes"); }, d + "/b/bin/horde",
         "'" + d + "/b/share/horde' is not an assets folder: it has no templates/ folder"},
        {"marker to nowhere", [&] { WriteFile(dir / "c/build" / engine::kSourceAssetsMarker, "../assets\n"); },
         d + "/c/build/horde",
         "the build folder's '" + d + "/c/build/" + engine::kSourceAssetsMarker + "' leads to no assets: '" + d +
             "/c/build/../assets' does not exist"},
        {"empty marker", [&] { WriteFile(dir / "e/build" / engine::kSourceAssetsMarker, "\n"); }, d + "/e/build/horde",
         "the build folder's '" + d + "/e/build/" + engine::kSourceAssetsMarker + "' leads to no assets: it is empty"},
        {"oversized marker", [&] { WriteFile(dir / "f/build" / engine::kSourceAssetsMarker, std::string(5000, 'x')); },
         d + "/f/build/horde",
         "the build folder's '" + d + "/f/build/" + engine::kSourceAssetsMarker +
             "' leads to no assets: it is larger than 4096 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.lay();
        engine::AssetSearch search;
        search.executable = c.executable;
        std::string error;
        EXPECT_EQ(engine::LocateAssets(search, error), "");
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
