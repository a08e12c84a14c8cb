// The autoplay bot. Sections, in order:
//   tuning constants and helpers (angles, healths, aim points, slots)
//   Input: holding, pressing, axes and touches, recorded when asked
//   The frame: Drive, Observe (health, pick-ups, the tally), FindEnemies, LineOfSight,
//     pick-ups, SteerAroundWalls, TapRestart, Play (look, fire, reload, grenade, move), the report
#include "game/autoplay/AutoPlayer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/input/VirtualInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/HeliHealth.h"
#include "game/player/FpsControllerVorn.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerPickUp.h"
#include "game/player/WeaponSelection.h"
#include "game/weapons/Firearms.h"

namespace game {
namespace {

using engine::Vec3;

constexpr const char* kEnemyTags[] = {"Target", "Wolf", "Rhino", "Bull", "Devil", "Helicopter"};
constexpr int kTapPointer = 9;        // one finger the on-screen controls never see from the bot
constexpr float kFireRange = 60.0f;   // metres
constexpr float kCrowdRadius = 8.0f;  // metres; this many enemies this close is a crowd
constexpr int kCrowdCount = 3;
constexpr float kTooClose = 4.5f;     // metres; back off from anything nearer
constexpr float kKeepAtLeast = 9.0f;  // metres from the target while fighting
constexpr float kKeepAtMost = 18.0f;
constexpr float kGrenadeSplash = 5.0f;    // metres around the target that count toward a group
constexpr double kGrenadeCooldown = 8.0;  // seconds
constexpr int kPullsPerMagazine = 24;     // reload after this many presses even in a fight
constexpr float kDegrees = 57.2957795f;

float WrapDegrees(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a <= -180.0f) a += 360.0f;
    return a;
}

float Yaw(Vec3 d) { return std::atan2(d.x, d.z) * kDegrees; }
float Pitch(Vec3 d) { return std::asin(std::clamp(-d.y, -1.0f, 1.0f)) * kDegrees; }

// Recorded values are rounded so the script stays readable; the live run uses the same value.
float Quantize(float v) { return std::round(v * 1000.0f) / 1000.0f; }

struct Health {
    int kind = -1;
    int current = 0;
    bool alive = false;
};

Health HealthOf(const engine::GameObject& object) {
    for (const auto& component : object.Components()) {
        const engine::Component* c = component.get();
        if (const auto* h = dynamic_cast<const HeliHealth*>(c))
            return {GameManager::kHelicopter, h->currentHealth, h->isAlive};
        if (const auto* g = dynamic_cast<const GroundEnemyHealth*>(c))
            return {static_cast<int>(g->Kind()), g->currentHealth, g->isAlive};
    }
    return {};
}

bool IsUnder(const engine::GameObject* object, const engine::GameObject& root) {
    for (; object;
         object = object->GetTransform().Parent() ? &object->GetTransform().Parent()->GetGameObject() : nullptr)
        if (object == &root) return true;
    return false;
}

Vec3 AimPointOf(const engine::GameObject& object) {
    std::vector<engine::Collider*> colliders;
    object.GetComponentsInChildren<engine::Collider>(colliders);
    for (const engine::Collider* c : colliders)
        if (!c->isTrigger && c->InPhysicsWorld()) return c->GetBounds().center;
    return object.GetTransform().Position();
}

Vec3 Flat(Vec3 v) { return Vec3(v.x, 0.0f, v.z); }

// The slot a pick-up can be taken into (1 primary, 2 secondary), or 0 when none can take it.
int SlotFor(const PlayerPickUp& pickUp) {
    const ItemID* item = pickUp.GetGameObject().GetComponent<ItemID>();
    if (!item || !pickUp.database) return 0;
    const std::vector<ItemData>& records = pickUp.database->weapons;
    if (item->itemID < 0 || static_cast<std::size_t>(item->itemID) >= records.size()) return 0;
    const ItemData& record = records[static_cast<std::size_t>(item->itemID)];
    if (record.itemID != item->itemID || (record.weaponType != 1 && record.weaponType != 2)) return 0;
    return record.weaponType;
}

std::string NameOf(const Firearm& gun) { return gun.weaponName.empty() ? gun.GetGameObject().Name() : gun.weaponName; }

}  // namespace

