#pragma once
// The plain-data records the firearms group their scene references in (templates, spawn points,
// clips, attachment renderers), read from data as nested objects.
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Transform.h"
#include "engine/data/DataError.h"
#include "engine/render/Renderers.h"

namespace game {

// Reads a record from an object whose keys are the record's fields; a record lists them in
// `Visit(record, f)` as f("name", member). Unknown keys are errors, as for components.
template <class R>
struct RecordCodec {
    static constexpr const char* kName = "object";
    static void Load(R& out, const engine::JsonValue& v, engine::LoadContext& context) {
        if (!v.IsObject()) engine::ThrowWrongKind(v, kName);
        for (const auto& entry : v.members) {
            // Named, not a structured binding: lambdas may not capture bindings on every compiler.
            const std::string& key = entry.first;
            const engine::JsonValue& value = entry.second;
            bool found = false;
            R::Visit(out, [&](const char* name, auto& member) {
                if (found || key != name) return;
                found = true;
                engine::FieldCodec<std::remove_reference_t<decltype(member)>>::Load(member, value, context);
            });
            if (!found) throw engine::DataError(value.line, fmt::format("unknown field \"{}\"", key));
        }
    }
    static std::string Dump(const R& record) {
        std::string s = "{";
        R::Visit(const_cast<R&>(record), [&](const char* name, auto& member) {
            s += fmt::format("{}{}: {}", s.size() > 1 ? ", " : "", name,
                             engine::FieldCodec<std::remove_reference_t<decltype(member)>>::Dump(member));
        });
        return s + "}";
    }
    static void Clear(R& record) {
        R::Visit(record, [](const char*, auto& member) {
            using M = std::remove_reference_t<decltype(member)>;
            if constexpr (requires(M & m) { engine::FieldCodec<M>::Clear(m); }) engine::FieldCodec<M>::Clear(member);
        });
    }
    // A record holds no reference when every reference member is empty (and it has one).
    static bool Unset(const R& record) {
        int references = 0, unset = 0;
        R::Visit(const_cast<R&>(record), [&](const char*, auto& member) {
            using M = std::remove_reference_t<decltype(member)>;
            if constexpr (requires(const M& m) { engine::FieldCodec<M>::Unset(m); }) {
                ++references;
                if (engine::FieldCodec<M>::Unset(member)) ++unset;
            }
        });
        return references > 0 && unset == references;
    }
};

using TemplateAsset = std::shared_ptr<const engine::Template>;
using ClipAsset = std::shared_ptr<const engine::AudioClip>;

// The firearms' own records; the defence guns have records of the same names.
namespace firearm {

struct prefabs {
    TemplateAsset bulletPrefab, casingPrefab, grenadePrefab;
    template <class F>
    static void Visit(prefabs& r, F f) {
        f("bulletPrefab", r.bulletPrefab);
        f("casingPrefab", r.casingPrefab);
        f("grenadePrefab", r.grenadePrefab);
    }
};

struct spawnpoints {
    engine::Ref<engine::Transform> casingSpawnPoint, bulletSpawnPoint, grenadeSpawnPoint;
    template <class F>
    static void Visit(spawnpoints& r, F f) {
        f("casingSpawnPoint", r.casingSpawnPoint);
        f("bulletSpawnPoint", r.bulletSpawnPoint);
        f("grenadeSpawnPoint", r.grenadeSpawnPoint);
    }
};

// The shotgun sends one pellet from each of several spawn points.
struct shotgunSpawnpoints {
    engine::Ref<engine::Transform> casingSpawnPoint;
    std::vector<engine::Ref<engine::Transform>> bulletSpawnPoint;
    engine::Ref<engine::Transform> grenadeSpawnPoint;
    template <class F>
    static void Visit(shotgunSpawnpoints& r, F f) {
        f("casingSpawnPoint", r.casingSpawnPoint);
        f("bulletSpawnPoint", r.bulletSpawnPoint);
        f("grenadeSpawnPoint", r.grenadeSpawnPoint);
    }
};

// One record for every weapon; a weapon without a reload clip or silencer leaves those null.
struct soundClips {
    ClipAsset shootSound, silencerShootSound, takeOutSound, holsterSound;
    ClipAsset reloadSoundOutOfAmmo, reloadSoundAmmoLeft, reloadSound, aimSound;
    template <class F>
    static void Visit(soundClips& r, F f) {
        f("shootSound", r.shootSound);
        f("silencerShootSound", r.silencerShootSound);
        f("takeOutSound", r.takeOutSound);
        f("holsterSound", r.holsterSound);
        f("reloadSoundOutOfAmmo", r.reloadSoundOutOfAmmo);
        f("reloadSoundAmmoLeft", r.reloadSoundAmmoLeft);
        f("reloadSound", r.reloadSound);
        f("aimSound", r.aimSound);
    }
};

// The attachments' renderers; entries for attachments a weapon cannot carry stay null.
struct weaponAttachmentRenderers {
    engine::Ref<engine::MeshRenderer> scope1Renderer, scope2Renderer, scope3Renderer, scope4Renderer;
    engine::Ref<engine::MeshRenderer> ironSightsRenderer, silencerRenderer;
    engine::Ref<engine::GameObject> scope1RenderMesh, scope2RenderMesh, scope3RenderMesh, scope4RenderMesh;
    engine::Ref<engine::SpriteRenderer> scope1SpriteRenderer, scope2SpriteRenderer, scope3SpriteRenderer,
        scope4SpriteRenderer;
    template <class F>
    static void Visit(weaponAttachmentRenderers& r, F f) {
        f("scope1Renderer", r.scope1Renderer);
        f("scope2Renderer", r.scope2Renderer);
        f("scope3Renderer", r.scope3Renderer);
        f("scope4Renderer", r.scope4Renderer);
        f("ironSightsRenderer", r.ironSightsRenderer);
        f("silencerRenderer", r.silencerRenderer);
        f("scope1RenderMesh", r.scope1RenderMesh);
        f("scope2RenderMesh", r.scope2RenderMesh);
        f("scope3RenderMesh", r.scope3RenderMesh);
        f("scope4RenderMesh", r.scope4RenderMesh);
        f("scope1SpriteRenderer", r.scope1SpriteRenderer);
        f("scope2SpriteRenderer", r.scope2SpriteRenderer);
        f("scope3SpriteRenderer", r.scope3SpriteRenderer);
        f("scope4SpriteRenderer", r.scope4SpriteRenderer);
    }
};

}  // namespace firearm

}  // namespace game

template <>
struct engine::FieldCodec<game::firearm::prefabs> : game::RecordCodec<game::firearm::prefabs> {};
template <>
struct engine::FieldCodec<game::firearm::spawnpoints> : game::RecordCodec<game::firearm::spawnpoints> {};
template <>
struct engine::FieldCodec<game::firearm::shotgunSpawnpoints> : game::RecordCodec<game::firearm::shotgunSpawnpoints> {};
template <>
struct engine::FieldCodec<game::firearm::soundClips> : game::RecordCodec<game::firearm::soundClips> {};
template <>
struct engine::FieldCodec<game::firearm::weaponAttachmentRenderers>
    : game::RecordCodec<game::firearm::weaponAttachmentRenderers> {};
