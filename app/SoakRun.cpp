#include "app/SoakRun.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HORDE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORDE_ASAN 1
#endif
#endif
#ifdef HORDE_ASAN
// From the sanitizer runtime (sanitizer/allocator_interface.h, which not every compiler ships).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "game/GameTypes.h"
#include "game/autoplay/AutoPlayer.h"
#include "game/autoplay/RegistryAudit.h"
#include "game/flow/GameManager.h"
#include "game/weapons/Firearms.h"

namespace app {
namespace {

// Bytes the program holds on the heap now: the sanitizer's count under ASan (its quarantine
// would swamp the resident size), the allocator's in-use total otherwise.
std::size_t LiveHeapBytes() {
#ifdef HORDE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    const struct mallinfo info = mallinfo();  // no mallinfo2 outside glibc; int fields suffice there
    return static_cast<std::size_t>(static_cast<unsigned>(info.uordblks)) +
           static_cast<std::size_t>(static_cast<unsigned>(info.hblkhd));
#endif
}

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

// The shipped arenas' player carries no firearm yet; the soak hands it a rifle so shots, bullets,
// casings and kills are exercised too. A player that holds one already is left alone.
void ArmIfUnarmed(engine::World& world) {
    engine::GameObject* player = world.FindWithTag("Player");
    if (!player || player->GetComponentInChildren<game::Firearm>()) return;
    engine::Transform* hand = player->GetTransform().Find("Arms/PrimaryWeapon");
    if (!hand) return;
    if (auto rifle = world.Instantiate("AutomaticRifle", engine::Vec3(0.0f), engine::math::kIdentity))
        rifle->GetTransform().SetParent(hand, false);
}

enum class Visit { Map2, Map2Restarted, Map1, Map1Restarted };
constexpr Visit kCycle[] = {Visit::Map2, Visit::Map2Restarted, Visit::Map1, Visit::Map1Restarted};
const char* VisitName(Visit v) {
    switch (v) {
        case Visit::Map2: return "Map2";
        case Visit::Map2Restarted: return "Map2 restarted";
        case Visit::Map1: return "Map1";
        case Visit::Map1Restarted: return "Map1 restarted";
    }
    return "?";
}

}  // namespace

int RunSoak(const SoakOptions& options) {
    engine::WorldOptions worldOptions;
    worldOptions.assetsRoot = options.assetsRoot;
    worldOptions.seed = options.seed;
    worldOptions.echoLog = true;
    game::UseGame(worldOptions);
    engine::World world(worldOptions);
    world.Log().echoLevel = engine::LogLevel::Warning;
    world.Log().capture = false;  // counts only: a long run must not keep every line

    game::AutoPlayer bot(options.seed);
    game::RegistryAudit audit;
    const auto started = std::chrono::steady_clock::now();
    auto elapsedMinutes = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60.0;
    };

    std::vector<std::vector<std::size_t>> samples(std::size(kCycle));  // per visit kind, per cycle
    long frames = 0;
    const game::GameManager* armedFor = nullptr;
    std::string fault;
    auto frame = [&]() {
        bot.Drive(world);
        world.Frame(1.0 / 60.0);
        ++frames;
        // The headless sound log is for tests to read (a ring of the newest events); nobody
        // reads it here, and its filling up after warm-up would pass for growth.
        if (auto* log = dynamic_cast<engine::NullAudioOutput*>(&world.Audio().Output())) log->ClearEvents();
        if (game::GameManager::instance.Get() != armedFor && game::GameManager::instance) {
            armedFor = game::GameManager::instance.Get();
            ArmIfUnarmed(world);
        }
        if (!audit.Check(fault)) return false;
        if (world.Log().Count(engine::LogLevel::Error) > 0) {
            fault = "an error was logged (above)";
            return false;
        }
        return true;
    };

    int cycle = 0;
    for (; cycle == 0 || cycle < 2 || elapsedMinutes() < options.minutes; ++cycle) {
        for (std::size_t v = 0; v < std::size(kCycle); ++v) {
            const Visit visit = kCycle[v];
            // Arrive the ways a player does: Quit to the menu and pick the arena there (the manager
            // outlives direct scene loads), or the manager's own Restart for a second visit.
            if (visit == Visit::Map2 || visit == Visit::Map1) {
                if (auto& manager = game::GameManager::instance;
                    manager && !manager->GetGameObject().IsDestroyRequested())
                    manager->Quit();
                else world.Scenes().LoadScene("Menu");
                if (!frame()) goto failed;
                engine::GameObject* menu = world.Find("MenuManager");
                if (!menu || !engine::CallOperation(*menu, visit == Visit::Map2 ? "Battle2" : "Battle")) {
                    fault = "the menu has no MenuManager to pick the arena with";
                    goto failed;
                }
            } else if (auto& manager = game::GameManager::instance;
                       manager && !manager->GetGameObject().IsDestroyRequested()) {
                if (visit == Visit::Map2Restarted) manager->Restart();
                else manager->Restart2();
            }
            for (int i = 0; i < 2; ++i)
                if (!frame()) goto failed;
            samples[v].push_back(LiveHeapBytes());
            const long segment = static_cast<long>(options.segmentSeconds * 60.0);
            for (long i = 0; i < segment; ++i)
                if (!frame()) goto failed;
        }
        fmt::print("soak: cycle {} done at {:.1f} min, {} frames, heap {:.2f} MB\n", cycle + 1, elapsedMinutes(),
                   frames, Mb(static_cast<double>(LiveHeapBytes())));
    }

    {
        // The first cycle warms caches, pools and assets; growth counts from the second.
        double worst = 0.0;
        for (std::size_t v = 0; v < samples.size(); ++v) {
            const auto& s = samples[v];
            const double base = static_cast<double>(s[1]);
            const double peak = static_cast<double>(*std::max_element(s.begin() + 1, s.end()));
            const double last = static_cast<double>(s.back());
            fmt::print("soak: {:<15} heap at arrival: warm {:.2f} MB, peak {:.2f} MB, last {:.2f} MB\n",
                       VisitName(kCycle[v]), Mb(base), Mb(peak), Mb(last));
            worst = std::max(worst, peak - base);
        }
        const auto& report = bot.Report();
        int killed = 0, spawned = 0;
        for (int k = 0; k < game::GameManager::kKinds; ++k) {
            killed += report.killed[k];
            spawned += report.spawned[k];
        }
        fmt::print(
            "soak: {} cycles, {} frames ({:.1f} min game time) in {:.1f} min; {} enemies spawned, {} killed, "
            "{} deaths, {} restarts by the bot; {} warnings\n",
            cycle, frames, static_cast<double>(frames) / 3600.0, elapsedMinutes(), spawned, killed, report.deaths,
            report.restarts, world.Log().Count(engine::LogLevel::Warning));
        fmt::print("soak: heap growth after warm-up {:.3f} MB (limit {:.1f} MB)\n", Mb(worst), options.growthLimitMb);
        if (Mb(worst) > options.growthLimitMb) {
            fmt::print(stderr, "soak: FAILED: the heap grew {:.3f} MB after warm-up\n", Mb(worst));
            return 1;
        }
        fmt::print("soak: passed\n");
        return 0;
    }

failed:
    fmt::print(stderr, "soak: FAILED at frame {} ({:.1f} min), scene {}: {}\n", frames, elapsedMinutes(),
               world.Scenes().ActiveSceneName(), fault);
    return 1;
}

}  // namespace app
