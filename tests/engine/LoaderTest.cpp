/*
 * Checks how scene and template files become live objects: fields are read, paths turn into
 * references, overrides change what a template built, and a file with an error leaves nothing
 * behind. Each test writes its own JSON into a temporary folder, starts a headless world on it and
 * then inspects objects or log lines. Holder offers one field of each kind to be read and Finder
 * one that fills itself on waking. The last test covers the scene manager, where a requested load
 * waits for the end of the frame while a direct one acts at once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/Template.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/WorldInternal.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// Holds one of each kind of field the loader reads.
class Holder : public engine::Behaviour {
    // The macro supplies the declaration of the static Reflect that is defined after the class.
    ENGINE_REFLECT()
public:
    float speed = 1.0f;
    int count = 0;
    std::string label;
    engine::Vec3 offset{0.0f};
    // Written in JSON as an object path such as Spawns/North, and left empty by null.
    engine::Ref<engine::GameObject> target;
    // A component reference needs the component's type after a hash, as in Player#Probe. A bare
    // object path is refused.
    engine::Ref<test::Probe> probe;
    std::vector<engine::Ref<engine::GameObject>> points;
    // Holds a template rather than a live object, named in JSON without folder or extension.
    // Leaving it unset brings no warning, unlike the reference fields above it.
    std::shared_ptr<const engine::Template> spawn;
};

// The strings are the names JSON uses, so renaming one breaks files and not just code. Their order
// matters as well: the warning about unset references lists them as target, probe, points. The
// static local builds the description once, on first use.
const engine::TypeInfo& Holder::Reflect() {
    static const auto info = engine::TypeInfo::For<Holder>("Holder")
                                 .Inherit(engine::Behaviour::Reflect())
                                 .Field("speed", &Holder::speed)
                                 .Field("count", &Holder::count)
                                 .Field("label", &Holder::label)
                                 .Field("offset", &Holder::offset)
                                 .Field("target", &Holder::target)
                                 .Field("probe", &Holder::probe)
                                 .Field("points", &Holder::points)
                                 .Field("spawn", &Holder::spawn);
    return info;
}

// Fills its reference itself when it wakes, as behaviours that look up their own parts do.
class Finder : public engine::Behaviour {
    ENGINE_REFLECT()
public:
    engine::Ref<engine::GameObject> self;

protected:
    // This runs only once the object wakes, so on an object that starts inactive the field is
    // still empty when the scene has loaded.
    void Awake() override { self = engine::Ref<engine::GameObject>(&GetGameObject()); }
};

// The field has to be registered even though no file sets it, because the report on unset
// references names it for an object that is still asleep.
const engine::TypeInfo& Finder::Reflect() {
    static const auto info =
        engine::TypeInfo::For<Finder>("Finder").Inherit(engine::Behaviour::Reflect()).Field("self", &Finder::self);
    return info;
}

// A throwaway assets root with scenes/ and templates/ written by each test.
class Fixture {
public:
    Fixture() {
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next line runs.
    void Write(const std::string& relative, const std::string& text) const { std::ofstream(root / relative) << text; }
    engine::WorldOptions Options() const {
        engine::WorldOptions o = test::Options(root.string());
        // A component type can be used in a file only if it is registered here; an unregistered
        // name is a load error.
        o.registerTypes = [](engine::TypeRegistry& r) {
            r.Register(test::Probe::Reflect());
            r.Register(Holder::Reflect());
            r.Register(Finder::Reflect());
        };
        return o;
    }
    // Must stay declared before root, which is bound to this member's path. Members are
    // initialised in order of declaration.
    test::TempDir folder{"loader"};
    const fs::path& root = folder.Path();
};

// Paths inside a template start at its own root name. The Holder sits on the root and refers to
// the root and its child, which gives both the per-copy check and the reference cycle used further
// down.
const char* kGoodTemplate = R"({
  "name": "Zombie", "tag": "Target",
  "components": [{"type": "Holder", "target": "Zombie/Hand", "probe": "Zombie/Hand#Probe", "points": ["Zombie", "Zombie/Hand"]}],
  "children": [{"name": "Hand", "position": [0, 1, 0], "components": [{"type": "Probe", "label": "hand"}]}]
})";

// A rig that holds a gun template two levels down, as the player's rig holds its weapons.
const char* kGunTemplate = R"({
  "name": "Gun", "components": [{"type": "Holder", "label": "gun", "target": "Gun/Muzzle"}],
  "children": [{"name": "Muzzle"}]
})";
// The child Gun names a template of the same name, so the full tree is Rig, Arms, Gun and Muzzle,
// and overrides reach the gun as Arms/Gun.
const char* kRigTemplate = R"({
  "name": "Rig", "components": [{"type": "Holder", "label": "rig", "target": null, "probe": null, "points": []}],
  "children": [{"name": "Arms", "children": [{"name": "Gun", "template": "Gun"}]}]
})";

// Manager comes first in the file and refers to objects listed after it, so references can be
// resolved only once all objects exist.
TEST(Loader, SceneFieldsAndReferencesResolve) {
    Fixture f;
    f.Write("templates/Zombie.json", kGoodTemplate);
    f.Write("scenes/Arena.json", R"({"objects": [
      {"name": "Manager", "components": [{"type": "Holder", "speed": 2.5, "count": 3, "label": "m", "offset": [1, 2, 3],
        "target": "Spawns/North", "probe": "Player#Probe", "points": ["Spawns/North", "Spawns/South"], "spawn": "Zombie"}]},
      {"name": "Spawns", "children": [{"name": "North", "position": [0, 0, 10]}, {"name": "South", "position": [0, 0, -10]}]},
      {"name": "Player", "tag": "Player", "active": true, "components": [{"type": "Probe", "label": "player", "enabled": false}]}
    ]})");
    test::HeadlessWorld world(f.Options());
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Arena")) << world.Log().Entries().back().text;
    auto* holder = world.Find("Manager")->GetComponent<Holder>();
    EXPECT_EQ(holder->speed, 2.5f);
    EXPECT_EQ(holder->count, 3);
    EXPECT_EQ(holder->offset, engine::Vec3(1, 2, 3));
    EXPECT_EQ(holder->target.Get(), world.Find("Spawns/North"));
    // The probe is disabled in the file, yet the reference still finds it: being disabled does not
    // hide a component from lookup.
    EXPECT_EQ(holder->probe->label, "player");
    EXPECT_FALSE(holder->probe->Enabled());
    ASSERT_EQ(holder->points.size(), 2u);
    EXPECT_EQ(holder->points[1].Get(), world.Find("Spawns/South"));
    ASSERT_TRUE(holder->spawn);
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Arena");

    // References inside a template point into each new copy.
    auto a = world.Instantiate(*holder->spawn, {5, 0, 0}, engine::math::kIdentity);
    // Two copies are needed here. With a single one, a reference shared between copies or pointing
    // at the first would go unnoticed.
    auto b = world.Instantiate(*holder->spawn, {-5, 0, 0}, engine::math::kIdentity);
    ASSERT_TRUE(a && b);
    auto* ha = a->GetComponent<Holder>();
    auto* hb = b->GetComponent<Holder>();
    // Child 0 is Hand, the only child in the template, so the target must be this copy's own Hand.
    EXPECT_EQ(ha->target.Get(), &a->GetTransform().GetChild(0).GetGameObject());
    EXPECT_EQ(hb->target.Get(), &b->GetTransform().GetChild(0).GetGameObject());
    EXPECT_EQ(hb->points[0].Get(), b.Get());
    // Two routes to one component: the reference written with #Probe, and a lookup on the object
    // that target names.
    EXPECT_EQ(hb->probe.Get(), hb->target->GetComponent<test::Probe>());
    // Hand sits at (0, 1, 0) below its parent, and the copy was placed at (5, 0, 0), so its world
    // position is the sum.
    EXPECT_EQ(ha->target->GetTransform().Position(), engine::Vec3(5, 1, 0));
    EXPECT_TRUE(a->CompareTag("Target"));
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

// Every case has an object A, and several have parts that are valid, so a loader that kept what it
// had built before the error would be caught.
TEST(Loader, RejectsBadFilesWholeWithOneMessageNamingFileLineObjectAndField) {
    struct Case {
        const char* what;
        const char* scene;
        std::vector<std::string> parts;  // each must appear in the one error line
    };
    // Override keys are paths below the object that carries them, with the component after the
    // hash: Arms/Gun#Holder, or #Holder for the object itself. References inside an override
    // follow the scene's names instead, so Gun/Muzzle fails there although it resolves in the
    // gun's own template. A fault within a template is reported with both places, the scene line
    // that uses it and the template line that holds it.
    const Case cases[] = {
        {"malformed JSON", "{\"objects\": [\n {\"name\": \"A\",,}\n]}", {"Bad.json:2"}},
        {"unknown component type",
         "{\"objects\": [\n{\"name\": \"A\", \"components\": [\n{\"type\": \"Nope\"}]}]}",
         {"Bad.json:3", "A", "unknown component type 'Nope'"}},
        {"unknown field",
         "{\"objects\": [{\"name\": \"A\", \"children\": [{\"name\": \"B\", \"components\": [\n{\"type\": \"Holder\",\n \"sped\": 2}]}]}]}",
         {"Bad.json:3", "A/B", "Holder.sped", "no field"}},
        {"wrong value type",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Holder\",\n\"count\": \"three\"}]}]}",
         {"Bad.json:2", "Holder.count", "expected integer"}},
        {"fraction for an integer",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Holder\", \"count\": 2.5}]}]}",
         {"Holder.count", "expected integer"}},
        {"unresolved object reference",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Holder\",\n\n\"target\": \"Nowhere/X\"}]}]}",
         {"Bad.json:3", "A", "Holder.target", "no object 'Nowhere/X'"}},
        {"reference to a missing component",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Holder\", \"probe\": \"A\"}]}]}",
         {"Holder.probe", "no component"}},
        {"missing template",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Holder\", \"spawn\": \"Ghost\"}]}]}",
         {"Holder.spawn", "Ghost"}},
        {"template name that tries to leave the folder",
         "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Holder\", \"spawn\": \"../scenes/Bad\"}]}]}",
         {"Holder.spawn", "not a valid template name"}},
        {"object without a name", "{\"objects\": [{\"name\": \"A\"}, {\"tag\": \"X\"}]}", {"name"}},
        {"unknown object field",
         "{\"objects\": [{\"name\": \"A\", \"colour\": 1}]}",
         {"A", "colour", "unknown object field"}},
        {"broken template used by the scene",
         "{\"objects\": [{\"name\": \"A\", \"template\": \"Broken\"}]}",
         {"Bad.json:1", "A", "template", "Broken.json:2", "Holder.count"}},
        {"override of an object the template lacks",
         "{\"objects\": [{\"name\": \"A\", \"template\": \"Rig\",\n\"overrides\": {\"Legs#Holder\": {\"count\": 1}}}]}",
         {"Bad.json:2", "A", "overrides", "no object 'Legs' below 'A'"}},
        {"override of a component the object lacks",
         "{\"objects\": [{\"name\": \"A\", \"template\": \"Rig\", \"overrides\": {\"Arms#Probe\": {\"label\": \"x\"}}}]}",
         {"A/Arms", "overrides", "'A/Arms' has no component 'Probe'"}},
        {"override of an unknown field",
         "{\"objects\": [{\"name\": \"A\", \"template\": \"Rig\", \"overrides\": {\"Arms/Gun#Holder\": {\n\"sped\": 1}}}]}",
         {"Bad.json:2", "A/Arms/Gun", "Holder.sped", "no field"}},
        {"override whose reference does not resolve",
         "{\"objects\": [{\"name\": \"A\", \"template\": \"Rig\", \"overrides\": {\"Arms/Gun#Holder\": {\"target\": \"Gun/Muzzle\"}}}]}",
         {"A/Arms/Gun", "Holder.target", "no object 'Gun/Muzzle' in this file"}},
        {"override of an object field that is not one",
         "{\"objects\": [{\"name\": \"A\", \"template\": \"Rig\", \"overrides\": {\"Arms\": {\"name\": \"Legs\"}}}]}",
         {"A/Arms", "name", "an override sets tag, active, position, rotation or scale"}},
        {"overrides on an object not built from a template",
         "{\"objects\": [{\"name\": \"A\", \"overrides\": {\"#Holder\": {}}}]}",
         {"A", "overrides", "only an object built from a template"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // Written for every case but used by one. The others must still log a single error of
        // their own, so a broken template that nothing uses does no harm.
        f.Write("templates/Broken.json",
                "{\"name\": \"Broken\", \"components\": [\n{\"type\": \"Holder\", \"count\": true}]}");
        f.Write("templates/Gun.json", kGunTemplate);
        f.Write("templates/Rig.json", kRigTemplate);
        // Loaded first, so that there is a live scene for the failed load to leave in place.
        f.Write("scenes/Good.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
        f.Write("scenes/Bad.json", c.scene);
        test::HeadlessWorld world(f.Options());
        ASSERT_TRUE(world.Scenes().LoadSceneNow("Good"));
        // Counted after the good scene is in, so that any leftover from the bad file shows up as a
        // difference.
        const std::size_t before = world.ObjectCount();
        EXPECT_FALSE(world.Scenes().LoadSceneNow("Bad"));
        // One fault gives one message, even when it surfaces through a template. It is an ASSERT
        // because the last entry is read next.
        ASSERT_EQ(world.Log().Count(engine::LogLevel::Error), 1);
        const std::string& line = world.Log().Entries().back().text;
        for (const std::string& part : c.parts)
            EXPECT_NE(line.find(part), std::string::npos) << line << "\n lacks: " << part;
        // Nothing of the bad file exists, and the scene that was there is untouched.
        EXPECT_EQ(world.ObjectCount(), before);
        EXPECT_EQ(world.Scenes().ActiveSceneName(), "Good");
        EXPECT_NE(world.Find("Keeper"), nullptr);
        EXPECT_EQ(world.Find("A"), nullptr);
    }
}

// A scene reaches into what a template built by child path and sets values there; references
// in the override resolve in the scene, and the template itself is left as it was.
TEST(Loader, OverridesSetValuesOnObjectsATemplateBuilt) {
    // Three kinds of key are used: a component on a nested object, a component on the built root,
    // and a bare path that sets the object's own fields.
    Fixture f;
    f.Write("templates/Gun.json", kGunTemplate);
    f.Write("templates/Rig.json", kRigTemplate);
    f.Write("scenes/Arena.json", R"({"objects": [
      {"name": "Button"},
      {"name": "Player", "template": "Rig", "overrides": {
        "Arms/Gun#Holder": {"target": "Button", "count": 4},
        "#Holder": {"label": "player"},
        "Arms": {"active": false, "position": [0, 2, 0]}}}
    ]})");
    test::HeadlessWorld world(f.Options());
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Arena")) << world.Log().Entries().back().text;
    engine::GameObject& player = *world.Find("Player");
    // Fetched by position because Arms is the root's only child, and through the transform because
    // the override has made it inactive.
    engine::GameObject& arms = player.GetTransform().GetChild(0).GetGameObject();
    auto* gun = arms.GetTransform().Find("Gun")->GetGameObject().GetComponent<Holder>();
    // The template pointed this at the gun's own Muzzle. Button is a name only the scene knows, so
    // the override was resolved against the scene.
    EXPECT_EQ(gun->target.Get(), world.Find("Button"));
    EXPECT_EQ(gun->count, 4);
    EXPECT_EQ(gun->label, "gun");  // what the override leaves alone keeps the template's value
    EXPECT_EQ(player.GetComponent<Holder>()->label, "player");
    EXPECT_FALSE(arms.ActiveSelf());
    EXPECT_EQ(arms.GetTransform().LocalPosition(), engine::Vec3(0, 2, 0));

    // A new copy made from the template shows whether the override leaked into it. Its target is
    // its own Muzzle again and its count is the class default 0, not the 4 set in the scene.
    auto copy = world.Instantiate("Gun", {0, 0, 0}, engine::math::kIdentity);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetComponent<Holder>()->target.Get(), &copy->GetTransform().GetChild(0).GetGameObject());
    EXPECT_EQ(copy->GetComponent<Holder>()->count, 0);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

// After a scene loads, each object whose reference fields no data wrote (not even null) and that
// are still empty gets one warning naming them; null, a value, or a fill at wake-up quiets it.
TEST(Loader, ReferencesNoDataSetsAreReportedOncePerObjectAfterTheSceneLoads) {
    // The four roots cover the ways a field can be settled. Quiet writes all three, one as null
    // and one as an empty list. Loud writes none, but its Finder fills itself. Armed gets target
    // from the template and null for probe from the override, which leaves only points. Asleep
    // never wakes, so its Finder stays empty.
    Fixture f;
    f.Write("templates/Gun.json", kGunTemplate);
    f.Write("scenes/Arena.json", R"({"objects": [
      {"name": "Quiet", "components": [{"type": "Holder", "target": "Quiet", "probe": null, "points": []}]},
      {"name": "Loud", "components": [{"type": "Holder", "label": "x"}, {"type": "Finder"}]},
      {"name": "Armed", "children": [{"name": "Gun", "template": "Gun", "overrides": {"#Holder": {"probe": null}}}]},
      {"name": "Asleep", "active": false, "components": [{"type": "Finder"}]}
    ]})");
    test::HeadlessWorld world(f.Options());
    ASSERT_TRUE(world.Scenes().LoadSceneNow("Arena"));
    // Warnings are gathered in log order, and the indexes below rely on that order following the
    // objects in the file.
    std::vector<std::string> warnings;
    for (const auto& e : world.Log().Entries())
        if (e.level == engine::LogLevel::Warning) warnings.push_back(e.text);
    // Three warnings from four roots, since Quiet gives none. Loud has three unset fields but
    // still counts once.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("'Loud' has references that no data sets"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(": Holder.target, Holder.probe, Holder.points"), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[0].find("Finder"), std::string::npos) << "filled when it woke";
    EXPECT_NE(warnings[1].find("'Armed/Gun' has references that no data sets"), std::string::npos) << warnings[1];
    // The colon is part of the search, so points has to be the first name in the list, with no
    // probe before it.
    EXPECT_NE(warnings[1].find(": Holder.points"), std::string::npos) << warnings[1];
    EXPECT_EQ(warnings[1].find("Holder.target"), std::string::npos) << "set in the template";
    EXPECT_NE(
        warnings[2].find("'Asleep' has references that no data sets (null leaves one empty on purpose): Finder.self"),
        std::string::npos)
        << "an object that has not woken has not filled it";

    // Copies made during play are not scene loads.
    world.Log().Clear();
    // This copy has probe and points unset, which would bring a warning in a scene load. Clearing
    // the log first keeps the earlier warnings out of the count.
    world.Instantiate("Gun", {0, 0, 0}, engine::math::kIdentity);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Warning), 0);
}

TEST(Loader, ADiscardedBuildFreesObjectsThatReferToEachOther) {
    // The template refers to its own root and child, a cycle of Refs once resolved; a trial
    // build that is thrown away must still free it (the fuzzer found this leaking).
    Fixture f;
    f.Write("templates/Zombie.json", kGoodTemplate);
    test::HeadlessWorld world(f.Options());
    auto templ = world.Assets().FindTemplate("Zombie");
    ASSERT_TRUE(templ);
    // Builds the objects without committing them to play, so the caller has to dispose of every
    // root itself.
    engine::BuildResult built = engine::BuildTemplate(world, *templ);
    ASSERT_TRUE(built.ok()) << built.error;
    // One pointer watches the root object and the other its component, because either could keep
    // the other alive through the cycle.
    std::weak_ptr<engine::Object> root = built.roots.front()->weak_from_this();
    std::weak_ptr<engine::Object> holder = built.roots.front()->GetComponent<Holder>()->weak_from_this();
    // The entries in built.roots dangle after this loop; only the weak pointers may be used from
    // here on.
    for (engine::GameObject* r : built.roots) engine::WorldInternal::DiscardStaged(world, *r);
    EXPECT_TRUE(root.expired());
    EXPECT_TRUE(holder.expired());

    // A committed copy that is destroyed goes too.
    std::weak_ptr<engine::Object> copy = world.Instantiate(*templ)->weak_from_this();
    // The trial build is gone, so this name can only find the committed copy. The handle that
    // Instantiate returned ended with its statement and does not hold the object.
    world.Destroy(*world.Find("Zombie"));
    // Destruction is completed during the frame, so the expiry check has to come after a Step.
    world.Step();
    EXPECT_TRUE(copy.expired());
}

TEST(SceneManager, LoadTakesEffectAtEndOfFrameAndKeepsSurvivingRoots) {
    Fixture f;
    // Stays has a child, so the test can mark the child and see the whole root survive, while Goes
    // is the ordinary root that must disappear.
    f.Write("scenes/One.json", R"({"objects": [{"name": "Stays", "children": [{"name": "Kid"}]}, {"name": "Goes"}]})");
    f.Write("scenes/Two.json", R"({"objects": [{"name": "Fresh"}]})");
    test::HeadlessWorld world(f.Options());
    ASSERT_TRUE(world.Scenes().LoadSceneNow("One"));
    world.DontDestroyOnLoad(*world.Find("Stays/Kid"));  // marks the root
    // A Ref turns false once its object is destroyed, so it can be tested after the switch, when a
    // raw pointer could not be used.
    engine::Ref<engine::GameObject> goes(world.Find("Goes"));
    // True means that the request was accepted, not that the scene has changed. Until the Step
    // below, the old scene and its objects stay in place.
    EXPECT_TRUE(world.Scenes().LoadScene("Two"));
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "One");  // only a request so far
    EXPECT_TRUE(goes);
    world.Step();
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Two");
    EXPECT_FALSE(goes);
    EXPECT_NE(world.Find("Stays/Kid"), nullptr);
    EXPECT_NE(world.Find("Fresh"), nullptr);

    // The first name has no file. The second would lead to a file that exists, but a name that
    // leaves the folder is refused all the same.
    EXPECT_FALSE(world.Scenes().LoadScene("Three"));
    EXPECT_FALSE(world.Scenes().LoadScene("../scenes/Two"));
    // Runs the point at which a pending load would take effect, which shows that refused requests
    // left nothing waiting.
    world.Step();
    EXPECT_EQ(world.Scenes().ActiveSceneName(), "Two");
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "no scene named 'Three'"));
}

}  // namespace
