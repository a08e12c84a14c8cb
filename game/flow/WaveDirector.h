#pragma once
// What tells the two arenas' wave schedules apart; the steps themselves are shared
// (GameManager::DirectorPass, in WaveDirector.cpp).
namespace game {

struct DirectorSchedule {
    bool wolves;           // a wolf step, and wolves counted in the wave
    bool rhino;            // a rhino step, and the rhino blocking the wave
    bool zombiesInLevel2;  // zombies per level kept in currentLevel2 (else currentLevel)
    int zombieStep;        // added to it at each level-up
    int heliLevelMin;      // the next helicopter level is drawn in [min, max)
    int heliLevelMax;
    bool restartsAsMap2;  // the closing step starts spawn (else spawn2) again
};

// Map2: zombies and wolves, the rhino, helicopter levels 10 to 39.
inline constexpr DirectorSchedule kMap2Schedule{true, true, false, 1, 10, 40, true};
// Map1 and any other scene: twice the zombies, no wolves, no rhino, helicopter levels 10 to 29.
inline constexpr DirectorSchedule kMap1Schedule{false, false, true, 2, 10, 30, false};

}  // namespace game
