#pragma once
// Checks the game manager's enemy registry after every frame of a long run: each enemy is
// registered once and reported dead at most once, only after registering, and no total of deaths
// runs ahead of its registrations.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/flow/GameManager.h"

namespace game {

class RegistryAudit {
public:
    // False, with what went wrong and where, at the first fault of this frame.
    bool Check(std::string& fault);
    // Enemies seen registered under the current manager, all kinds.
    std::size_t Watched() const;

private:
    struct Kind {
        std::unordered_set<std::uint64_t> registered, killed;    // ever, under this manager
        std::unordered_set<std::uint64_t> inRegistry, inKilled;  // in the lists last frame
    };
    template <class List>
    bool CheckKind(int kind, const List& registry, const List& killedList, std::string& fault);

    const GameManager* manager = nullptr;
    Kind kinds[GameManager::kKinds];
    std::unordered_set<std::uint64_t> now;  // scratch
};

}  // namespace game
