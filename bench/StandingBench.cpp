// horde_standing_bench: how many enemies have a standing player within their attack's reach, as a
// mean over many stopping points with its standard error, so two builds can be told apart.
//
// The horde (HordeScene.h) chases the circling player; every --every seconds of the chase (from
// --first past the end of the settling) the process forks, and the child's player stops where it stands and
// does nothing for --stand seconds. The child counts the attackers in reach every frame of the
// stand's last --average-last seconds and reports their mean; the parent chases on. Where the pack
// stands after 30 s swings widely with the moment of stopping, so one point says little and the
// mean over many does. Each child is a copy of the World at that moment, so the points are those
// of BM_StandingPlayerAttackers/later_s:N, run at once on --jobs cores.
//
// Prints each point on stderr and one JSON line on stdout:
//   {"bench":"standing_attackers","points":64,"mean":41.2,"stderr":3.1,...}
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "bench/HordeScene.h"

namespace {

struct Point {
    double chase_s = 0.0;
    double averaged = 0.0;  // attackers in reach, mean over the stand's last seconds
    int atEnd = 0;          // the same at the stand's last frame
};

struct Child {
    int index;
    int fd;
};

// What the stand of one point gives, in the child.
Point Stand(bench::Horde& horde, double chase, double stand, double averageLast) {
    const int frames = static_cast<int>(std::lround(stand / bench::kFrame));
    const int counted = std::clamp(static_cast<int>(std::lround(averageLast / bench::kFrame)), 1, frames);
    long sum = 0;
    for (int i = 0; i < frames; ++i) {
        horde.world.Frame(bench::kFrame);
        if (i >= frames - counted) sum += horde.AttackersInReach();
    }
    return {chase, static_cast<double>(sum) / counted, horde.AttackersInReach()};
}

bool Collect(const Child& child, std::vector<Point>& points) {
    Point p;
    const bool whole = read(child.fd, &p, sizeof p) == static_cast<ssize_t>(sizeof p);
    close(child.fd);
    if (whole) points[static_cast<std::size_t>(child.index)] = p;
    return whole;
}

struct Spread {
    double mean = 0.0, standardError = 0.0, lag1 = 0.0;  // lag1: correlation of neighbouring points
};
Spread SpreadOf(const std::vector<double>& v) {
    Spread s;
    const auto n = static_cast<double>(v.size());
    for (double x : v) s.mean += x / n;
    double var = 0.0, cov = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        var += (v[i] - s.mean) * (v[i] - s.mean);
        if (i + 1 < v.size()) cov += (v[i] - s.mean) * (v[i + 1] - s.mean);
    }
    if (v.size() > 1) s.standardError = std::sqrt(var / (n - 1) / n);
    if (var > 0) s.lag1 = cov / var;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Attackers in reach of a standing player, over many stopping points of the horde's chase.",
                 "horde_standing_bench"};
    int pointCount = 64, jobs = 6;
    double first = 0.0, every = 1.5, stand = 30.0, averageLast = 10.0;
    cli.add_option("--points", pointCount, "stopping points")->check(CLI::Range(2, 1000))->capture_default_str();
    cli.add_option("--first", first,
                   "seconds of chase before the first stopping point (a second run at half of "
                   "--every fills the gaps of the first)")
        ->check(CLI::Range(0.0, 600.0))
        ->capture_default_str();
    cli.add_option("--every", every, "seconds of chase between two stopping points")
        ->check(CLI::Range(0.1, 60.0))
        ->capture_default_str();
    cli.add_option("--stand", stand, "seconds the player stands")->check(CLI::Range(1.0, 600.0))->capture_default_str();
    cli.add_option("--average-last", averageLast,
                   "seconds at the stand's end over which each point's count is averaged")
        ->check(CLI::Range(bench::kFrame, 600.0))
        ->capture_default_str();
    cli.add_option("--jobs", jobs, "stands run at once, each in a process of its own")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        fmt::print(stderr, "horde_standing_bench: {}\n", e.what());
        return 2;
    }
    if (averageLast > stand) {
        fmt::print(stderr, "horde_standing_bench: --average-last {} is longer than --stand {}\n", averageLast, stand);
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    bench::Horde horde;
    if (!horde.problem.empty()) {
        fmt::print(stderr, "horde_standing_bench: the horde is not as it should be: {}\n", horde.problem);
        return 1;
    }
    std::fflush(nullptr);  // nothing buffered is written twice by the children

    std::vector<Point> points(static_cast<std::size_t>(pointCount));
    std::map<pid_t, Child> running;
    int failed = 0;
    auto reap = [&] {
        int status = 0;
        const pid_t pid = wait(&status);
        if (pid < 0) {
            if (errno == EINTR) return;
            // No child left to wait for: whatever has not reported never will.
            for (const auto& [_, child] : running) close(child.fd);
            failed += static_cast<int>(running.size());
            running.clear();
            return;
        }
        auto it = running.find(pid);
        if (it == running.end()) return;
        if (!Collect(it->second, points) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fmt::print(stderr, "horde_standing_bench: the stand at point {} failed\n", it->second.index);
            ++failed;
        }
        running.erase(it);
    };
    long chased = 0;  // frames past the settling
    for (int i = 0; i < pointCount; ++i) {
        const long stopAt = std::lround((first + i * every) / bench::kFrame);
        while (chased < stopAt) horde.Frame(), ++chased;
        while (static_cast<int>(running.size()) >= jobs) reap();
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            std::perror("horde_standing_bench: pipe");
            return 1;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("horde_standing_bench: fork");
            return 1;
        }
        if (pid == 0) {
            close(pipeFds[0]);
            const Point p = Stand(horde, static_cast<double>(chased) * bench::kFrame, stand, averageLast);
            const bool sent = write(pipeFds[1], &p, sizeof p) == static_cast<ssize_t>(sizeof p);
            _exit(sent ? 0 : 1);  // no destructors: the World belongs to the parent
        }
        close(pipeFds[1]);
        running[pid] = {i, pipeFds[0]};
    }
    while (!running.empty()) reap();
    if (failed > 0) return 1;

    std::vector<double> averaged, atEnd;
    for (const Point& p : points) {
        fmt::print(stderr, "chase {:6.1f} s  attackers {:6.1f} (last {} s)  {:4d} at the end\n", p.chase_s, p.averaged,
                   averageLast, p.atEnd);
        averaged.push_back(p.averaged);
        atEnd.push_back(p.atEnd);
    }
    const Spread a = SpreadOf(averaged), e = SpreadOf(atEnd);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fmt::print(
        stderr,
        "attackers in reach over {} points: {:.1f} ± {:.1f} averaged over the last {} s; {:.1f} ± {:.1f} at the end\n",
        pointCount, a.mean, a.standardError, averageLast, e.mean, e.standardError);
    fmt::print(
        "{{\"bench\":\"standing_attackers\",\"points\":{},\"first_s\":{},\"every_s\":{},\"stand_s\":{},\"average_last_s\":{},"
        "\"mean\":{:.2f},\"stderr\":{:.2f},\"lag1\":{:.2f},\"min\":{:.1f},\"max\":{:.1f},"
        "\"end_mean\":{:.2f},\"end_stderr\":{:.2f},\"wall_s\":{:.0f}}}\n",
        pointCount, first, every, stand, averageLast, a.mean, a.standardError, a.lag1,
        *std::min_element(averaged.begin(), averaged.end()), *std::max_element(averaged.begin(), averaged.end()),
        e.mean, e.standardError, wall);
    return 0;
}
