#include "game/models/ModelBank.h"

#include <typeindex>

#include "engine/assets/AssetDatabase.h"
#include "engine/render/Mesh.h"

namespace game::models {
namespace {

struct Family {
    const char* prefix;
    FamilyMaker make;
};
constexpr Family kFamilies[] = {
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

FamilyMaker FamilyOf(const std::string& name) {
    for (const Family& f : kFamilies)
        if (name.rfind(f.prefix, 0) == 0) return f.make;
    return nullptr;
}

namespace {

const char* PrefixOf(FamilyMaker make) {
    for (const Family& f : kFamilies)
        if (f.make == make) return f.prefix;
    return "";
}

}  // namespace

Meshes AllMeshes() {
    Meshes all;
    for (const Family& f : kFamilies)
        for (auto& mesh : f.make()) all.push_back(std::move(mesh));
    return all;
}

void Install(engine::AssetDatabase& assets) {
    const std::type_index kind = typeid(engine::Mesh);
    auto fallback = assets.LoaderOf(kind);
    assets.RegisterKind(
        kind, "mesh", [&assets, fallback](const std::string& name, std::string& error) -> std::shared_ptr<const void> {
            if (const FamilyMaker family = FamilyOf(name)) {
                // Made from code alone, so one build serves every World in the process.
                const std::string key = "model meshes:" + std::string(PrefixOf(family));
                auto made = assets.FindShared<Meshes>(key);
                if (!made) {
                    made = std::make_shared<const Meshes>(family());
                    assets.Share(key, made, {});
                }
                std::shared_ptr<const engine::Mesh> wanted;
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
