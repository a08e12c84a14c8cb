/*
 * Picks a surface for a struck object and plays the matching impact clip at the point of impact.
 * PlaySurfaceHit asks SurfaceOf for the surface, SurfaceSound for the clip name and the asset
 * database for the clip. SurfaceOf climbs from the struck object through its parents once per kind
 * of surface, and the first kind that matches wins.
 */
#include "game/weapons/SurfaceSounds.h"

#include <array>
#include <span>
#include <string_view>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {
namespace {

constexpr std::array<std::string_view, 7> kCreatureTags = {"Target", "Wolf",  "Bull",  "Rhino",
                                                           "Devil",  "Blood", "Player"};
constexpr std::array<std::string_view, 4> kMetalTags = {"Helicopter", "ExplosiveBarrel", "GasTank", "Metal"};
constexpr float kVolume = 0.75f;
constexpr float kNear = 1.5f;  // metres within which an impact is at full volume

bool Tagged(const engine::GameObject& object, std::span<const std::string_view> tags) {
    for (std::string_view tag : tags)
        if (object.Tag() == tag) return true;
    return false;
}

// Matches a part anywhere in the name, with case: "Crate" is found in "WoodenCrate_2" but not in
// "crate".
bool Named(const engine::GameObject& object, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        if (object.Name().find(part) != std::string::npos) return true;
    return false;
}

template <class Test>
bool UpFrom(const engine::GameObject& struck, Test test) {
    // Begins with the struck object itself and ends after the root, whose parent is null.
    for (const engine::Transform* t = &struck.GetTransform(); t; t = t->Parent())
        if (test(t->GetGameObject())) return true;
    return false;
}

}  // namespace

Surface SurfaceOf(const engine::GameObject& struck) {
    // A creature's claws and a gun's barrel are tagged "Weapon": what they belong to decides.
    if (UpFrom(struck, [](const engine::GameObject& o) { return Tagged(o, kCreatureTags); })) return Surface::Flesh;
    // The whole chain was searched for a creature first, so a part tagged "Metal" under a "Wolf"
    // still sounds like flesh.
    if (UpFrom(struck, [](const engine::GameObject& o) { return Tagged(o, kMetalTags) || Named(o, {"Turret"}); }))
        return Surface::Metal;
    // Tested before wood: a "Crate" parented under "Ground" counts as ground.
    if (UpFrom(struck, [](const engine::GameObject& o) {
            return o.Tag() == "Dirt" || Named(o, {"Ground", "Terrain"});
        }))
        return Surface::Ground;
    if (UpFrom(struck, [](const engine::GameObject& o) { return Named(o, {"Crate", "Log", "Wood"}); }))
        return Surface::Wood;
    return Surface::Stone;
}

const char* SurfaceSound(Surface surface) {
    switch (surface) {
        case Surface::Flesh: return "ImpactBlood";
        case Surface::Metal: return "ImpactMetal";
        case Surface::Stone: return "ImpactConcrete";
        case Surface::Ground: return "ImpactDirt";
        case Surface::Wood: return "ImpactWood";
    }
    // Reached only by a value outside the enumerators.
    return "ImpactConcrete";
}

void PlaySurfaceHit(engine::World& world, const engine::GameObject& struck, engine::Vec3 at) {
    // If no clip has that name, the hit is silent.
    if (auto clip = world.Assets().Find<engine::AudioClip>(SurfaceSound(SurfaceOf(struck))))
        world.Audio().PlayAt(std::move(clip), at, kVolume, kNear);
}

}  // namespace game
