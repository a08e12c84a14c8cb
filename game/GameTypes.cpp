#include "game/GameTypes.h"

#include <memory>

#include "engine/animation/AnimationSystem.h"
#include "engine/assets/TypeInfo.h"
#include "engine/core/World.h"
#include "game/enemies/EnemyAttack.h"
#include "game/enemies/EnemyHealth.h"
#include "game/enemies/EnemyMove.h"
#include "game/flow/GameManager.h"
#include "game/frontend/FrontendSounds.h"
#include "game/frontend/Menus.h"
#include "game/frontend/SceneBehaviours.h"
#include "game/player/Move.h"
#include "game/player/PlayerPickUp.h"
#include "game/player/WeaponSelection.h"
#include "game/sounds/SoundBank.h"

namespace game {

void RegisterGameTypes(engine::TypeRegistry& registry) {
    // flow
    registry.Register(GameManager::Reflect());
    // player
    registry.Register(BigDataItem::Reflect());
    registry.Register(ItemID::Reflect());
    registry.Register(Move::Reflect());
    registry.Register(PlayerInventory::Reflect());
    registry.Register(PlayerPickUp::Reflect());
    registry.Register(Weaponswitch::Reflect());
    registry.Register(weaponEquip::Reflect());
    // enemies
    registry.Register(EnemyHealth::Reflect());
    registry.Register(WolfHealth::Reflect());
    registry.Register(RhinoHealth::Reflect());
    registry.Register(BullHealth::Reflect());
    registry.Register(DevilHealth::Reflect());
    registry.Register(EnemyAttack::Reflect());
    registry.Register(WolfAttack::Reflect());
    registry.Register(RhinoAttack::Reflect());
    registry.Register(BullAttack::Reflect());
    registry.Register(DevilAttack::Reflect());
    registry.Register(EnemyMove::Reflect());
    registry.Register(WolfMove::Reflect());
    registry.Register(RhinoMove::Reflect());
    registry.Register(BullMove::Reflect());
    registry.Register(devilMove::Reflect());
    // frontend
    registry.Register(ApplicationManager::Reflect());
    registry.Register(GameOverMenu::Reflect());
    registry.Register(HideAndSee::Reflect());
    registry.Register(LookAtCamera::Reflect());
    registry.Register(Menu::Reflect());
    registry.Register(PointLight::Reflect());
}

void InstallGame(engine::World& world) {
    sounds::Install(world.Assets());
    InstallFrontendSounds(world);
    world.Animation().RegisterStateBehaviour(PlaySoundScript::kTypeName,
                                             [] { return std::make_unique<PlaySoundScript>(); });
}

void UseGame(engine::WorldOptions& options) {
    options.registerTypes = RegisterGameTypes;
    options.install = InstallGame;
}

}  // namespace game
