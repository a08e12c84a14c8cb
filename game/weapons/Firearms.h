#pragma once
// The player's seven held weapons: each one's own fields, its row of traits and the steps it
// does its own way, on the shared `Firearm`.
#include "game/weapons/Firearm.h"

namespace game {

class AutomaticGunScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    const FirearmTraits& Traits() const override;
};

class HandgunScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    float sliderBackTimer = 1.58f;  // seconds from a reload until the slide goes forward
    bool hasStartedSliderBack = false;
    const FirearmTraits& Traits() const override;

protected:
    void WhileEmpty() override;
    void OnReloadPressed() override;

private:
    engine::Routine HandgunSliderBackDelay();
};

class GrenadeLauncherScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    TemplateAsset projectilePrefab;
    GrenadeLauncherScriptVorn() { autoReload = true; }
    const FirearmTraits& Traits() const override;

protected:
    void SendShot() override;
};

class RocketLauncherScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    TemplateAsset projectilePrefab;
    float aimFov = 30.0f;                                  // degrees
    engine::Ref<engine::MeshRenderer> projectileRenderer;  // the loaded rocket
    float showProjectileDelay = 1.0f;                      // seconds the rocket stays hidden
    RocketLauncherScriptVorn() { autoReload = true; }
    const FirearmTraits& Traits() const override;

protected:
    void SendShot() override;
    const float& SingleAimFov() const override { return aimFov; }
    void OnAutoReloadStarted() override;

private:
    engine::Routine ShowProjectileDelay();
};

class PumpShotgunScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    firearm::shotgunSpawnpoints ShotgunSpawnpoints;  // "Spawnpoints" in data
    bool useRandomBulletSpawnRotation = false;
    float bulletSpawnPointMinRotation = -5.0f;  // degrees of pitch and yaw
    float bulletSpawnPointMaxRotation = 5.0f;
    float casingDelayTimer = 0.5f;  // seconds from the shot to the casing
    const FirearmTraits& Traits() const override;

protected:
    void Awake() override;
    void SendShot() override;
    float CasingDelaySeconds() const override { return casingDelayTimer; }
};

class SniperScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    float aimFOV = 15.0f;  // degrees
    const FirearmTraits& Traits() const override;

protected:
    const float& SingleAimFov() const override { return aimFOV; }
};

class BoltActionSniperScriptVorn final : public Firearm {
    ENGINE_REFLECT()
public:
    float aimFOV = 15.0f;                             // degrees
    float casingDelayTimer = 0.6f;                    // seconds from the shot to the casing
    engine::Ref<engine::MeshRenderer> scopeRenderer;  // the scope glass the fade colours
    engine::Vec4 defaultColor{1.0f};
    engine::Vec4 fadeColor{0.0f, 0.0f, 0.0f, 1.0f};
    const FirearmTraits& Traits() const override;

protected:
    const float& SingleAimFov() const override { return aimFOV; }
    float CasingDelaySeconds() const override { return casingDelayTimer; }
    void OnAim(bool in) override;
};

}  // namespace game
