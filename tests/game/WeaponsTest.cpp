// The player's firearms: rate of fire, ammunition, reloading, aiming, texts, and how the seven
// weapons differ; built from the shipped weapon templates.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/weapons/Firearms.h"
#include "support/TestWorld.h"

namespace {

// Matches the whole name, so "Grenade" does not count a "LauncherGrenade". Destroyed objects are
// skipped because they can still be in the world's list.
int CountNamed(const engine::World& world, const std::string& name) {
    int n = 0;
    for (const auto& object : world.Objects())
        if (object->Name() == name && !object->IsDestroyed()) ++n;
    return n;
}

// Counts every start of the clip since the world was made, not just those of the last frame. Both
// ways of starting a sound are accepted, so a test need not know which one a weapon uses.
int CountSounds(engine::World& world, const std::string& clip) {
    int n = 0;
    for (const auto& event : world.Audio().Events())
        if (event.clip == clip && (event.kind == engine::NullAudioOutput::Kind::Play ||
                                   event.kind == engine::NullAudioOutput::Kind::PlayOneShot))
            ++n;
    return n;
}

// The default type reaches what all firearms share; a test names a concrete script only when it
// needs that script's own members. The check is an EXPECT because a gtest ASSERT returns without a
// value, which a function returning a reference cannot do.
template <class T = game::Firearm>
T& Weapon(engine::Ref<engine::GameObject>& object) {
    T* weapon = object->GetComponent<T>();
    EXPECT_NE(weapon, nullptr);
    return *weapon;
}

engine::Ref<engine::GameObject> MakeWeapon(engine::World& world, const std::string& name) {
    // Bullets fly off into empty space; gravity off keeps casings and bullets from mattering.
    return world.Instantiate(name, engine::Vec3(0.0f), engine::math::kIdentity);
}

const char* const kWeapons[] = {"AutomaticRifle",   "Handgun",         "PumpShotgun",   "Sniper",
                                "BoltActionSniper", "GrenadeLauncher", "RocketLauncher"};

}  // namespace

TEST(Firearms, EveryShippedWeaponTemplateBuildsAndRunsWithoutErrors) {
    for (const char* name : kWeapons) {
        SCOPED_TRACE(name);
        test::HeadlessWorld world;
        auto weapon = MakeWeapon(world, name);
        ASSERT_TRUE(weapon);
        world.Step(30);
        EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
        EXPECT_EQ(world.Log().Count(engine::LogLevel::Warning), 0);
        // Stricter than the two counts above: a log entry of any level fails the test, and its
        // text shows in the output.
        for (const auto& entry : world.Log().Entries()) ADD_FAILURE() << entry.text;
    }
}

TEST(Firearms, RifleFiresAtItsRateWhileFireIsHeldAndCountsDown) {
    test::HeadlessWorld world;
    auto object = MakeWeapon(world, "AutomaticRifle");
    auto& rifle = Weapon(object);
    rifle.fireRate = 8.0f;  // 1/8 s is exact in binary, so "exactly one period later" is testable
    // One frame passes before the button goes down, so the first held frame is at 0.25 s. That is
    // more than 0.125 s after time 0 and fires; the frame at 0.375 s is exactly one period later
    // and does not; the one at 0.5 s fires again.
    world.Frame(0.125);
    EXPECT_EQ(rifle.currentAmmo, 30);
    EXPECT_EQ(rifle.currentWeaponText->text, "ASSAULT RIFLE");
    EXPECT_EQ(rifle.totalAmmoText->text, "30");

    world.VirtualInput().SetButtonDown("Fire");
    std::vector<int> ammoPerFrame;
    for (int i = 0; i < 6; ++i) {
        world.Frame(0.125);
        ammoPerFrame.push_back(rifle.currentAmmo);
    }
    // The first frame is more than a period after time 0; then exactly one period does not fire.
    EXPECT_EQ(ammoPerFrame, (std::vector<int>{29, 29, 28, 28, 27, 27}));
    EXPECT_EQ(CountSounds(world, "RifleShoot"), 3);
    EXPECT_EQ(CountNamed(world, "Bullet"), 3);
    EXPECT_EQ(CountNamed(world, "Casing"), 3);
    EXPECT_EQ(rifle.currentAmmoText->text, "27");
    // The bullet leaves along the spawn point's forward axis at bulletForce.
    for (const auto& o : world.Objects())
        if (o->Name() == "Bullet") {
            auto* body = o->GetComponent<engine::Rigidbody>();
            ASSERT_NE(body, nullptr);
            EXPECT_NEAR(body->Velocity().z, 400.0f, 1.0f);
        }
    world.VirtualInput().SetButtonUp("Fire");
    world.Step(10);
    // Ten frames after the release the count still stands at 27, so letting go ends the fire.
    EXPECT_EQ(rifle.currentAmmo, 27);
}

