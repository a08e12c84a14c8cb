// `horde --input`: standard input, and files that are not regular, through the real executable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

namespace {

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs `horde --headless ... <arguments>` under a time limit, so a hang fails instead of waiting.
Outcome RunHorde(const std::string& arguments, const std::string& before = "") {
    const std::string command = before + "timeout 60 " HORDE_EXECUTABLE " --headless --quiet --scene Menu --seconds 0.1 " +
                                arguments + " 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) outcome.output.append(buffer, n);
    const int raw = ::pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

TEST(CommandLine, InputDashReadsTheScriptFromStandardInput) {
    const Outcome good = RunHorde("--input -", "printf '1 key W down\\n3 key W up\\n' | ");
    EXPECT_EQ(good.status, 0) << good.output;
    const Outcome bad = RunHorde("--input -", "printf '1 key W down\\n2 key W sideways\\n' | ");
    EXPECT_EQ(bad.status, 2) << bad.output;
    EXPECT_NE(bad.output.find("standard input:2: expected 'down' or 'up', found 'sideways'"), std::string::npos) << bad.output;
}

TEST(CommandLine, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
    test::TempDir dir{"cli"};
    const std::string fifo = (dir / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {fifo, fifo + ": not a regular file"},  // no writer: opening it the usual way waits for ever
        {"/dev/zero", "/dev/zero: not a regular file"},  // never ends
        {dir.Path().string(), ": not a regular file"},
        {(dir / "none.txt").string(), "none.txt: cannot read: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = RunHorde("--input " + c.path);
        EXPECT_EQ(outcome.status, 2) << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    }
}

}  // namespace