// Mixed so the bot's stream is not a copy of the World's, which the same run seed seeds.
AutoPlayer::AutoPlayer(std::uint64_t seed) : random(seed ^ 0x9e3779b97f4a7c15ull) {}

// --- Input --------------------------------------------------------------------------------

void AutoPlayer::Hold(const char* button, bool down) {
    const auto it = std::find(heldButtons.begin(), heldButtons.end(), button);
    const bool isDown = it != heldButtons.end();
    if (down == isDown) return;
    if (down) {
        heldButtons.emplace_back(button);
        world->VirtualInput().SetButtonDown(button);
    } else {
        heldButtons.erase(it);
        world->VirtualInput().SetButtonUp(button);
    }
    if (recorder) recorder->AddVirtualButton(feedFrame, button, down);
}

void AutoPlayer::Press(const char* button) {
    Hold(button, true);
    releaseNext.emplace_back(button);
}

void AutoPlayer::Axis(const char* axis, float value, bool perFrame) {
    value = Quantize(value);
    if (!perFrame) {
        auto [it, added] = axisValues.try_emplace(axis, 0.0f);
        if (!added && it->second == value) return;
        if (added && value == 0.0f) return;
        it->second = value;
    } else if (value == 0.0f) {
        return;  // a per-frame axis reads 0 unless set again
    }
    world->VirtualInput().SetAxisValue(axis, value);
    if (recorder) recorder->AddVirtualAxis(feedFrame, axis, value);
}

void AutoPlayer::Touch(int phase, engine::Vec2 at) {
    engine::UiSystem& ui = world->Ui();
    if (phase == 0) ui.PointerDown(kTapPointer, at.x, at.y);
    else ui.PointerUp(kTapPointer, at.x, at.y);
    if (recorder)
        recorder->AddTouch(feedFrame, kTapPointer,
                           phase == 0 ? engine::InputEvent::Phase::Down : engine::InputEvent::Phase::Up, at.x, at.y);
}

// --- The frame ----------------------------------------------------------------------------

void AutoPlayer::Drive(engine::World& w, engine::InputRecorder* rec) {
    world = &w;
    recorder = rec;
    feedFrame = w.FrameNumber() + 1;

    // Presses from the last frame end now, so each lasts exactly one frame.
    for (const std::string& name : std::exchange(releaseNext, {})) Hold(name.c_str(), false);
    if (tapPhase == 1) {
        Touch(1, tapAt);
        tapPhase = 0;
    }

    Observe(w);

    engine::GameObject* player = nullptr;
    if (manager && manager->player) player = manager->player.Get();
    if (!player) player = w.FindWithTag("Player");
    if (!player || player->IsDestroyRequested()) return;

    if (manager && manager->gameOver) {
        for (const char* b : {"Fire", "Aiming", "Jump"}) Hold(b, false);
        Axis("Horizontal", 0.0f, false);
        Axis("Vertical", 0.0f, false);
        if (restartAfterDeath) TapRestart(w, *manager);
        return;
    }
    gameOverFrames = 0;
    Play(w, *player);
}

