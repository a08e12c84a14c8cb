// The composition root: the World's construction of its services. The one place that knows every
// module; each module knows only those below it (docs/architecture.md, the module graph).
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/AnimationTypes.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/VirtualInput.h"
#include "engine/nav/Navigation.h"
#include "engine/nav/NavigationTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderState.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"

namespace engine {
namespace {

// The component types the engine itself provides, so data can name them.
void RegisterEngineTypes(TypeRegistry& registry) {
    registry.Register(Transform::Reflect());
    RegisterPhysicsTypes(registry);
    RegisterNavigationTypes(registry);
    RegisterAnimationTypes(registry);
    RegisterAudioTypes(registry);
    RegisterUiTypes(registry);
    RegisterRenderTypes(registry);
}

}  // namespace

World::World(WorldOptions opts) : options(std::move(opts)), random(options.seed) {
    log.echoToStderr = options.echoLog;
    types = std::make_unique<TypeRegistry>();
    RegisterEngineTypes(*types);
    if (options.registerTypes) options.registerTypes(*types);
    assets = std::make_unique<AssetDatabase>(*this, options.assetsRoot);
    scenes = std::make_unique<SceneManager>(*this);
    input = std::make_unique<engine::Input>();
    virtualInput = std::make_unique<engine::VirtualInput>();
    physics = std::make_unique<PhysicsWorld>(*this);
    navigation = CreateNavigation(*this);  // the backend CMake links
    animation = std::make_unique<AnimationSystem>(*this);
    audio = std::make_unique<AudioSystem>(*this);
    ui = std::make_unique<UiSystem>(*this);
    render = std::make_unique<RenderState>(*this);
    // The navigation mesh is built from the static colliders marked walkable.
    navigation->geometrySource = [this](std::vector<Vec3>& vertices, std::vector<int>& triangles) {
        physics->StaticGeometry(vertices, triangles);
    };
    // The frame reaches every service through its hooks. Only physics takes BeforeFrame, only the
    // two inputs LatchInput (keys before the virtual input) and only scenes AfterEndOfFrame, so
    // each hook runs in the order the frame has always run them.
    for (Subsystem* s : std::initializer_list<Subsystem*>{physics.get(), navigation.get(), animation.get(), audio.get(),
                                                          ui.get(), render.get(), input.get(), virtualInput.get(),
                                                          scenes.get()})
        AddSubsystem(*s);
    if (options.install) options.install(*this);
}

World::~World() {
    // In reverse: objects first (their hooks may still use services), then the services.
    TearDown();
}

}  // namespace engine
