/*
 * Finds the family behind a mesh name by its prefix and answers a World's mesh requests from it.
 * Install wraps the mesh loader that was registered before: for a name of the bank it takes the
 * family from the shared assets, or reads or makes it and shares it there. The wanted mesh is
 * returned and its siblings are added to the World, while other names go to the earlier loader.
 */
#include "game/models/ModelBank.h"

#include <typeindex>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "game/BakeKey.h"
#include "game/models/ModelFamilyFile.h"

namespace game::models {
namespace {

constexpr NamedFamily kFamilies[] = {
    {"Devil", DevilMeshes},
    {"Bull", BullMeshes},
    {"Rhino", RhinoMeshes},
    {"Rifle", RifleMeshes},
    {"Shotgun", ShotgunMeshes},
    {"Sniper", SniperMeshes},
    {"BoltAction", BoltActionMeshes},
    {"GrenadeLauncher", GrenadeLauncherMeshes},
    {"RocketLauncher", RocketLauncherMeshes},
    {"Handgun", HandgunMeshes},
    {"Attachment", AttachmentMeshes},
};

}  // namespace

std::span<const NamedFamily> Families() { return kFamilies; }

FamilyMaker FamilyOf(const std::string& name) {
    // The first prefix that fits wins, so a prefix that begins another one would have to stand
    // after it in kFamilies; at present none does.
    for (const NamedFamily& f : kFamilies)
        if (name.rfind(f.prefix, 0) == 0) return f.make;
    return nullptr;
}

namespace {

const char* PrefixOf(FamilyMaker make) {
    for (const NamedFamily& f : kFamilies)
        if (f.make == make) return f.prefix;
    return "";
}

// The family from the bake when it holds it whole and made by this code, else built.
Meshes ReadOrMake(engine::World& world, FamilyMaker family) {
    return engine::ReadBakedOrMake(world, {"models", PrefixOf(family), kModelFileExtension, kModelFileKind, BakeKey()},
                                   ReadModelFamilyBody, family);
}

}  // namespace

Meshes AllMeshes() {
    Meshes all;
    for (const NamedFamily& f : kFamilies)
        for (auto& mesh : f.make()) all.push_back(std::move(mesh));
    return all;
}

void Install(engine::World& world) {
    engine::AssetDatabase& assets = world.Assets();
    const std::type_index kind = typeid(engine::Mesh);
    // Fetched before RegisterKind puts the new loader in, and captured by value. The World is
    // captured by reference, so it must outlive the loader.
    auto fallback = assets.LoaderOf(kind);
    assets.RegisterKind(
        kind, "mesh",
        [&world, &assets, fallback](const std::string& name, std::string& error) -> std::shared_ptr<const void> {
            if (const FamilyMaker family = FamilyOf(name)) {
                // Made from code alone, so one build serves every World in the process.
                const std::string key = "model meshes:" + std::string(PrefixOf(family));
                auto made = assets.FindShared<Meshes>(key);
                if (!made) {
                    made = std::make_shared<const Meshes>(ReadOrMake(world, family));
                    assets.Share(key, made, {});
                }
                std::shared_ptr<const engine::Mesh> wanted;
                // The loop has no early exit: it must pass the whole family so that siblings after
                // the wanted mesh are added too.
                for (const auto& mesh : *made) {
                    if (mesh->Name() == name) wanted = mesh;
                    else assets.Add<engine::Mesh>(mesh->Name(), mesh);  // its siblings: into this World at once
                }
                if (wanted) return wanted;
                error = "no mesh named '" + name + "' among the game's models";
                return nullptr;
            }
            if (fallback) return fallback(name, error);
            error = "no mesh named '" + name + "'";
            return nullptr;
        });
}

}  // namespace game::models
