#pragma once
// The game's sounds, synthesized in code: one function per family, each giving named clips.
//
// Every clip is deterministic (fixed seeds, no std:: distributions). Templates and scenes name
// clips by the names given here. Synthesis is lazy: a family is made the first time a World asks
// for one of its clips, so Worlds that load no arena pay nothing for it.
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
class AssetDatabase;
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

// Every family, in a fixed order.
Family AllSounds();
// Puts the bank in front of the sound loader of `assets`: a name of the bank synthesizes its
// family (and caches all of it); any other name goes on to the loader that was there.
void Install(engine::AssetDatabase& assets);
// The family a clip name belongs to, or null when the bank has no such clip.
using FamilyMaker = Family (*)();
FamilyMaker FamilyOf(const std::string& name);

}  // namespace game::sounds
