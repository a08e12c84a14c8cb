#pragma once
// The game's sounds, synthesized in code: one function per family, each giving named clips.
//
// Every clip is deterministic (fixed seeds, no std:: distributions). Templates and scenes name
// clips by the names given here. Synthesis is lazy: a family is made the first time a World asks
// for one of its clips, so Worlds that load no arena pay nothing for it; the build bakes every
// family (horde-navbake: BAKED/sounds, game/sounds/SoundFamilyFile.h), and a World with that bake
// reads the family instead of synthesizing it.
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
class World;
}  // namespace engine

namespace game::sounds {

using Clip = std::shared_ptr<const engine::AudioClip>;
using Family = std::vector<Clip>;  // each clip carries its asset name

Family ZombieSounds();  // ZombieSprint (looped growl), ZombieDeath
Family WolfSounds();    // WolfGrowl (ambient), WolfHurt, WolfDeath
Family RhinoSounds();   // RhinoSnort (looped ambient), RhinoAttack, RhinoDeath
Family BullSounds();    // BullSnort (ambient), BullDeath
Family DevilSounds();   // DevilWings
Family FlowSounds();    // LevelUp, DevilSpawn, WeaponsSpawn, GetHurt

using FamilyMaker = Family (*)();
// Every family by the name its baked file has, in a fixed order.
struct NamedFamily {
    const char* name;
    FamilyMaker make;
};
std::span<const NamedFamily> Families();

// Every family's clips, in that order.
Family AllSounds();
// Puts the bank in front of the World's sound loader: a name of the bank reads its family from
// the bake or synthesizes it (and caches all of it); any other name goes on to the loader that
// was there.
void Install(engine::World& world);
// The family a clip name belongs to, or null when the bank has no such clip.
FamilyMaker FamilyOf(const std::string& name);

}  // namespace game::sounds
