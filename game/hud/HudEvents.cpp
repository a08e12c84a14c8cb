/*
 * Hands what happens in play to every enabled channel of the same World. Enabling a channel puts
 * it on a list shared by the whole program and disabling takes it off, so a post reaches only
 * channels enabled at that moment. Each channel fills its own lists, which stay until Clear. Guns
 * note their bullets first, so that a later hurt can be traced back through the bullet to its
 * shooter.
 */
#include "game/hud/HudEvents.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"

namespace game {

namespace {

// The live channels of every World; a World has one in each HUD (usually one), tests add their own.
std::vector<HudEvents*>& Listeners() {
    static std::vector<HudEvents*> listeners;
    return listeners;
}

// `f` runs while the shared list is being walked, so it must not enable or disable a HudEvents:
// that would change the vector under the loop.
template <class F>
void ForEachIn(const engine::World& world, F f) {
    for (HudEvents* listener : Listeners())
        if (&listener->World() == &world) f(*listener);
}

engine::GameObject& RootOf(const engine::GameObject& object) {
    const engine::Transform* t = &object.GetTransform();
    while (t->Parent()) t = t->Parent();
    return t->GetGameObject();
}

// Metres back along a bullet's path taken for where it came from, when its gun is not known.
constexpr float kBulletTrail = 10.0f;

}  // namespace

const engine::TypeInfo& HudEvents::Reflect() {
    static const auto info = engine::TypeInfo::For<HudEvents>("HudEvents").Inherit(engine::Behaviour::Reflect());
    return info;
}

void HudEvents::OnEnable() { Listeners().push_back(this); }

void HudEvents::OnDisable() {
    // The list holds raw pointers, so leaving it here keeps later posts from reaching a disabled
    // channel.
    std::erase(Listeners(), this);
    Clear();
    // Clear leaves the shots alone, since a bullet may land many frames after it was noted; only
    // disabling forgets them all.
    shots.clear();
}

void HudEvents::Clear() {
    enemyHits.clear();
    playerHurts.clear();
}

void HudEvents::Post(engine::World& world, const EnemyHitEvent& event) {
    ForEachIn(world, [&](HudEvents& h) {
        if (h.enemyHits.size() < kMaxEvents) h.enemyHits.push_back(event);
    });
}

void HudEvents::Post(engine::World& world, const PlayerHurtEvent& event) {
    ForEachIn(world, [&](HudEvents& h) {
        if (h.playerHurts.size() < kMaxEvents) h.playerHurts.push_back(event);
    });
}

void HudEvents::PostPlayerHurtBy(const engine::GameObject& hitter, int health) {
    engine::World& world = hitter.World();
    // With nobody listening in this World, the searches through the parents below are skipped.
    if (std::none_of(Listeners().begin(), Listeners().end(), [&](HudEvents* h) { return &h->World() == &world; }))
        return;
    PlayerHurtEvent event;
    event.health = health;
    if (engine::GameObject* shooter = ShooterOf(hitter)) {
        event.source = engine::Ref<engine::GameObject>(shooter);
    } else if (auto* enemy = hitter.GetComponentInParent<GroundEnemyHealth>()) {
        event.source = engine::Ref<engine::GameObject>(&enemy->GetGameObject());
    } else if (auto* heli = hitter.GetComponentInParent<HeliHealth>()) {
        event.source = engine::Ref<engine::GameObject>(&heli->GetGameObject());
    }
    // The position is copied now, so the event keeps a direction even if the source is gone when
    // it is read. The speed floor keeps normalize from dividing by zero: a bullet at (0, 1, 0)
    // flying at (0, 0, 50) gives (0, 1, -10).
    if (event.source) {
        event.from = event.source->GetTransform().Position();
    } else if (auto* body = hitter.GetComponent<engine::Rigidbody>(); body && glm::length(body->Velocity()) > 1e-3f) {
        // A bullet of no known gun came from back along its path.
        // It has no source to follow: the arc stays where the shot came from.
        event.from = hitter.GetTransform().Position() - glm::normalize(body->Velocity()) * kBulletTrail;
    } else {
        event.source = engine::Ref<engine::GameObject>(&RootOf(hitter));
        event.from = event.source->GetTransform().Position();
    }
    Post(world, event);
}

void HudEvents::NoteShot(engine::GameObject& bullet, engine::GameObject& shooter) {
    ForEachIn(bullet.World(), [&](HudEvents& h) {
        // Spent bullets go first, so the oldest entry is pushed out only when kMaxShots others are
        // still live.
        std::erase_if(h.shots, [](const Shot& s) { return !s.bullet; });
        if (h.shots.size() >= kMaxShots) h.shots.erase(h.shots.begin());
        h.shots.push_back({engine::Ref<engine::GameObject>(&bullet), engine::Ref<engine::GameObject>(&shooter)});
    });
}

engine::GameObject* HudEvents::ShooterOf(const engine::GameObject& bullet) {
    engine::GameObject* found = nullptr;
    // The walk doesn't stop at a match, so the newest note in a channel wins. If the shooter is
    // gone the result is null, and PostPlayerHurtBy tries its next guess.
    ForEachIn(bullet.World(), [&](HudEvents& h) {
        for (const Shot& s : h.shots)
            if (s.bullet.Get() == &bullet && s.bullet && s.shooter) found = s.shooter.Get();
    });
    return found;
}

}  // namespace game