TEST(Firearms, RifleAtTenShotsASecondFiresEverySeventhFrameAtSixtyFrames) {
    // Six frames of 1/60 s are exactly 0.1 s, which is not more than the period.
    test::HeadlessWorld world;
    auto object = MakeWeapon(world, "AutomaticRifle");
    auto& rifle = Weapon(object);
    ASSERT_FLOAT_EQ(rifle.fireRate, 10.0f);
    // Ten frames are about 0.17 s, longer than the period of 0.1 s, so the first held frame can
    // fire.
    world.Step(10);
    world.VirtualInput().SetButtonDown("Fire");
    std::vector<int> shotFrames;
    // The variable ammo holds the count of the frame before, so a drop marks a shot. After the
    // shot in frame 1 the next ones come seven frames apart, and 22 frames are just enough to see
    // the fourth, as 1 + 3 * 7 = 22.
    for (int frame = 1, ammo = rifle.currentAmmo; frame <= 22; ++frame) {
        world.Step();
        if (rifle.currentAmmo < ammo) shotFrames.push_back(frame);
        ammo = rifle.currentAmmo;
    }
    EXPECT_EQ(shotFrames, (std::vector<int>{1, 8, 15, 22}));
}

TEST(Firearms, EmptyRifleShowsOutOfAmmoFire4StopsButFireGoesNegative) {
    test::HeadlessWorld world;
    auto object = MakeWeapon(world, "AutomaticRifle");
    auto& rifle = Weapon(object);
    rifle.currentAmmo = 0;
    world.Step();
    EXPECT_EQ(rifle.currentWeaponText->text, "OUT OF AMMO");
    EXPECT_TRUE(rifle.outOfAmmo);

    // "Fire4" respects the empty magazine: 30 frames are half a second, enough for several shots
    // at this rate, and not one bullet may appear.
    world.VirtualInput().SetButtonDown("Fire4");
    world.Step(30);
    EXPECT_EQ(rifle.currentAmmo, 0);
    EXPECT_EQ(CountNamed(world, "Bullet"), 0);
    world.VirtualInput().SetButtonUp("Fire4");

    world.VirtualInput().SetButtonDown("Fire");
    // Stops on the very frame of the shot, so the state read next is still "Fire".
    test::FramesUntil(
        world, [&] { return rifle.currentAmmo == -1; }, 60);
    EXPECT_EQ(rifle.anim->GetCurrentStateName(0), "Fire");
    // The texts and the flag are read one frame after the shot. At -1 the weapon no longer counts
    // as out of ammo, so its name is back on the display.
    world.Step();
    EXPECT_EQ(rifle.currentAmmoText->text, "-1");
    EXPECT_EQ(rifle.currentWeaponText->text, "ASSAULT RIFLE");
    EXPECT_FALSE(rifle.outOfAmmo);
}