void AutoPlayer::Observe(engine::World& w) {
    const GameManager* current = GameManager::instance.Get();
    if (current != manager) {
        // A new arena or a restart: what the last manager counted is gone with it.
        manager = current;
        managerGameOver = false;
        lastPlayerHealth = -1;
    }
    if (manager) {
        report.levelReached = std::max(report.levelReached, manager->Level);
        if (manager->gameOver && !managerGameOver) {
            ++report.deaths;
            if (!report.firstDeathTime) report.firstDeathTime = w.Time().time;
        }
        managerGameOver = manager->gameOver;
    }

    // The player's health: every drop is damage taken; a new player object starts afresh.
    engine::GameObject* player = manager && manager->player ? manager->player.Get() : w.FindWithTag("Player");
    if (player && !player->IsDestroyRequested()) {
        if (player->InstanceId() != lastPlayerId) {
            lastPlayerId = player->InstanceId();
            lastPlayerHealth = -1;
        }
        if (const auto* health = player->GetComponent<PlayerHealth>()) {
            if (lastPlayerHealth >= 0 && health->currentHealth < lastPlayerHealth)
                report.damageTaken += lastPlayerHealth - health->currentHealth;
            lastPlayerHealth = health->currentHealth;
        }
    }

    // Pick-ups: one taken is switched off in the touch that the manager hears of; one that
    // times out goes without a touch.
    FindShownPickUps(w);
    const std::size_t touches = manager ? manager->destroyedWeapons.size() : 0;
    if (touches < touchesSeen) touchesSeen = 0;  // the director emptied the list
    for (const engine::Ref<PlayerPickUp>& was : lastShown) {
        if (std::find(shownPickUps.begin(), shownPickUps.end(), was.Get()) != shownPickUps.end()) continue;
        for (std::size_t i = touchesSeen; i < touches; ++i)
            if (manager->destroyedWeapons[i] == was) {
                ++report.pickUpsTaken;
                break;
            }
    }
    touchesSeen = touches;
    lastShown.assign(shownPickUps.begin(), shownPickUps.end());

    // The bot's own tally: an enemy counts as spawned when first seen alive, killed when it stops
    // being alive while still in the scene (a scene load takes enemies away without killing them).
    const std::uint64_t frame = w.FrameNumber();
    for (const char* tag : kEnemyTags) {
        found.clear();
        w.FindObjectsWithTag(tag, found);
        for (engine::GameObject* object : found) {
            if (object->IsDestroyRequested()) continue;
            const Health h = HealthOf(*object);
            if (h.kind < 0) continue;
            Seen& s = seen[object->InstanceId()];
            s.lastFrame = frame;
            s.kind = h.kind;
            if (h.alive && !s.counted) {
                s.counted = true;
                ++report.spawned[h.kind];
            }
            if (s.counted && !h.alive && !s.dead) {
                s.dead = true;
                ++report.killed[h.kind];
            }
            if (object->InstanceId() == targetId && h.current < targetHealth) ++report.hits;
            s.health = h.current;
            s.alive = h.alive;
        }
    }
    std::erase_if(seen, [frame](const auto& entry) { return entry.second.lastFrame != frame; });
}

void AutoPlayer::FindEnemies(engine::World& w, Vec3 from) {
    enemies.clear();
    for (const char* tag : kEnemyTags) {
        found.clear();
        w.FindObjectsWithTag(tag, found);
        for (engine::GameObject* object : found) {
            if (object->IsDestroyRequested()) continue;
            const Health h = HealthOf(*object);
            // A tagged object without a health component is a practice target: always fair game.
            if (h.kind >= 0 && !h.alive) continue;
            Enemy e;
            e.object = object;
            e.aimPoint = AimPointOf(*object);
            e.distance = glm::length(e.aimPoint - from);
            e.ground = h.kind != GameManager::kHelicopter;
            enemies.push_back(e);
        }
    }
    std::stable_sort(enemies.begin(), enemies.end(),
                     [](const Enemy& a, const Enemy& b) { return a.distance < b.distance; });
}

bool AutoPlayer::LineOfSight(engine::World& w, Vec3 eye, const Enemy& enemy, const engine::GameObject& player) const {
    std::array<engine::RaycastHit, 8> hits{};
    const Vec3 to = enemy.aimPoint - eye;
    const float distance = glm::length(to);
    if (distance < 0.01f) return true;
    const engine::QueryCount count = w.Physics().RaycastAll(eye, to, distance, hits, engine::QueryTriggers::Ignore);
    for (int i = 0; i < count.count; ++i) {
        const engine::GameObject* hit = hits[static_cast<std::size_t>(i)].collider
                                            ? &hits[static_cast<std::size_t>(i)].collider->GetGameObject()
                                            : nullptr;
        if (!hit || IsUnder(hit, player)) continue;
        return IsUnder(hit, *enemy.object);
    }
    return true;
}

void AutoPlayer::FindShownPickUps(engine::World& w) {
    // By what they are, not by a tag: every shown pick-up that some slot can take.
    shownPickUps.clear();
    for (const auto& object : w.Objects()) {
        if (!object->ActiveInHierarchy() || object->IsDestroyRequested()) continue;
        auto* pickUp = object->GetComponent<PlayerPickUp>();
        if (pickUp && pickUp->IsEnabled() && SlotFor(*pickUp) != 0) shownPickUps.push_back(pickUp);
    }
}

