#include <string>
#include <vector>

#include "tests/game/PlayerRig.h"

namespace {

// An enemy weapon: a solid box on a kinematic body, swung into and out of the player's trigger.
struct Weapon {
    engine::GameObject* object;
    Weapon(engine::World& world, const std::string& tag) {
        object = &world.CreateObject(tag + "Blade");
        object->SetTag(tag);
        object->GetTransform().SetPosition(kAway);
        object->AddComponent<engine::Rigidbody>().isKinematic = true;
        object->AddComponent<engine::BoxCollider>().size = {0.2f, 0.2f, 0.2f};
    }
    // In for a few physics steps, then out again, so every swing is a fresh trigger entry.
    void Swing(test::HeadlessWorld& world) {
        object->GetTransform().SetPosition({0.0f, 1.0f, 0.5f});
        world.Step(3);
        object->GetTransform().SetPosition(kAway);
        world.Step(3);
    }
    static constexpr engine::Vec3 kAway{20.0f, 1.0f, 0.0f};
};

// Records, when the game-over panel shows, what the player looked like at that moment.
class PanelWitness : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    std::vector<std::string>* trace = nullptr;
    test::PlayerRig* rig = nullptr;

protected:
    void OnEnable() override {
        if (!trace) return;
        trace->push_back("panel: slider " + std::to_string(static_cast<int>(rig->Slider().Value())) +
                         (rig->Body().isKinematic ? " kinematic" : " moving") +
                         (rig->Controller().Enabled() ? " controller on" : " controller off"));
    }
};
const engine::TypeInfo& PanelWitness::Reflect() {
    static const auto info = engine::TypeInfo::For<PanelWitness>("PanelWitness").Inherit(engine::Behaviour::Reflect());
    return info;
}

TEST(PlayerHealth, WeaponHitsCostTenOncePerCooldownAndOnlyFromWeapons) {
    test::PlayerRig rig;
    Weapon blade(rig.world, "Weapon"), other(rig.world, "PlayerWeapon");
    blade.Swing(rig.world);  // inside the first two seconds
    EXPECT_EQ(rig.Health().CurrentHealth(), 100);
    rig.world.RunFor(2.0);
    other.Swing(rig.world);
    EXPECT_EQ(rig.Health().CurrentHealth(), 100) << "another tag is not a hit";
    blade.Swing(rig.world);
    EXPECT_EQ(rig.Health().CurrentHealth(), 90);
    EXPECT_EQ(rig.Slider().Value(), 90.0f);
    EXPECT_EQ(rig.HurtSounds(), 1);
    rig.world.RunFor(1.0);
    blade.Swing(rig.world);  // inside the cooldown: ignored, and the clock keeps running
    EXPECT_EQ(rig.Health().CurrentHealth(), 90);
    rig.world.RunFor(0.9);
    blade.Swing(rig.world);  // two seconds after the accepted hit, not after the ignored one
    EXPECT_EQ(rig.Health().CurrentHealth(), 80);
}

TEST(PlayerHealth, CooldownOfTwoSecondsEndsOnTheHundredAndTwentiethFrame) {
    // A float clock summing 1/60 reads 1.9999988 after 120 frames and would wait one more.
    for (const auto& [frames, health] : {std::pair{119, 100}, std::pair{120, 90}}) {
        SCOPED_TRACE(frames);
        test::PlayerRig rig;
        Weapon blade(rig.world, "Weapon");
        rig.world.Step(frames);
        rig.Health().OnTriggerEnter(*blade.object->GetComponent<engine::Collider>());
        EXPECT_EQ(rig.Health().CurrentHealth(), health);
    }
}

TEST(PlayerHealth, CooldownClockStandsStillWhileTimeIsStopped) {
    test::PlayerRig rig;
    rig.world.Step(1);
    rig.world.Time().timeScale = 0.0f;
    rig.world.RunFor(5.0);
    EXPECT_LT(rig.Health().timer, 0.1f);
}

TEST(PlayerHealth, TenthHitEndsTheGameInOrder) {
    test::PlayerRig rig;
    std::vector<std::string> trace;
    auto& witness = rig.panel->AddComponent<PanelWitness>();
    witness.trace = &trace;
    witness.rig = &rig;
    Weapon blade(rig.world, "Weapon");
    for (int hit = 1; hit <= 10; ++hit) {
        rig.world.RunFor(2.0);
        blade.Swing(rig.world);
        EXPECT_EQ(rig.Health().CurrentHealth(), 100 - 10 * hit);
    }
    EXPECT_EQ(rig.HurtSounds(), 10) << "the tenth hit reports 10, a living value";
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0], "panel: slider 0 moving controller on");  // game over before the freeze
    EXPECT_TRUE(rig.Manager().GameOver());
    EXPECT_TRUE(rig.Body().isKinematic);
    EXPECT_FALSE(rig.Controller().Enabled());
    rig.world.RunFor(2.0);
    blade.Swing(rig.world);
    EXPECT_EQ(rig.Health().CurrentHealth(), 0) << "no trigger hits after game over";
}

