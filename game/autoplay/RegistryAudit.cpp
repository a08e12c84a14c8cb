/*
 * Follows the manager's enemy lists from frame to frame and reports the first entry that breaks
 * the registry's rules. Check notices a change of manager, then runs CheckKind for each of six
 * kinds; that scans the registered list, then the killed list, and last compares the totals. The
 * sets in each Kind carry the memory between frames, so Check has to run every frame to notice an
 * entry that leaves and comes back.
 */
#include "game/autoplay/RegistryAudit.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"

namespace game {
namespace {

// The path is asked for only while the component is not destroyed; the id is printed either way.
template <class T>
std::string Where(const engine::Ref<T>& ref) {
    const T* c = ref.Get();
    if (!c) return "an empty entry";
    return fmt::format("'{}' (#{})", c->IsDestroyed() ? std::string("destroyed") : c->GetGameObject().Path(),
                       c->InstanceId());
}

}  // namespace

// Counts ids from the ever-registered sets, so enemies whose list was emptied still count, until a
// new manager resets the sets.
std::size_t RegistryAudit::Watched() const {
    std::size_t n = 0;
    for (const Kind& k : kinds) n += k.registered.size();
    return n;
}

// The wave directors empty the lists, so an entry may leave; one that comes back was added again.
template <class List>
bool RegistryAudit::CheckKind(int kind, const List& registry, const List& killedList, std::string& fault) {
    Kind& k = kinds[kind];
    const char* name = GameManager::KindName(kind);
    auto scan = [&](const List& list, std::unordered_set<std::uint64_t>& ever, std::unordered_set<std::uint64_t>& last,
                    const char* what) {
        now.clear();
        for (const auto& ref : list) {
            if (!ref.Get()) {
                fault = fmt::format("the {} list {} holds an empty entry", name, what);
                return false;
            }
            const std::uint64_t id = ref.Get()->InstanceId();
            if (!now.insert(id).second) {
                fault = fmt::format("{} {} is {} twice", name, Where(ref), what);
                return false;
            }
            // Present last frame means the entry merely stayed. If id 7 is listed in frame 1, gone
            // in frame 2 and back in frame 3, last lacks it but ever holds it, and that is the
            // fault.
            if (!last.count(id) && !ever.insert(id).second) {
                fault = fmt::format("{} {} was {} again", name, Where(ref), what);
                return false;
            }
            // The address of the set tells which list is being scanned. The registered list must
            // be scanned first, so an enemy that registers and dies within one frame passes.
            if (&ever == &k.killed && !k.registered.count(id)) {
                fault = fmt::format("{} {} was reported dead without being registered", name, Where(ref));
                return false;
            }
        }
        last.swap(now);
        return true;
    };
    if (!scan(registry, k.registered, k.inRegistry, "registered")) return false;
    if (!scan(killedList, k.killed, k.inKilled, "reported dead")) return false;
    if (manager->killedTotal[kind] > manager->registeredTotal[kind]) {
        fault = fmt::format("{}: {} deaths reported for {} registered", name, manager->killedTotal[kind],
                            manager->registeredTotal[kind]);
        return false;
    }
    // The total may be larger than the set, since an enemy that came and went between two checks
    // was never seen here.
    if (k.registered.size() > static_cast<std::size_t>(manager->registeredTotal[kind])) {
        fault = fmt::format("{}: {} in the registry but a total of {}", name, k.registered.size(),
                            manager->registeredTotal[kind]);
        return false;
    }
    return true;
}

bool RegistryAudit::Check(std::string& fault) {
    const GameManager* current = GameManager::instance.Get();
    if (current != manager) {
        manager = current;
        // Ids and totals belong to one manager, so the old memory would give false faults against
        // a new one.
        for (Kind& k : kinds) k = Kind{};
    }
    if (!manager) return true;
    const GameManager& m = *manager;
    return CheckKind(GameManager::kZombie, m.enemies, m.killedEnemies, fault) &&
           CheckKind(GameManager::kWolf, m.wolfs, m.killedWolfs, fault) &&
           CheckKind(GameManager::kRhino, m.rhinos, m.killedRhinos, fault) &&
           CheckKind(GameManager::kBull, m.bulls, m.killedBulls, fault) &&
           CheckKind(GameManager::kDevil, m.devils, m.killedDevils, fault) &&
           CheckKind(GameManager::kHelicopter, m.helicopters, m.killedHelicopters, fault);
}

}  // namespace game
