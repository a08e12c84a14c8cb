#pragma once
// One running game: its objects, the frame loop and every service the behaviours use.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/data/LoadLimits.h"
#include "engine/data/PlayerFolders.h"

namespace engine {

class AnimationSystem;
class AssetDatabase;
class AudioSystem;
class Behaviour;
class Input;
class Navigation;
class PhysicsWorld;
class PlayerFiles;
class Progress;
class RenderState;
class SceneManager;
class Settings;
class SharedAssets;
class Subsystem;
class Template;
class TypeRegistry;
class UiSystem;
class VirtualInput;
struct OperationInfo;

struct WorldOptions {
    // Holds scenes/, templates/, animators/, clips/ ...: found at run time (engine/assets/AssetLocator.h).
    // Empty: no assets folder, for a world built in code.
    std::string assetsRoot;
    // Holds what the build bakes from the assets (navmesh/<scene>.navmesh). Empty: assetsRoot itself,
    // as installed and in the web build; a run from a build folder names the build's own.
    std::string bakedRoot;
    std::uint64_t seed = 1;
    bool echoLog = true;
    // Registers the game's component types; the engine's own are always registered.
    std::function<void(TypeRegistry&)> registerTypes;
    // Runs once every service exists: the game adds the assets it makes in code (its sounds).
    std::function<void(World&)> install;
    // Bounds on what one scene load or template copy may build.
    engine::LoadLimits loadLimits;
    // Where immutable assets are shared with other Worlds (engine/assets/SharedAssets.h); null for
    // the process's store. A test that counts reads gives its own.
    std::shared_ptr<SharedAssets> sharedAssets;
    // The player's folders (engine/platform/PlayerFiles.h resolves them). None by default: headless runs,
    // tests and the bot read and write nothing unless given a folder.
    PlayerFolders playerFolders;
    // Settings for this run only, by key (the command-line flags); never written.
    std::vector<std::pair<std::string, float>> settingOverrides;
};

class World {
public:
    // Build and drop every service: the composition root (engine/services/WorldServices.cpp).
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // One frame; see docs/architecture.md for its ten steps.
    void Frame(double realDelta);
    // Frames of `step` seconds until `seconds` of real time have passed.
    void RunFor(double seconds, double step = 1.0 / 60.0);

    // A new empty active object, woken at once; under `parent` when given.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Destruction takes effect at the end of the frame; children go with their parent.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Keeps the object's root alive when a scene loads.
    void DontDestroyOnLoad(GameObject& object);

    // A copy of a template, woken at once; empty (and an error logged) if it cannot be built.
    // Defined beside the loader (engine/assets/Instantiate.cpp).
    Ref<GameObject> Instantiate(const Template& templ);
    Ref<GameObject> Instantiate(const Template& templ, Vec3 position, Quat rotation);
    Ref<GameObject> Instantiate(const std::string& templateName, Vec3 position, Quat rotation);

    // Active objects with the tag, in creation order.
    GameObject* FindWithTag(const std::string& tag) const;
    void FindObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out) const;
    // An active root object by name, or a path from a root ("Player/Arms").
    GameObject* Find(const std::string& path) const;
    // Every live object in creation order (roots and children).
    const std::vector<std::shared_ptr<GameObject>>& Objects() const { return objects; }
    std::size_t ObjectCount() const { return objects.size(); }

    engine::Time& Time() { return time; }
    const engine::Time& Time() const { return time; }
    engine::Random& Random() { return random; }
    engine::Log& Log() { return log; }
    engine::Application& Application() { return application; }
    engine::Input& Input() { return *input; }
    engine::VirtualInput& VirtualInput() { return *virtualInput; }
    engine::SceneManager& Scenes() { return *scenes; }
    engine::AssetDatabase& Assets() { return *assets; }
    engine::TypeRegistry& Types() { return *types; }
    engine::PhysicsWorld& Physics() { return *physics; }
    engine::Navigation& Navigation() { return *navigation; }
    engine::AnimationSystem& Animation() { return *animation; }
    engine::AudioSystem& Audio() { return *audio; }
    engine::UiSystem& Ui() { return *ui; }
    engine::RenderState& Render() { return *render; }
    engine::PlayerFiles& PlayerFiles() { return *playerFiles; }
    engine::Settings& Settings() { return *settings; }
    engine::Progress& Progress() { return *progress; }
    const engine::LoadLimits& LoadLimits() const { return options.loadLimits; }
    const std::string& BakedRoot() const { return options.bakedRoot.empty() ? options.assetsRoot : options.bakedRoot; }

    // Runs `step`, catching a missing reference (or any error) and logging one line that names
    // the behaviour, the hook and the object. Returns false when it caught one.
    bool Guard(const Component* component, const char* hook, const std::function<void()>& step);
    template <class F>
    bool Guarded(const Component* component, const char* hook, F&& step) {
        try {
            step();
            return true;
        } catch (const std::exception& e) {
            ReportError(component, hook, e);
            return false;
        }
    }

