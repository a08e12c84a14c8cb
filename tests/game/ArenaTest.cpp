// The shipped arenas and enemy templates: they load clean, hold what the manager and the enemy
// behaviours look up, and their navigation mesh goes around the obstacles.
#include <vector>

#include "ArenaFixture.h"
#include "engine/animation/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphics.h"

namespace {

using test::Arena;

TEST_F(Arena, EveryArenaLoadsAndRunsWithNothingLogged) {
    for (const char* scene : {"Map2", "Map1", "Menu"}) {
        SCOPED_TRACE(scene);
        game::GameManager::instance = {};
        ASSERT_TRUE(world.Scenes().LoadSceneNow(scene)) << Problems();
        RunFor(10.0);  // long enough for the first enemies to start, chase and animate
        EXPECT_EQ(Problems(), "");
    }
}

TEST_F(Arena, ManagerReferencesAreComplete) {
    for (const char* scene : {"Map2", "Map1"}) {
        SCOPED_TRACE(scene);
        game::GameManager::instance = {};
        game::GameManager& gm = Load(scene);
        EXPECT_TRUE(gm.PauseMenu && gm.MainMenuPause && gm.player && gm.LevelText);
        EXPECT_FALSE(gm.PauseMenu->ActiveSelf());
        EXPECT_FALSE(gm.MainMenuPause->ActiveSelf());
        EXPECT_EQ(gm.player->Tag(), "Player");
        EXPECT_EQ(gm.LevelText->text, "Level1");
        EXPECT_GE(gm.spawnpoints.size(), 2u);  // the last is never used
        EXPECT_GE(gm.wolfSpawnPoints.size(), 1u);
        ASSERT_GE(gm.Weapons.size(), 12u);
        for (const auto& w : gm.Weapons) EXPECT_TRUE(w && !w->ActiveSelf());
        for (const auto* t : {&gm.zombie, &gm.wolf, &gm.devil, &gm.bull, &gm.rhino, &gm.Helicopter, &gm.turret})
            EXPECT_TRUE(*t);
        for (const auto* p :
             {&gm.devilSpawnPoint, &gm.bullSpawnPoint, &gm.RhinoSpawnPoint, &gm.HeliSpawnPoint, &gm.turretSpawnPoint})
            EXPECT_TRUE(*p);
        EXPECT_TRUE(gm.LevelUp && gm.devilSpawn && gm.WeaponsSpawnClip && gm.GetHurt);
        EXPECT_TRUE(gm.audio);
        engine::GameObject* camera = world.FindWithTag("MainCamera");
        ASSERT_TRUE(camera);
        EXPECT_TRUE(camera->GetComponent<engine::Camera>());
    }
}

TEST_F(Arena, NavigationMeshGoesAroundObstacles) {
    for (const char* scene : {"Map2", "Map1"}) {
        SCOPED_TRACE(scene);
        game::GameManager::instance = {};
        Load(scene);
        ASSERT_TRUE(world.Navigation().HasMesh());
        engine::Vec3 nearest;
        // The open ground near the player is walkable...
        EXPECT_TRUE(world.Navigation().FindNearestPoint({2, 0, -2}, {0.5f, 0.5f, 0.5f}, nearest));
        // ...and the mesh point nearest an obstacle's centre lies outside the obstacle.
        std::vector<engine::BoxCollider*> boxes;
        Object("Obstacles").GetComponentsInChildren(boxes);
        ASSERT_GE(boxes.size(), 4u);
        for (const engine::BoxCollider* b : boxes) {
            const engine::Vec3 c = b->GetTransform().Position();
            ASSERT_TRUE(world.Navigation().FindNearestPoint({c.x, 0.0f, c.z}, {6.0f, 0.5f, 6.0f}, nearest));
            const engine::Vec3 level{nearest.x, c.y, nearest.z};
            EXPECT_GT(glm::length(b->ClosestPoint(level) - level), 0.2f)
                << b->GetGameObject().Name() << " is walked through at " << nearest.x << ", " << nearest.z;
        }
    }
}

// What the enemy behaviours look up on each template.
struct EnemyCase {
    const char* templ;
    const char* tag;
    std::vector<const char*> parameters;  // the animation parameters the behaviours set
    std::vector<const char*> states;      // states the behaviours play by name or lead to
    bool sphereBody;                      // the wolf's body is a sphere
    bool sphereWeapons;                   // the bull's weapons are spheres
};

TEST_F(Arena, EnemyTemplatesHoldWhatTheirBehavioursLookUp) {
    Load("Map2");
    const std::vector<EnemyCase> cases = {
        {"Zombie", "Target", {"zombieDie", "HeroDie"}, {"Attack", "Die", "Idle"}, false, false},
        {"Wolf", "Wolf", {"PlayerinRange", "DeadWolf", "idle"}, {"Attack", "damage", "Die", "Idle"}, true, false},
        {"Rhino", "Rhino", {"PlayerinRange", "DeadRhino", "idle"}, {"Attack", "damage", "Die", "Idle"}, false, false},
        {"Bull", "Bull", {"playerInrange", "die", "idle"}, {"Attack", "damage", "Die", "Idle"}, false, true},
        {"Devil", "Devil", {"playerInRange", "devilDie", "HeroDie"}, {"Attack", "damage", "Die", "Idle"}, false, false},
    };
    for (const EnemyCase& c : cases) {
        SCOPED_TRACE(c.templ);
        auto templ = world.Assets().FindTemplate(c.templ);
        ASSERT_TRUE(templ);
        engine::GameObject& enemy = *world.Instantiate(*templ);
        EXPECT_EQ(enemy.Tag(), c.tag);
        EXPECT_TRUE(enemy.GetComponent<engine::Rigidbody>());
        EXPECT_TRUE(enemy.GetComponent<engine::NavMeshAgent>());
        EXPECT_TRUE(enemy.GetComponent<engine::AudioSource>());
        EXPECT_TRUE(enemy.GetComponentInChildren<engine::Slider>());
        // The first collider of the body's shape is solid; a trigger volume of the same shape follows.
        const engine::Collider* body = c.sphereBody ? static_cast<engine::Collider*>(
                                                          enemy.GetComponent<engine::SphereCollider>())
                                                    : enemy.GetComponent<engine::CapsuleCollider>();
        ASSERT_TRUE(body);
        EXPECT_FALSE(body->isTrigger);
        // Weapon colliders: the attack takes every one of its shape in the tree; all start off and
        // carry the tag the player's health counts.
        std::vector<engine::Collider*> weapons;
        if (c.sphereWeapons) {
            std::vector<engine::SphereCollider*> s;
            enemy.GetComponentsInChildren(s, true);
            weapons.assign(s.begin(), s.end());
        } else {
            std::vector<engine::BoxCollider*> b;
            enemy.GetComponentsInChildren(b, true);
            weapons.assign(b.begin(), b.end());
        }
        ASSERT_FALSE(weapons.empty());
        for (const engine::Collider* w : weapons) {
            EXPECT_EQ(w->GetGameObject().Tag(), "Weapon");
            EXPECT_FALSE(w->Enabled());
            EXPECT_TRUE(w->isTrigger);
        }
        auto* anim = enemy.GetComponent<engine::Animator>();
        ASSERT_TRUE(anim);
        for (const char* p : c.parameters) EXPECT_TRUE(anim->HasParameter(p)) << p;
        for (const char* s : c.states) EXPECT_TRUE(anim->HasState(0, s)) << s;
    }
    world.Step(2);
    EXPECT_EQ(Problems(), "");
}

// The attack animation switches the weapons on and off through its events.
TEST_F(Arena, AttackAnimationEventsSwitchTheWeaponsOnAndOff) {
    Load("Map2");
    engine::GameObject& zombie = *world.Instantiate("Zombie", engine::Vec3(10, 0, 10), engine::math::kIdentity);
    world.Step();
    auto* anim = zombie.GetComponent<engine::Animator>();
    std::vector<engine::BoxCollider*> hands;
    zombie.GetComponentsInChildren(hands, true);
    ASSERT_EQ(hands.size(), 2u);
    anim->Play("Attack", 0, 0.0f);
    const int on = test::FramesUntil(
        world, [&] { return hands[0]->Enabled() && hands[1]->Enabled(); }, 60);
    ASSERT_GT(on, 0) << "BeginAttack never came";
    const int off = test::FramesUntil(
        world, [&] { return !hands[0]->Enabled() && !hands[1]->Enabled(); }, 60);
    ASSERT_GT(off, 0) << "EndAttack never came";
    EXPECT_NEAR((on + off) / 60.0, 0.65, 0.05);  // EndAttack at 0.65 s into the blow
}

}  // namespace
