/*
 * Builds one headless world per test, with a floor, a hidden panel, a disabled manager component
 * and the player template, then hands out references into it. The constructor does the wiring, so
 * a test can step the world as soon as the rig exists. The accessors look their component up at
 * each call and dereference it at once, so the object and the component must still be there. The
 * world is a member and holds the objects, so the raw pointers are good only as long as the rig.
 */
#pragma once
// The shipped player rig on a floor, with a game manager that does not run its wave director.
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Graphics.h"
#include "game/flow/GameManager.h"
#include "game/player/FpsControllerVorn.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerSounds.h"
#include "support/TestWorld.h"

namespace test {

struct PlayerRig {
    HeadlessWorld world;
    engine::GameObject* manager = nullptr;
    engine::GameObject* panel = nullptr;
    engine::GameObject* body = nullptr;

    explicit PlayerRig(engine::Vec3 at = {0.0f, 1.0f, 0.0f}) {
        game::GameManager::instance = nullptr;  // a manager from an earlier test's World
        engine::GameObject& floor = world.CreateObject("Floor");
        // A box 1 unit thick centred at -0.5 has its top at y = 0, one unit below the default
        // spawn point.
        floor.GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
        floor.AddComponent<engine::BoxCollider>().size = {100.0f, 1.0f, 100.0f};
        panel = &world.CreateObject("GameOverPanel");
        manager = &world.CreateObject("Manager");
        manager->AddComponent<engine::AudioSource>().playOnAwake = false;
        auto& gm = manager->AddComponent<game::GameManager>();
        gm.SetEnabled(false);  // its start would run a wave director; hits only need PlayerHit
        gm.PauseMenu = panel;
        gm.GetHurt = world.Assets().Find<engine::AudioClip>(game::kPlayerHurtClip);
        panel->SetActive(false);
        body = world.Instantiate("Player", at, engine::math::kIdentity).Get();
    }
    game::GameManager& Manager() { return *manager->GetComponent<game::GameManager>(); }
    game::PlayerHealth& Health() { return *body->GetComponent<game::PlayerHealth>(); }
    game::FPSControllerVorn::FpsControllerVorn& Controller() {
        return *body->GetComponent<game::FPSControllerVorn::FpsControllerVorn>();
    }
    engine::Rigidbody& Body() { return *body->GetComponent<engine::Rigidbody>(); }
    engine::Slider& Slider() { return *world.Find("Player/HUD/Health")->GetComponent<engine::Slider>(); }
    // Totals the plays over the audio events held for this world, not those since the last call:
    // after ten audible hits it returns 10.
    int HurtSounds() {
        int n = 0;
        for (const auto& e : world.Audio().Events())
            if (e.clip == game::kPlayerHurtClip && e.kind == engine::NullAudioOutput::Kind::Play) ++n;
        return n;
    }
};

}  // namespace test
