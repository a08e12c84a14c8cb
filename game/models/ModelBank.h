#pragma once
// The game's meshes, built in code: the bosses' bodies and the held weapons with the hands that
// hold them (each weapon's family has its own), part by part as the templates name them.
//
// Each part is made in the space of the object that draws it (its "Mesh" child, its weapon part),
// in metres, at scale 1: the templates keep the objects where the rules and the animations put
// them and only name these meshes. A family (one model) is built the first time a World asks
// for one of its meshes, so a World that shows none of it pays nothing; the build bakes every
// family (horde-navbake: BAKED/models, game/models/ModelFamilyFile.h), and a World with that bake
// reads the family instead of building it.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class Mesh;
class World;
}  // namespace engine

namespace game::models {

using Meshes = std::vector<std::shared_ptr<const engine::Mesh>>;  // each carries its asset name
using FamilyMaker = Meshes (*)();

Meshes DevilMeshes();            // "Devil...": torso and tail, head, eyes, horns, arms, wings, legs
Meshes BullMeshes();             // "Bull...": body with its hump, head, eyes, horns, tail, leg
Meshes RhinoMeshes();            // "Rhino...": body, head, eyes, horn, tail, leg
Meshes RifleMeshes();            // "Rifle...": the automatic rifle
Meshes ShotgunMeshes();          // "Shotgun...": the pump shotgun
Meshes SniperMeshes();           // "Sniper...": the semi-automatic sniper rifle
Meshes BoltActionMeshes();       // "BoltAction...": the bolt-action sniper rifle
Meshes GrenadeLauncherMeshes();  // "GrenadeLauncher...": the revolving grenade launcher
Meshes RocketLauncherMeshes();   // "RocketLauncher...": the rocket launcher and its rocket
Meshes HandgunMeshes();          // "Handgun...": the pistol
Meshes AttachmentMeshes();       // "Attachment...": the scopes, sights and silencers all rifles share

// Where each weapon part's object sits in its weapon's "Model" (the templates' poses): the parts
// are made in the weapon's space and put in their objects' by these. A test holds the templates
// to them.
struct PartPose {
    const char* mesh;
    engine::Vec3 at;
    engine::Vec3 eulerDegrees;
    engine::Vec3 scale{1.0f};  // kept where the object places children of its own (a scope's reticle)
};
std::span<const PartPose> WeaponPartPoses();

// Every family by the prefix of its meshes' names (its baked file's name), in a fixed order.
struct NamedFamily {
    const char* prefix;
    FamilyMaker make;
};
std::span<const NamedFamily> Families();

// Every family's meshes, in that order.
Meshes AllMeshes();
// The family a mesh name belongs to (by its prefix), or null.
FamilyMaker FamilyOf(const std::string& name);
// Puts the bank in front of the World's mesh loader: a name of the bank reads its family from the
// bake or builds it (and keeps all of it); any other name goes on to the loader that was there.
void Install(engine::World& world);

}  // namespace game::models
