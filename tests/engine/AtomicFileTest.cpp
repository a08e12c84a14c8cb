// Whole-file writes: the target holds the old bytes or the new ones, and nothing is left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/AtomicFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using test::ReadFile;

// Makes no folders, so the parent must exist. The temporary stream closes with the statement,
// which puts the text in the file before the next call.
void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Names only, one level deep. They are sorted because a directory iterator gives no fixed order,
// and the tests compare against a fixed list.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneKeepingItsPermissions) {
    test::TempDir dir("atomic");
    const fs::path target = dir / "take.txt";
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(target.string(), "first\n", error)) << error;
    EXPECT_EQ(ReadFile(target), "first\n");

    ::chmod(target.c_str(), 0640);
    const std::string big(1 << 20, 'x');  // more than one write call may take
    ASSERT_TRUE(engine::WriteFileAtomically(target.string(), big, error)) << error;
    EXPECT_EQ(ReadFile(target), big);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // st_mode also carries the file type, so the mask leaves only the permissions. 0640 differs
    // from the 0644 a new file gets under the common umask 022, which would reveal a replacement
    // that lost them.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Empty text is a write like the others: it must replace the megabyte, not be skipped as
    // nothing to do.
    ASSERT_TRUE(engine::WriteFileAtomically(target.string(), "", error)) << error;
    EXPECT_EQ(ReadFile(target), "");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"take.txt"}) << "no temporary left beside it";
}

TEST(AtomicFile, AFailedWriteLeavesWhatWasThereAndNoTemporary) {
    test::TempDir dir("atomic");
    fs::create_directory(dir / "folder");
    Put(dir / "folder" / "inside.txt", "kept");
    Put(dir / "file.txt", "kept");
    struct Case {
        const char* path;
        const char* cause;
    };
    // In turn: the parent folder is missing, the target is itself a folder, and the parent is a
    // file. The causes are the system's texts for ENOENT, EISDIR and ENOTDIR.
    const Case cases[] = {
        {"missing/take.txt", "No such file or directory"},
        {"folder", "Is a directory"},
        {"file.txt/take.txt", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = (dir / c.path).string();
        std::string error;
        EXPECT_FALSE(engine::WriteFileAtomically(path, "new", error));
        EXPECT_EQ(error, "cannot write '" + path + "': " + c.cause);
        // Cleared so that the check below has to set the message itself and cannot pass on the one
        // the write left.
        error.clear();
        EXPECT_FALSE(engine::CanWriteFileAtomically(path, error));
        EXPECT_EQ(error, "cannot write '" + path + "': " + c.cause);
    }
    // Looked at after all six failed calls, so a temporary left by any of them would show in one
    // of the two listings.
    EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"file.txt", "folder"}));
    EXPECT_EQ(Listing(dir / "folder"), std::vector<std::string>{"inside.txt"});
    EXPECT_EQ(ReadFile(dir / "file.txt"), "kept");
}

TEST(AtomicFile, CheckingAPathTouchesNothing) {
    test::TempDir dir("atomic");
    Put(dir / "old.txt", "old");
    std::string error;
    EXPECT_TRUE(engine::CanWriteFileAtomically((dir / "old.txt").string(), error)) << error;
    // A file that does not exist yet can be written too. If the check created it, or left a probe
    // file, the listing below would show it.
    EXPECT_TRUE(engine::CanWriteFileAtomically((dir / "new.txt").string(), error)) << error;
    EXPECT_EQ(ReadFile(dir / "old.txt"), "old");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"old.txt"});
}

}  // namespace