const PlayerPickUp* AutoPlayer::NearestShownPickUp(Vec3 from) const {
    const PlayerPickUp* best = nullptr;
    float bestDistance = 0.0f;
    for (const PlayerPickUp* p : shownPickUps) {
        const float d = glm::length(Flat(p->GetTransform().Position() - from));
        if (!best || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

void AutoPlayer::WantSlot(engine::GameObject& player, int slot) {
    if (slotWait > 0) --slotWait;
    const auto* weapons = player.GetComponent<Weaponswitch>();
    if (!weapons || weapons->weaponSelected == slot || slotWait > 0) return;
    Press(slot == 1 ? "primary" : "secondary");
    slotWait = 30;
}

Vec3 AutoPlayer::SteerAroundWalls(engine::World& w, const engine::GameObject& player, Vec3 direction) {
    if (glm::dot(direction, direction) < 1e-6f) return direction;
    const Vec3 origin = player.GetTransform().Position();
    auto blocked = [&](Vec3 d) {
        std::array<engine::RaycastHit, 4> hits{};
        const engine::QueryCount count = w.Physics().RaycastAll(origin, d, 1.8f, hits, engine::QueryTriggers::Ignore);
        for (int i = 0; i < count.count; ++i) {
            const engine::RaycastHit& hit = hits[static_cast<std::size_t>(i)];
            if (hit.collider && !IsUnder(&hit.collider->GetGameObject(), player) && !hit.rigidbody) return true;
        }
        return false;
    };
    if (!blocked(direction)) return direction;
    // Try turning either way, the strafe side first, so the bot slides along walls and corners.
    for (float angle : {60.0f, 90.0f, 135.0f}) {
        for (float sign : {strafeSign, -strafeSign}) {
            const float a = angle * sign / kDegrees;
            const Vec3 turned(direction.x * std::cos(a) + direction.z * std::sin(a), 0.0f,
                              -direction.x * std::sin(a) + direction.z * std::cos(a));
            if (!blocked(turned)) return turned;
        }
    }
    return -direction;
}

void AutoPlayer::TapRestart(engine::World& w, const GameManager& gm) {
    if (++gameOverFrames < restartDelayFrames || tapPhase != 0 || !gm.PauseMenu) return;
    const engine::GameObject& panel = *gm.PauseMenu.Get();
    if (panel.IsDestroyRequested() || !panel.ActiveInHierarchy()) return;
    const engine::Transform* restart = panel.GetTransform().Find("Restart");
    engine::ScreenRect rect;
    if (!restart || !w.Ui().GetScreenRect(restart->GetGameObject(), rect)) return;
    tapAt = rect.Center();
    Touch(0, tapAt);
    tapPhase = 1;
    gameOverFrames = 0;
    ++report.restarts;
}

// --- Playing: one step per concern, in the order they act within a frame --------------------

void AutoPlayer::Play(engine::World& w, engine::GameObject& player) {
    auto* controller = player.GetComponent<FPSControllerVorn::FpsControllerVorn>();
    if (!controller || !controller->IsEnabled() || !controller->arms) return;
    const Vec3 eye = controller->arms->Position();
    const double now = w.Time().time;

    const Enemy* target = ChooseTarget(w, eye, player);
    const AimError aim = Aim(w, *controller, target, eye);
    const Firearm* gun = player.GetComponentInChildren<Firearm>();
    const bool firing = Fire(gun, target, aim);
    Reload(gun, target);
    Throw(target, firing, now);
    const Vec3 move = Move(w, player, target, now);
    Unstick(*controller, move);
}

const AutoPlayer::Enemy* AutoPlayer::ChooseTarget(engine::World& w, Vec3 eye, const engine::GameObject& player) {
    // The nearest enemy in range that the bot can see.
    FindEnemies(w, eye);
    const Enemy* target = nullptr;
    for (const Enemy& e : enemies) {
        if (e.distance > kFireRange) break;
        if (LineOfSight(w, eye, e, player)) {
            target = &e;
            break;
        }
    }
    if (target && target->object->InstanceId() != targetId) {
        targetId = target->object->InstanceId();
        targetHealth = HealthOf(*target->object).current;
    } else if (target) {
        targetHealth = HealthOf(*target->object).current;
    } else {
        targetId = 0;
    }
    return target;
}

AutoPlayer::AimError AutoPlayer::Aim(engine::World& w, const FPSControllerVorn::FpsControllerVorn& controller,
                                     const Enemy* target, Vec3 eye) {
    // A proportional turn toward the target through the look axes, scaled by the controller's
    // current sensitivity (a quarter of a degree per unit per physics step).
    AimError error;
    const Vec3 forward = controller.arms->Forward();
    if (target) {
        const Vec3 to = glm::normalize(target->aimPoint - eye);
        error.yaw = WrapDegrees(Yaw(to) - Yaw(forward));
        error.pitch = Pitch(to) - Pitch(forward);
    } else {
        error.pitch = -Pitch(forward);  // level the view while searching
        error.yaw = 6.0f * strafeSign;  // and sweep round
    }
    const float degreesPerUnit = std::max(0.1f,
                                          controller.mouseSensitivity * 0.25f * (60.0f * w.Time().fixedDeltaTime));
    const float kTurnShare = 0.3f;  // of the error closed per frame; more overshoots through the smoothing
    Axis("Mouse X", std::clamp(error.yaw * kTurnShare / degreesPerUnit, -60.0f, 60.0f), true);
    Axis("Mouse Y", std::clamp(-error.pitch * kTurnShare / degreesPerUnit, -60.0f, 60.0f), true);
    return error;
}

bool AutoPlayer::Fire(const Firearm* gun, const Enemy* target, AimError aim) {
    // Bursts of four frames so semi-automatic guns see fresh presses too. With a firearm in hand,
    // shots are what left its magazine; without one, trigger presses.
    if (gun && gunId == gun->GetGameObject().InstanceId() && gun->currentAmmo < gunAmmo) {
        report.shots += gunAmmo - gun->currentAmmo;
        report.shotsByWeapon[NameOf(*gun)] += gunAmmo - gun->currentAmmo;
    }
    gunId = gun ? gun->GetGameObject().InstanceId() : 0;
    gunAmmo = gun ? gun->currentAmmo : 0;
    const bool reloading = gun && gun->isReloading;
    const bool empty = gun && gun->currentAmmo <= 0;
    bool firing = false;
    if (target && !reloading && !empty) {
        const float tolerance = std::max(2.0f, std::atan2(0.5f, target->distance) * kDegrees);
        firing = std::abs(aim.yaw) < tolerance && std::abs(aim.pitch) < tolerance * 1.5f;
    }
    if (firing) {
        const bool down = fireCycle % 5 != 4;
        if (down && fireCycle % 5 == 0) {
            if (!gun) ++report.shots;
            ++pullsSinceReload;
        }
        Hold("Fire", down);
        ++fireCycle;
    } else {
        Hold("Fire", false);
        fireCycle = 0;
    }
    return firing;
}

void AutoPlayer::Reload(const Firearm* gun, const Enemy* target) {
    // When the magazine is empty, or in a lull once some of it is spent.
    const bool reloading = gun && gun->isReloading;
    const bool empty = gun && gun->currentAmmo <= 0;
    const bool wantReload = gun ? !reloading && (empty || (!target && gun->currentAmmo < gun->ammo))
                                : (!target && pullsSinceReload > 0) || pullsSinceReload >= kPullsPerMagazine;
    // One press, then a second's grace for the reload to begin before pressing again.
    if (reloadWait > 0) --reloadWait;
    if (wantReload && reloadWait == 0) {
        Hold("Fire", false);
        Press("Reload");
        ++report.reloads;
        pullsSinceReload = 0;
        reloadWait = 60;
    }
}

void AutoPlayer::Throw(const Enemy* target, bool firing, double now) {
    // A grenade into a group at throwing range.
    if (!(target && target->ground && firing && now >= nextGrenadeTime && target->distance > 7.0f &&
          target->distance < 25.0f))
        return;
    int group = 0;
    for (const Enemy& e : enemies)
        if (e.ground && glm::length(e.aimPoint - target->aimPoint) < kGrenadeSplash) ++group;
    if (group >= kCrowdCount) {
        Press("Grenade");
        ++report.grenades;
        nextGrenadeTime = now + kGrenadeCooldown;
    }
}

AutoPlayer::Crowd AutoPlayer::CrowdAround(Vec3 position) const {
    Crowd crowd;
    for (const Enemy& e : enemies) {
        if (!e.ground) continue;
        const Vec3 d = Flat(position - e.object->GetTransform().Position());
        const float distance = glm::length(d);
        crowd.nearest = std::min(crowd.nearest, distance);
        if (distance < kCrowdRadius) {
            ++crowd.near;
            crowd.away += d / std::max(distance * distance, 0.25f);
        }
    }
    return crowd;
}

Vec3 AutoPlayer::Move(engine::World& w, engine::GameObject& player, const Enemy* target, double now) {
    // Away from a crowd or anything too close, else to a shown weapon when it is quiet, else hold
    // a fighting distance and circle.
    const engine::Transform& body = player.GetTransform();
    const Vec3 position = body.Position();
    if (now >= nextStrafeFlip) {
        strafeSign = random.Range(0, 2) != 0 ? 1.0f : -1.0f;
        nextStrafeFlip = now + random.Range(2.0f, 5.0f);
    }
    const Crowd crowd = CrowdAround(position);
    // A shown weapon is there for a few seconds only: the bot goes for it unless cornered, with
    // the kind of weapon in hand that takes it.
    if (now >= nextSlotChange) {
        fightSlot = fightSlot == 1 ? 2 : 1;
        nextSlotChange = now + (fightSlot == 2 ? 8.0 : 40.0);
    }
    Vec3 move(0.0f);
    const PlayerPickUp* pickUp = nullptr;
    if ((crowd.near >= kCrowdCount || crowd.nearest < kTooClose) && glm::dot(crowd.away, crowd.away) > 1e-8f) {
        move = glm::normalize(crowd.away);
    } else if ((pickUp = NearestShownPickUp(position)) != nullptr) {
        if (pickUp->GetGameObject().InstanceId() != pickUpId) {
            pickUpId = pickUp->GetGameObject().InstanceId();
            ++report.pickUpRuns;
        }
        move = Flat(pickUp->GetTransform().Position() - position);
    } else if (target) {
        const Vec3 to = Flat(target->aimPoint - position);
        const float distance = glm::length(to);
        const Vec3 side = Vec3(to.z, 0.0f, -to.x) * strafeSign;
        if (distance > kKeepAtMost) move = to;
        else if (distance < kKeepAtLeast) move = -to + side * 0.5f;
        else move = side;
    } else if (glm::length(Flat(position)) > 6.0f) {
        move = -Flat(position);  // back toward the middle of the arena to look for the next wave
    }
    if (!pickUp) pickUpId = 0;
    WantSlot(player, pickUp ? SlotFor(*pickUp) : fightSlot);
    if (glm::dot(move, move) > 1e-6f) move = SteerAroundWalls(w, player, glm::normalize(move));

    Axis("Horizontal", std::clamp(glm::dot(move, Flat(body.Right())), -1.0f, 1.0f), false);
    Axis("Vertical", std::clamp(glm::dot(move, Flat(body.Forward())), -1.0f, 1.0f), false);
    return move;
}

void AutoPlayer::Unstick(const FPSControllerVorn::FpsControllerVorn& controller, Vec3 move) {
    // Stuck against something the wall casts missed: jump and change sides.
    const engine::Rigidbody* rigidbody = controller._rigidbody.Get();
    const float speed = rigidbody ? glm::length(Flat(rigidbody->Velocity())) : 0.0f;
    if (glm::dot(move, move) > 0.25f && speed < 0.5f) {
        if (++stuckFrames > 45) {
            Press("Jump");
            strafeSign = -strafeSign;
            stuckFrames = 0;
        }
    } else {
        stuckFrames = 0;
    }
}

std::string AutoPlayer::FormatReport() const {
    std::string out = fmt::format("autoplay: level {} reached\n", report.levelReached);
    for (int kind = 0; kind < GameManager::kKinds; ++kind)
        if (report.spawned[kind] > 0 || report.killed[kind] > 0)
            out += fmt::format("  {:<10} {:>4} spawned {:>4} killed\n", GameManager::KindName(kind),
                               report.spawned[kind], report.killed[kind]);
    out += fmt::format("  shots {} hits {} grenades {} reloads {}\n", report.shots, report.hits, report.grenades,
                       report.reloads);
    out += fmt::format("  weapon pick-ups: {} run for, {} taken\n", report.pickUpRuns, report.pickUpsTaken);
    for (const auto& [weapon, shots] : report.shotsByWeapon)
        out += fmt::format("  {:<16} {:>5} shots\n", weapon, shots);
    out += fmt::format("  damage taken {}, deaths {}, restarts {}", report.damageTaken, report.deaths, report.restarts);
    if (report.firstDeathTime) out += fmt::format(", first death at {:.2f} s", *report.firstDeathTime);
    out += "\n";
    return out;
}

}  // namespace game