// A restart that loads nothing (Restart outside "Map2") destroys the manager and leaves the
// arena running: enemies still strike, and every hit must still cost health. Only the manager's
// own sound and panel are gone, with one warning for the run rather than an error per contact.
TEST(PlayerHealth, HitsStillCountAfterARestartThatLoadsNothing) {
    test::PlayerRig rig;
    game::GameManager& manager = rig.Manager();
    rig.world.Step(1);
    manager.Restart();
    rig.world.Step(1);
    ASSERT_FALSE(game::GameManager::instance) << "destroyed";
    ASSERT_EQ(game::GameManager::instance.Get(), &manager) << "and still in the slot";
    Weapon blade(rig.world, "Weapon");
    for (int hit = 1; hit <= 10; ++hit) {
        rig.world.RunFor(2.0);
        blade.Swing(rig.world);
        EXPECT_EQ(rig.Health().CurrentHealth(), 100 - 10 * hit) << "hit " << hit;
        EXPECT_EQ(rig.Slider().Value(), static_cast<float>(100 - 10 * hit));
        EXPECT_LT(rig.Health().timer, 0.2f) << "the cooldown restarts at each hit";
    }
    EXPECT_TRUE(manager.GameOver()) << "the flag is the manager's data and still set";
    EXPECT_TRUE(rig.Body().isKinematic);
    EXPECT_FALSE(rig.Controller().Enabled());
    rig.world.RunFor(2.0);
    blade.Swing(rig.world);
    EXPECT_EQ(rig.Health().CurrentHealth(), 0) << "no hits after game over";
    EXPECT_EQ(rig.HurtSounds(), 0);
    EXPECT_FALSE(rig.panel->ActiveSelf());
    EXPECT_EQ(rig.world.Log().Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(rig.world.Log().Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(rig.world.Log().Contains(engine::LogLevel::Warning, "GameManager"));
}

TEST(PlayerHealth, DamageMayGoBelowZeroButThePropertyClamps) {
    test::PlayerRig rig;
    rig.world.Step(1);
    rig.Health().startingHealth = 95;
    rig.Health().currentHealth = 95;
    for (int i = 0; i < 10; ++i) rig.Health().takeHit();
    EXPECT_EQ(rig.Health().CurrentHealth(), -5);
    EXPECT_EQ(rig.Slider().Value(), 0.0f) << "the slider's own range clamps the -5 it is handed";
    rig.Health().takeHit();  // already dead: nothing subtracted, death reported again
    EXPECT_EQ(rig.Health().CurrentHealth(), -5);
    EXPECT_EQ(rig.HurtSounds(), 10);
    rig.Health().SetCurrentHealth(-3);
    EXPECT_EQ(rig.Health().CurrentHealth(), 0);
}

TEST(PlayerHealth, MirrorsFollowAndALateMirrorStartsWhereThePlayerIs) {
    test::PlayerRig rig;
    engine::GameObject& mirrorObject = rig.world.CreateObject("Mirror");
    mirrorObject.SetActive(false);
    auto& mirror = mirrorObject.AddComponent<game::PlayerHealth>();
    auto& slider = mirrorObject.AddComponent<engine::Slider>();
    slider.SetMaxValue(100.0f);
    mirror.healthSlider = &slider;
    rig.Health().Player5 = &mirror;  // any slot; the empty ones are skipped
    rig.world.Step(1);
    for (int i = 0; i < 3; ++i) rig.Health().takeHit();
    EXPECT_EQ(mirror.currentHealth, 70);
    rig.world.Step(1);
    mirrorObject.SetActive(true);
    rig.world.Step(1);
    EXPECT_EQ(mirror.CurrentHealth(), 70);
    EXPECT_EQ(slider.Value(), 70.0f);
    rig.Health().takeHit2();
    EXPECT_EQ(mirror.startingHealth, 68);
    EXPECT_EQ(mirror.currentHealth, 70) << "takeHit2 writes only the mirrors' starting health";
}

}  // namespace