    // A host's own service driven with the engine's (the client's window).
    void AddSubsystem(Subsystem& subsystem);
    void RemoveSubsystem(Subsystem& subsystem);  // for one that goes before the World (a window)
    // The game's own service (its soundtrack), kept by the World and dropped before the engine's.
    Subsystem& AddSubsystem(std::unique_ptr<Subsystem> owned);

    std::uint64_t FrameNumber() const { return time.frameCount; }

private:
    // The engine's own modules reach these through WorldInternal (engine/core/WorldInternal.h).
    friend class WorldInternal;
    GameObject& CreateStaged(std::string name, GameObject* parent);
    void Commit(GameObject& root);
    void Commit(const std::vector<GameObject*>& roots);
    void DiscardStaged(GameObject& root);
    void RegisterComponent(Component& component);
    void SetActiveInHierarchy(GameObject& object, bool parentActive);
    void ComponentSwitched(Component& component);
    void HookUnused(Behaviour& behaviour);
    void StartRoutine(Behaviour& owner, Routine routine);
    void StopRoutines(const Behaviour& owner);
    void AddTimer(Behaviour& owner, const std::string& name, float delay, float period, bool repeat);
    void CancelTimers(const Behaviour& owner, const std::string* name);
    bool HasTimer(const Behaviour& owner, const std::string& name) const;
    void DestroyAllForSceneLoad();
    void NotifySceneLoaded(const std::string& name);

    struct RoutineSlot {
        Routine::Handle handle;
        Behaviour* owner;
        bool running = false;
        bool stopped = false;
    };
    struct TimerSlot {
        Behaviour* owner;
        std::string name;
        const OperationInfo* operation;
        double due;
        float period;
        bool repeat;
        bool cancelled = false;
    };

    void TearDown();  // objects, routines and timers go before the services do
    void ReportError(const Component* component, const char* hook, const std::exception& e);
    std::shared_ptr<GameObject> Unstage(GameObject& object);
    void Wake(Component& component);
    void Switch(Component& component, bool live);
    void RunStarts();
    void RunRoutines();
    void RunTimers();
    void ResumeRoutine(std::size_t index);
    void ProcessDestructions();
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    template <class Hook>
    void Dispatch(std::uint8_t hookBit, const char* name, Hook hook);
    void RefreshDispatch(Component& component);
    void SetDispatchBits(std::size_t index, std::uint8_t bits);
    int BitCount(std::uint8_t hookBit) const;

    WorldOptions options;
    engine::Time time;
    engine::Random random;
    engine::Log log;
    engine::Application application;
    std::unique_ptr<engine::TypeRegistry> types;
    std::unique_ptr<engine::AssetDatabase> assets;
    std::unique_ptr<engine::SceneManager> scenes;
    std::unique_ptr<engine::Input> input;
    std::unique_ptr<engine::VirtualInput> virtualInput;
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::Navigation> navigation;
    std::unique_ptr<engine::AnimationSystem> animation;
    std::unique_ptr<engine::AudioSystem> audio;
    std::unique_ptr<engine::UiSystem> ui;
    std::unique_ptr<engine::RenderState> render;
    std::unique_ptr<engine::PlayerFiles> playerFiles;
    std::unique_ptr<engine::Settings> settings;
    std::unique_ptr<engine::Progress> progress;
    std::unique_ptr<engine::Subsystem> settingsLink;  // hands changed settings to the services
    std::vector<Subsystem*> subsystems;
    std::vector<std::unique_ptr<Subsystem>> ownedSubsystems;  // declared after the services: go first

    std::vector<std::shared_ptr<GameObject>> objects;  // creation order
    // The objects of each tag in creation order, active or not, for the tag lookups (a behaviour
    // may ask every frame, and the horde's objects outnumber any tag's by far). Built again on
    // the first lookup after the object list or a live object's tag changed.
    mutable std::unordered_map<std::string, std::vector<GameObject*>> tagIndex;
    mutable bool tagIndexStale = true;
    const std::vector<GameObject*>* Tagged(const std::string& tag) const;
    // Built by a loader, not yet committed. Each knows its slot, so committing or discarding a
    // tree of any size costs a constant per object.
    std::vector<std::shared_ptr<GameObject>> stagedObjects;
    // Behaviours in creation order, with a parallel byte per behaviour saying which of its
    // per-frame hooks run now; the dispatch loops read the bytes, not the scattered behaviours.
    std::vector<Behaviour*> behaviours;
    std::vector<std::uint8_t> dispatchBits;
    int dispatchCounts[3] = {0, 0, 0};  // behaviours with each bit set: Update, FixedUpdate, LateUpdate
    std::vector<Component*> startQueue;
    std::vector<Component*> startsDue;  // RunStarts' spare buffer
    std::vector<RoutineSlot> routines;
    std::vector<TimerSlot> timers;
    std::vector<GameObject*> pendingObjectDestroys;
    std::vector<Component*> pendingComponentDestroys;
    std::vector<std::shared_ptr<Component>> destroyedThisFrame;  // kept until the lists let go
    bool listsNeedCompaction = false;
    std::uint64_t nextInstanceId = 1;
    std::uint64_t nextSequence = 1;
    double fixedAccumulator = 0.0;
};

}  // namespace engine