TEST(Firearms, ReloadRefillsAtOnceAndPlaysTheStateForWhatIsLeft) {
    struct Case {
        const char* what;
        int ammoBefore;
        const char* state;
        const char* clip;
    };
    const Case cases[] = {
        {"rounds left", 12, "Reload Ammo Left", "ReloadAmmoLeft"},
        {"empty", 0, "Reload Out Of Ammo", "ReloadOutOfAmmo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HeadlessWorld world;
        auto object = MakeWeapon(world, "AutomaticRifle");
        auto& rifle = Weapon(object);
        // The count is set before a frame runs, so the weapon has already seen 12 or 0 when the
        // reload is pressed.
        rifle.currentAmmo = c.ammoBefore;
        world.Step();
        world.VirtualInput().SetButtonDown("Reload");
        world.Step();
        world.VirtualInput().SetButtonUp("Reload");
        // The magazine is full in the frame of the press, long before the animation ends. The
        // state and the sound must still follow the count from before the refill.
        EXPECT_EQ(rifle.currentAmmo, 30);
        EXPECT_EQ(rifle.anim->GetCurrentStateName(0), c.state);
        EXPECT_EQ(CountSounds(world, c.clip), 1);
        world.Step();
        EXPECT_TRUE(rifle.isReloading);
        EXPECT_EQ(rifle.currentWeaponText->text, "ASSAULT RIFLE");
        // "Fire4" waits for the reload animation to end.
        world.VirtualInput().SetButtonDown("Fire4");
        world.Step(10);
        EXPECT_EQ(rifle.currentAmmo, 30);
    }
}

TEST(Firearms, AutoReloadRunsOnceAfterItsDelayAndTheMagazineBulletReturns) {
    test::HeadlessWorld world;
    auto object = MakeWeapon(world, "AutomaticRifle");
    auto& rifle = Weapon(object);
    rifle.autoReload = true;
    rifle.autoReloadDelay = 1.0f;
    // One round is left, so holding "Fire4" for ten frames fires it and then stops at 0 instead of
    // going negative.
    rifle.currentAmmo = 1;
    world.Step();
    world.VirtualInput().SetButtonDown("Fire4");
    world.Step(10);
    world.VirtualInput().SetButtonUp("Fire4");
    ASSERT_EQ(rifle.currentAmmo, 0);
    EXPECT_EQ(rifle.currentWeaponText->text, "OUT OF AMMO");

    const int frames = test::FramesUntil(
        world, [&] { return rifle.currentAmmo == 30; }, 120);
    // The delay of 1 s is 60 frames. The magazine ran empty somewhere within the ten frames
    // already stepped, so at least 50 must remain.
    EXPECT_GE(frames, 50);
    EXPECT_EQ(rifle.anim->GetCurrentStateName(0), "Reload Out Of Ammo");
    // The bullet in the magazine is still hidden when the count is refilled; the last check of the
    // test sees it return.
    EXPECT_FALSE(rifle.bulletInMagRenderer->Enabled());
    // Frames passed with the magazine empty before the reload state showed; one reload only.
    EXPECT_EQ(CountSounds(world, "ReloadOutOfAmmo"), 1);

    // Shots fired after the refill are not given back by a late second reload.
    world.VirtualInput().SetButtonDown("Fire");
    world.Step(30);
    world.VirtualInput().SetButtonUp("Fire");
    const int afterFiring = rifle.currentAmmo;
    EXPECT_LT(afterFiring, 30);
    // Two seconds are twice the delay, so a second reload still waiting would have run by now and
    // put the count back to 30.
    world.RunFor(2.0);
    EXPECT_EQ(rifle.currentAmmo, afterFiring);
    EXPECT_TRUE(rifle.bulletInMagRenderer->Enabled());
}

TEST(Firearms, AimingMovesTheFieldOfViewOneStepPerPress) {
    test::HeadlessWorld world;
    auto object = MakeWeapon(world, "AutomaticRifle");
    auto& rifle = Weapon(object);
    world.Step();
    ASSERT_FLOAT_EQ(rifle.gunCamera->fieldOfView, 40.0f);
    world.VirtualInput().SetButtonDown("Aiming");
    world.Step();
    world.VirtualInput().SetButtonUp("Aiming");
    // Iron sights only (16 degrees): a quarter of the way at 60 frames per second.
    EXPECT_NEAR(rifle.gunCamera->fieldOfView, 34.0f, 0.01f);
    EXPECT_TRUE(rifle.isAiming);
    EXPECT_TRUE(rifle.anim->GetBool("Aim"));
    EXPECT_EQ(CountSounds(world, "Aim"), 1);
    // Ten frames without a new press must not move the view any further, so the step belongs to
    // the press and not to the aiming state.
    world.Step(10);
    EXPECT_NEAR(rifle.gunCamera->fieldOfView, 34.0f, 0.01f);
    world.VirtualInput().SetButtonDown("Aiming");
    world.Step();
    // Each step covers a quarter of what is left to 16 degrees: first (40 - 16) / 4 = 6, giving
    // 34, then (34 - 16) / 4 = 4.5, giving 29.5. The sound does not play again, as the weapon was
    // already aiming.
    EXPECT_NEAR(rifle.gunCamera->fieldOfView, 29.5f, 0.01f);
    EXPECT_EQ(CountSounds(world, "Aim"), 1);

    world.VirtualInput().SetButtonDown("Fire");
    world.Step();
    // Firing while aimed must use the aimed state and not the plain "Fire" of the hip shot.
    EXPECT_EQ(rifle.anim->GetCurrentStateName(0), "Aim Fire");
    world.VirtualInput().SetButtonUp("Fire");

    world.VirtualInput().SetButtonDown("NotAiming");
    world.Step();
    EXPECT_FALSE(rifle.isAiming);
    EXPECT_FALSE(rifle.anim->GetBool("Aim"));
}

TEST(Firearms, NumberKeysSetTheTimeScale) {
    test::HeadlessWorld world;
    auto object = MakeWeapon(world, "AutomaticRifle");
    auto& rifle = Weapon(object);
    world.Step();
    world.Input().QueueKey(engine::Key::Alpha5, true);
    world.Step();
    EXPECT_EQ(world.Time().timeScale, 0.0f);
    EXPECT_EQ(rifle.timescaleText->text, "0.0");
    world.Input().QueueKey(engine::Key::Alpha5, false);
    world.Input().QueueKey(engine::Key::Alpha1, true);
    // The world is still at time scale 0 in this frame, so the weapon has to keep reading keys
    // while game time stands still; otherwise the pause could not be left.
    world.Step();
    EXPECT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_EQ(rifle.timescaleText->text, "1.0");
}

TEST(Firearms, TheOtherSixDifferAsTheTableSays) {
    enum class Pull { FireButton, Pointer };
    // Each row is the expected behaviour of one weapon. The field pull also chooses the controls
    // used for reloading and throwing: pointer weapons take the R and G keys, the others take
    // virtual buttons.
    struct Case {
        const char* weapon;
        Pull pull;
        bool onePerPress;  // holding fires once
        const char* sent;  // template name of what a shot sends
        int perShot;
        bool casing;        // a casing at all
        float casingDelay;  // seconds after the shot; 0: at once
        bool reloadControl;
    };
    const Case cases[] = {
        {"Handgun", Pull::FireButton, true, "Bullet", 1, true, 0.0f, true},
        {"GrenadeLauncher", Pull::FireButton, true, "LauncherGrenade", 1, false, 0.0f, false},
        {"RocketLauncher", Pull::FireButton, true, "Rocket", 1, false, 0.0f, false},
        {"PumpShotgun", Pull::Pointer, false, "ShotgunPellet", 6, true, 0.5f, true},
        {"Sniper", Pull::Pointer, false, "Bullet", 1, true, 0.0f, true},
        {"BoltActionSniper", Pull::Pointer, false, "Bullet", 1, true, 0.6f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        test::HeadlessWorld world;
        world.Physics().SetGravity(engine::Vec3(0.0f));
        auto object = MakeWeapon(world, c.weapon);
        auto& weapon = Weapon(object);
        // Both numbers are set: currentAmmo gives every weapon rounds to spend, even one that
        // ships with a single round, and ammo is what a reload fills up to.
        weapon.ammo = weapon.currentAmmo = 5;
        // The period becomes 0.01 s, shorter than a frame of 1/60 s, so the rate never holds back
        // a shot and only the trigger rule decides.
        weapon.fireRate = 100.0f;
        world.Step(2);
        auto press = [&](bool down) {
            if (c.pull == Pull::Pointer) world.Input().QueueMouseButton(0, down);
            else if (down) world.VirtualInput().SetButtonDown("Fire");
            else world.VirtualInput().SetButtonUp("Fire");
        };
        // The rifle's unconditional "Fire" is the rifle's alone.
        if (c.pull == Pull::Pointer) {
            // Pointer weapons must ignore the virtual "Fire" button, so three frames of it leave
            // all five rounds.
            world.VirtualInput().SetButtonDown("Fire");
            world.Step(3);
            world.VirtualInput().SetButtonUp("Fire");
            EXPECT_EQ(weapon.currentAmmo, 5);
        }
        press(true);
        world.Step();
        EXPECT_EQ(weapon.currentAmmo, 4);
        EXPECT_EQ(CountNamed(world, c.sent), c.perShot);
        // A delayed casing must not be there yet in the frame of the shot.
        EXPECT_EQ(CountNamed(world, "Casing"), c.casing && c.casingDelay == 0.0f ? 1 : 0);
        world.Step(3);
        // The button stays down for three more frames. A weapon that fires once per press stays at
        // 4, while the others fire in each frame and reach 4 - 3 = 1.
        EXPECT_EQ(weapon.currentAmmo, c.onePerPress ? 4 : 1);
        press(false);
        // One second outlasts the longest casing delay, 0.6 s, so every shot has dropped its
        // casing by the time they are counted: four for a held weapon, one for a single shot.
        world.RunFor(1.0);
        const int shots = 5 - weapon.currentAmmo;
        EXPECT_EQ(CountNamed(world, "Casing"), c.casing ? shots : 0);

        // An empty magazine: the reload control refills it where there is one.
        weapon.currentAmmo = 0;
        world.Step();
        if (c.pull == Pull::Pointer) world.Input().QueueKey(engine::Key::R, true);
        else world.VirtualInput().SetButtonDown("Reload");
        world.Step();
        // A launcher has no reload control, so the press does nothing and the count stays at 0.
        EXPECT_EQ(weapon.currentAmmo, c.reloadControl ? 5 : 0);

        // The grenade throw has its own control too.
        if (c.pull == Pull::Pointer) world.Input().QueueKey(engine::Key::G, true);
        else world.VirtualInput().SetButtonDown("Grenade");
        // The thrown grenade is looked for after 0.4 s instead of in the frame of the press, and
        // one press must give exactly one.
        world.RunFor(0.4);
        EXPECT_EQ(CountNamed(world, "Grenade"), 1);
    }
}

TEST(Firearms, LaunchersReloadByThemselvesAndTheRocketShowsAgain) {
    test::HeadlessWorld world;
    auto object = MakeWeapon(world, "RocketLauncher");
    auto& launcher = Weapon<game::RocketLauncherScriptVorn>(object);
    world.Step(2);
    world.VirtualInput().SetButtonDown("Fire");
    world.Step();
    world.VirtualInput().SetButtonUp("Fire");
    ASSERT_EQ(launcher.currentAmmo, 0);
    // The renderer is checked a frame after the shot, once the weapon has run with its magazine
    // empty.
    world.Step();
    EXPECT_FALSE(launcher.projectileRenderer->Enabled());
    const int frames = test::FramesUntil(
        world, [&] { return launcher.currentAmmo == 1; }, 600);
    // The frames are turned into seconds at 60 a second. The tolerance of 0.05 s is three frames,
    // which covers the one already stepped since the shot.
    EXPECT_NEAR(frames / 60.0, launcher.autoReloadDelay, 0.05);
    EXPECT_TRUE(launcher.projectileRenderer->Enabled());
    EXPECT_EQ(CountSounds(world, "LauncherReload"), 1);
}

TEST(Firearms, HandgunSlideStaysBackUntilItsTimerAfterAReload) {
    test::HeadlessWorld world;
    auto object = MakeWeapon(world, "Handgun");
    auto& handgun = Weapon<game::HandgunScriptVorn>(object);
    handgun.currentAmmo = 0;
    world.Step();
    EXPECT_TRUE(handgun.anim->GetBool("Out Of Ammo Slider"));
    // The slide held back is drawn by animator layer 1, so its weight has to follow the flag: 1
    // while the slide is back, 0 once it is released.
    EXPECT_EQ(handgun.anim->GetLayerWeight(1), 1.0f);
    world.VirtualInput().SetButtonDown("Reload");
    world.Step();
    world.VirtualInput().SetButtonUp("Reload");
    // The reload only starts the timer here; the slide itself must not move yet.
    EXPECT_TRUE(handgun.hasStartedSliderBack);
    world.RunFor(1.5);
    EXPECT_TRUE(handgun.anim->GetBool("Out Of Ammo Slider"));
    // The two checks bracket the timer: the slide is still back after 1.5 s and released by 1.7 s.
    world.RunFor(0.2);
    EXPECT_FALSE(handgun.anim->GetBool("Out Of Ammo Slider"));
    EXPECT_EQ(handgun.anim->GetLayerWeight(1), 0.0f);
    EXPECT_FALSE(handgun.hasStartedSliderBack);
}
