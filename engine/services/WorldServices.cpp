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
#include "engine/platform/PlayerFiles.h"
#include "engine/platform/Progress.h"
#include "engine/platform/Settings.h"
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

// Hands the player's settings to the mixer and the interface at the start of each frame in which
// they changed (and once when the World is built).
class SettingsLink final : public Subsystem {
public:
    SettingsLink(Settings& settings, AudioSystem& audio, UiSystem& ui) : settings(settings), audio(audio), ui(ui) {
        Apply();
    }
    void BeforeFrame() override {
        if (settings.Revision() != applied) Apply();
    }

private:
    void Apply() {
        applied = settings.Revision();
        const PlayerSettings& s = settings.Values();
        audio.SetBusVolumes({s.masterVolume, s.effectsVolume, s.musicVolume});
        ui.SetControlLayout(s.controlSize, s.leftHanded);
        ui.SetHudStyle(s.hudScale, s.controlOpacity);
    }

    Settings& settings;
    AudioSystem& audio;
    UiSystem& ui;
    std::uint64_t applied = 0;
};

}  // namespace

World::World(WorldOptions opts) : options(std::move(opts)), random(options.seed) {
    log.echoToStderr = options.echoLog;
    playerFiles = std::make_unique<engine::PlayerFiles>(options.playerFolders);
    settings = std::make_unique<engine::Settings>(*playerFiles, log);
    progress = std::make_unique<engine::Progress>(*playerFiles, log);
    settings->Load();
    for (const auto& [key, value] : options.settingOverrides)
        if (!settings->OverrideForRun(key, value)) log.Error("no setting '{}' to override for this run", key);
    types = std::make_unique<TypeRegistry>();
    RegisterEngineTypes(*types);
    if (options.registerTypes) options.registerTypes(*types);
    assets = std::make_unique<AssetDatabase>(*this, options.assetsRoot, options.sharedAssets);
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
    settingsLink = std::make_unique<SettingsLink>(*settings, *audio, *ui);
    // The frame reaches every service through its hooks. Only physics and the settings link take
    // BeforeFrame, only the two inputs LatchInput (keys before the virtual input) and only scenes
    // AfterEndOfFrame, so each hook runs in the order the frame has always run them.
    for (Subsystem* s : std::initializer_list<Subsystem*>{physics.get(), navigation.get(), animation.get(), audio.get(),
                                                          ui.get(), render.get(), input.get(), virtualInput.get(),
                                                          scenes.get(), settingsLink.get()})
        AddSubsystem(*s);
    if (options.install) options.install(*this);
}

World::~World() {
    // In reverse: objects first (their hooks may still use services), then the services.
    TearDown();
}

}  // namespace engine
