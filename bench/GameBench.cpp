// The whole game, headless, against the libraries under it.
//
// The horde (HordeScene.h): Map2 at level 10 with 150 zombies and 10 wolves chasing a player who
// runs a circle and cannot die, and the same at 25 to 400 agents for the scaling table. After a
// fixed settling run they stream after the player and attack, so a frame holds pursuit, avoidance,
// contacts, trigger hits, attack animations and the hurt sound.
//
// The yardstick: a bare Bullet world holding copies of every body and collider of the game's, and
// a bare dtCrowd on the game's mesh holding the same agents, stepped side by side with the game:
// each frame every agent is sent toward the player, the crowd updates, the bodies take their
// agents' poses (and carry their triggers), and Bullet takes as many steps as the game did. It runs
// at the game's settings (coarser avoidance away from the player, none for agents standing still,
// the game's pair filter, no Bullet pairs between two crowd-steered enemies) and a second time at
// the libraries' defaults.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Allocations.h"
#include "HordeScene.h"
#include "RawRecast.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/data/DataFile.h"
#include "engine/nav/CrowdRules.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshFile.h"
#include "engine/nav/Navigation.h"
#include "engine/nav/recast/RecastNavigation.h"
#include "engine/physics/BulletBridge.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/flow/GameManager.h"

namespace {

using bench::GameOptions;
using bench::Horde;
using bench::kFrame;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// This thread's CPU time: on a crowded machine the wall clock also counts the time another process
// held the core, which lands on one side of a ratio or the other by chance.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The pairs the game keeps out of Bullet's narrow phase, kept out here too, as any user of the
// library would with its filter callback: a body against its own triggers, two crowd-steered bodies
// and whatever they carry, a trigger that nothing moving passes through, solids of which neither is
// dynamic. Each copy's user pointer holds the body that moves it (null for scenery), as the game's
// own filter reads it, and its user index says whether a crowd steers that body.
struct RawPairFilter final : btOverlapFilterCallback {
    static constexpr int kCrowdSteered = 1;

    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
            !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask))
            return false;
        const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        if (a->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE ||
            b->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE)
            return false;
        const void* movingA = a->getUserPointer();
        const void* movingB = b->getUserPointer();
        if (movingA && movingA == movingB) return false;
        if (a->getUserIndex() == kCrowdSteered && b->getUserIndex() == kCrowdSteered) return false;
        if (!a->hasContactResponse() || !b->hasContactResponse()) return movingA || movingB;
        const auto* bodyA = btRigidBody::upcast(a);
        const auto* bodyB = btRigidBody::upcast(b);
        return (bodyA && !bodyA->isStaticOrKinematicObject()) || (bodyB && !bodyB->isStaticOrKinematicObject());
    }
};

// Copies of the game's Bullet objects in a world with Bullet's defaults. The shapes are copied
// too: the game rebuilds a body's shape when a part switches on or off (an attack's weapon), and
// frees the old one. Triangle meshes belong to static scenery, which lives as long as the scene,
// and are shared.
struct RawPhysics {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    RawPairFilter filter;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::unordered_map<const btCollisionObject*, btCollisionObject*> copyOf;

    btCollisionShape* Copy(const btCollisionShape* from) {
        std::unique_ptr<btCollisionShape> copy;
        switch (from->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                copy = std::make_unique<btBoxShape>(
                    static_cast<const btBoxShape*>(from)->getHalfExtentsWithoutMargin());
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                copy = std::make_unique<btSphereShape>(static_cast<const btSphereShape*>(from)->getRadius());
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto* c = static_cast<const btCapsuleShape*>(from);
                const btScalar r = c->getRadius(), h = 2 * c->getHalfHeight();
                if (c->getUpAxis() == 0) copy = std::make_unique<btCapsuleShapeX>(r, h);
                else if (c->getUpAxis() == 2) copy = std::make_unique<btCapsuleShapeZ>(r, h);
                else copy = std::make_unique<btCapsuleShape>(r, h);
                break;
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE: {
                const auto* hull = static_cast<const btConvexHullShape*>(from);
                copy = std::make_unique<btConvexHullShape>(&hull->getUnscaledPoints()->x(), hull->getNumPoints());
                break;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                const auto* c = static_cast<const btCompoundShape*>(from);
                auto compound = std::make_unique<btCompoundShape>(c->getNumChildShapes() > 8);
                for (int i = 0; i < c->getNumChildShapes(); ++i)
                    compound->addChildShape(c->getChildTransform(i), Copy(c->getChildShape(i)));
                copy = std::move(compound);
                break;
            }
            case EMPTY_SHAPE_PROXYTYPE: copy = std::make_unique<btEmptyShape>(); break;
            default: return const_cast<btCollisionShape*>(from);
        }
        copy->setLocalScaling(from->getLocalScaling());
        copy->setMargin(from->getMargin());
        shapes.push_back(std::move(copy));
        return shapes.back().get();
    }

    // `gameFilter`: the game's pair filter (RawPairFilter); without it, Bullet's default filtering.
    RawPhysics(const engine::PhysicsWorld::Impl& game, bool gameFilter) {
        const btDiscreteDynamicsWorld& from = game.dynamics;
        dynamics.setGravity(from.getGravity());
        dynamics.setForceUpdateAllAabbs(false);
        if (gameFilter) dynamics.getPairCache()->setOverlapFilterCallback(&filter);
        const btCollisionObjectArray& all = from.getCollisionObjectArray();
        for (int i = 0; i < all.size(); ++i) {
            const btCollisionObject* o = all[i];
            engine::Rigidbody* movedBy = game.MovingOwner(o);
            const int steered = movedBy && movedBy->externallyDriven ? RawPairFilter::kCrowdSteered : 0;
            const btBroadphaseProxy* handle = o->getBroadphaseHandle();
            const int group = handle->m_collisionFilterGroup, mask = handle->m_collisionFilterMask;
            if (const btRigidBody* rb = btRigidBody::upcast(o)) {
                const btScalar mass = rb->getInvMass() > 0 ? 1 / rb->getInvMass() : 0;
                btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, Copy(rb->getCollisionShape()),
                                                              rb->getLocalInertia());
                info.m_linearDamping = rb->getLinearDamping();
                info.m_angularDamping = rb->getAngularDamping();
                info.m_friction = rb->getFriction();
                info.m_restitution = rb->getRestitution();
                auto copy = std::make_unique<btRigidBody>(info);
                copy->setWorldTransform(rb->getWorldTransform());
                copy->setInterpolationWorldTransform(rb->getWorldTransform());
                copy->setLinearVelocity(rb->getLinearVelocity());
                copy->setAngularVelocity(rb->getAngularVelocity());
                copy->setLinearFactor(rb->getLinearFactor());
                copy->setAngularFactor(rb->getAngularFactor());
                copy->setCollisionFlags(rb->getCollisionFlags());
                copy->setFlags(rb->getFlags());
                copy->setUserPointer(movedBy);
                copy->setUserIndex(steered);
                dynamics.addRigidBody(copy.get(), group, mask);
                copy->setGravity(rb->getGravity());  // after adding: the world sets its own
                copy->forceActivationState(rb->getActivationState());
                copyOf[o] = copy.get();
                objects.push_back(std::move(copy));
            } else {
                auto copy = std::make_unique<btCollisionObject>();
                copy->setCollisionShape(Copy(o->getCollisionShape()));
                copy->setWorldTransform(o->getWorldTransform());
                copy->setCollisionFlags(o->getCollisionFlags());
                copy->setUserPointer(movedBy);
                copy->setUserIndex(steered);
                dynamics.addCollisionObject(copy.get(), group, mask);
                copyOf[o] = copy.get();
                objects.push_back(std::move(copy));
            }
        }
    }
    ~RawPhysics() {
        for (auto& o : objects) dynamics.removeCollisionObject(o.get());
    }
};

// The game's agents again, on a crowd of their own over the game's mesh, each tied to the copy of
// its enemy's body.
struct RawCrowd {
    // A collider of the enemy's that stands on its own in Bullet (a trigger never joins the body's
    // compound): carried along with the body, where it sat when the copies were made.
    struct Follower {
        btCollisionObject* object;
        btTransform inBody;
    };
    struct Member {
        int agent;
        btRigidBody* body;
        Vec3 centerOfMass;
        std::vector<Follower> followers;
    };
    dtCrowd* crowd = dtAllocCrowd();
    std::vector<Member> members;

    bool gameAvoidance;  // the game's care by distance, else the library's default for all
    unsigned updates = 0;

    RawCrowd(Horde& horde, RawPhysics& physics, bool gameAvoidance) : gameAvoidance(gameAvoidance) {
        // The Recast backend's own crowd, against DetourCrowd itself.
        auto& nav = dynamic_cast<engine::RecastNavigation&>(horde.world.Navigation());
        const engine::NavSettings& s = nav.Settings();
        crowd->init(s.maxAgents, s.maxAgentRadius, const_cast<dtNavMesh*>(nav.DetourMesh()));
        dtObstacleAvoidanceParams coarse = *crowd->getObstacleAvoidanceParams(0);
        coarse.adaptiveDivs = engine::crowd::kCoarseAvoidance.divisions;
        coarse.adaptiveRings = engine::crowd::kCoarseAvoidance.rings;
        coarse.adaptiveDepth = engine::crowd::kCoarseAvoidance.depth;
        crowd->setObstacleAvoidanceParams(engine::crowd::kCoarseAvoidanceSlot, &coarse);
        dtCrowd& game = *nav.Crowd();
        auto& bodies = horde.world.Physics().Internals().bodies;
        for (const bench::Enemy& e : horde.enemies) {
            // The game's crowd agent is the one standing where the enemy is.
            const Vec3 at = e.object->GetTransform().Position();
            const dtCrowdAgent* twin = nullptr;
            float best = 1e9f;
            for (int i = 0; i < game.getAgentCount(); ++i) {
                const dtCrowdAgent* a = game.getAgent(i);
                if (!a->active) continue;
                const float d = glm::length(Vec3{a->npos[0], a->npos[1], a->npos[2]} - at);
                if (d < best) best = d, twin = a;
            }
            const engine::BodyProxy* proxy = Find(bodies, e.body);
            if (!twin || !proxy) continue;
            // The twin's parameters as they are this frame: the full yardstick puts its far agents
            // back on full care, which it keeps throughout.
            dtCrowdAgentParams params = twin->params;
            if (!gameAvoidance) {
                engine::crowd::AgentParams p = CareFields(params);
                engine::crowd::ApplyCare(p, engine::crowd::Care::Full, 1.0f, 0, 0);
                Adopt(params, p);
            }
            Member m{crowd->addAgent(twin->npos, &params),
                     btRigidBody::upcast(physics.copyOf[proxy->body.get()]),
                     proxy->centerOfMass,
                     {}};
            const btTransform bodyPose = proxy->body->getWorldTransform();
            for (const auto& c : horde.world.Physics().Internals().colliders)
                if (c->attached == e.body && c->object && c->inWorld && physics.copyOf.count(c->object.get()))
                    m.followers.push_back(
                        {physics.copyOf[c->object.get()], bodyPose.inverse() * c->object->getWorldTransform()});
            members.push_back(std::move(m));
        }
    }
    ~RawCrowd() { dtFreeCrowd(crowd); }

    // The fields the crowd's care sets, from an agent's parameters and back.
    static engine::crowd::AgentParams CareFields(const dtCrowdAgentParams& d) {
        engine::crowd::AgentParams p{};
        p.radius = d.radius;
        p.updateFlags = d.updateFlags;
        return p;
    }
    static void Adopt(dtCrowdAgentParams& d, const engine::crowd::AgentParams& p) {
        d.collisionQueryRange = p.collisionQueryRange;
        d.pathOptimizationRange = p.pathOptimizationRange;
        d.updateFlags = p.updateFlags;
        d.obstacleAvoidanceType = p.obstacleAvoidanceType;
    }

    static const engine::BodyProxy* Find(const std::vector<std::unique_ptr<engine::BodyProxy>>& bodies,
                                         const engine::Rigidbody* rb) {
        for (const auto& b : bodies)
            if (b->rigidbody == rb) return b.get();
        return nullptr;
    }

    // What a user of the two libraries does each frame for these agents.
    void Update(Vec3 target, float dt, btDiscreteDynamicsWorld& dynamics) {
        const dtNavMeshQuery* query = crowd->getNavMeshQuery();
        const float extents[3] = {2, 4, 2};
        dtPolyRef ref = 0;
        float onMesh[3];
        query->findNearestPoly(&target.x, extents, crowd->getFilter(0), &ref, onMesh);
        for (const Member& m : members) {
            crowd->requestMoveTarget(m.agent, ref, onMesh);
            if (gameAvoidance) {
                dtCrowdAgent* a = crowd->getEditableAgent(m.agent);
                engine::crowd::AgentParams p = CareFields(a->params);
                engine::crowd::ApplyCare(p,
                                         engine::crowd::CareFor(Vec3{a->npos[0], a->npos[1], a->npos[2]},
                                                                static_cast<int>(members.size()), target),
                                         a->params.maxSpeed, updates, m.agent);
                Adopt(a->params, p);
            }
        }
        crowd->update(dt, nullptr);
        ++updates;
        for (const Member& m : members) {
            const dtCrowdAgent* a = crowd->getAgent(m.agent);
            const btVector3 p(a->npos[0] + m.centerOfMass.x, a->npos[1] + m.centerOfMass.y,
                              a->npos[2] + m.centerOfMass.z);
            const float yaw = std::atan2(a->vel[0], a->vel[2]);
            const btTransform pose(btQuaternion(btVector3(0, 1, 0), yaw), p);
            m.body->setWorldTransform(pose);
            m.body->setInterpolationWorldTransform(pose);
            m.body->activate(true);
            dynamics.updateSingleAabb(m.body);
            for (const Follower& f : m.followers) {
                f.object->setWorldTransform(pose * f.inBody);
                dynamics.updateSingleAabb(f.object);
            }
        }
    }
};

// A world's contact manifolds by the kinds of their two objects: s static, k kinematic body (an
// enemy the crowd drives), d dynamic body, t trigger volume; `touching` counts those with contacts.
void CountManifolds(benchmark::State& state, const char* prefix, btCollisionDispatcher& dispatcher) {
    auto kind = [](const btCollisionObject* o) {
        if (!o->hasContactResponse()) return 't';
        if (o->isKinematicObject()) return 'k';  // Bullet marks them static too
        return o->isStaticObject() ? 's' : 'd';
    };
    std::map<std::string, int> byKind;
    int touching = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        char key[3] = {kind(m->getBody0()), kind(m->getBody1()), 0};
        if (key[0] > key[1]) std::swap(key[0], key[1]);
        ++byKind[key];
        touching += m->getNumContacts() > 0;
    }
    for (const auto& [key, count] : byKind) state.counters[fmt::format("{}_{}", prefix, key)] = count;
    state.counters[fmt::format("{}_touching", prefix)] = touching;
}

// Adds the game's agents in each tier of care this frame (full, middle, far), read from the
// parameters the crowd ran with.
void CountCare(dtCrowd& crowd, std::array<double, 3>& counts) {
    for (int i = 0; i < crowd.getAgentCount(); ++i) {
        const dtCrowdAgent* a = crowd.getAgent(i);
        if (!a->active) continue;
        if (a->params.obstacleAvoidanceType == engine::crowd::kFullAvoidanceSlot) ++counts[0];
        else if (a->params.collisionQueryRange < a->params.radius * engine::crowd::kQueryRadii) ++counts[2];
        else ++counts[1];
    }
}

// The deepest overlap of two living enemies' body colliders (vertical capsules, the wolf's sphere):
// the sum of their radii less the horizontal distance between them, in metres; 0 when none overlap.
float DeepestEnemyOverlap(const std::vector<bench::Enemy>& enemies) {
    struct Disc {
        Vec3 at;
        float radius;
    };
    std::vector<Disc> discs;
    for (const bench::Enemy& e : enemies) {
        if (!e.object || e.object->IsDestroyRequested()) continue;
        const auto* agent = e.object->GetComponent<engine::NavMeshAgent>();
        if (!agent || !agent->Enabled()) continue;
        float radius = 0.0f;
        for (const auto& component : e.object->Components())
            if (const auto* c = dynamic_cast<const engine::Collider*>(component.get());
                c && !c->isTrigger && c->Enabled()) {
                if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(c)) radius = capsule->radius;
                else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(c)) radius = sphere->radius;
            }
        if (radius > 0.0f) discs.push_back({e.object->GetTransform().Position(), radius});
    }
    float deepest = 0.0f;
    for (std::size_t i = 0; i < discs.size(); ++i)
        for (std::size_t j = i + 1; j < discs.size(); ++j) {
            const Vec3 d = discs[i].at - discs[j].at;
            deepest = std::max(deepest, discs[i].radius + discs[j].radius - std::sqrt(d.x * d.x + d.z * d.z));
        }
    return deepest;
}

// Resident memory of the process, in bytes (0 where /proc is not there).
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0.0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Frames timed per case, after the horde's fixed settling: the same workload every run, where a
// trial-picked count would let the pack close in for longer in one run than in another.
constexpr int kTimedFrames = 600;

// A full game frame of the horde against the library work for the same bodies and agents, for a
// horde of state.range(0) agents.
void BM_HordeFrameAgainstLibraries(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
#ifdef __GLIBC__
    malloc_trim(0);  // what the previous case freed is not this one's resident memory
#endif
    const double residentBefore = ResidentBytes();
    Horde horde(agents);
    if (!horde.problem.empty()) {
        state.SkipWithError(horde.problem.c_str());
        return;
    }
    RawPhysics physics(horde.world.Physics().Internals(), true);
    RawCrowd raw(horde, physics, true);
    RawPhysics fullPhysics(horde.world.Physics().Internals(), false);
    RawCrowd full(horde, fullPhysics, false);
    const float fixedStep = horde.world.Time().fixedDeltaTime;
    double game = 0.0, libraries = 0.0, fullLibraries = 0.0, gameCpu = 0.0, librariesCpu = 0.0, fullCpu = 0.0;
    float deepestOverlap = 0.0f;
    double overlapSum = 0.0;
    dtCrowd* gameCrowd = dynamic_cast<engine::RecastNavigation&>(horde.world.Navigation()).Crowd();
    std::array<double, 3> careCounts{};
    long steps = 0;
    const std::size_t allocationsBefore = bench::AllocationCount();
    const std::size_t bulletBefore = bench::BulletAllocationCount();
    const std::size_t recastBefore = bench::RecastAllocationCount();
    std::size_t rawAllocations = 0, rawBullet = 0, rawRecast = 0;
    for (auto _ : state) {
        const double fixedBefore = horde.world.Time().fixedTime;
        const double c0 = ThreadSeconds();
        const auto t0 = Clock::now();
        horde.Frame();
        const auto t1 = Clock::now();
        const double c1 = ThreadSeconds();
        const int frameSteps = static_cast<int>(std::lround((horde.world.Time().fixedTime - fixedBefore) / fixedStep));
        const std::size_t rawBefore = bench::AllocationCount();
        const std::size_t rawBulletBefore = bench::BulletAllocationCount();
        const std::size_t rawRecastBefore = bench::RecastAllocationCount();
        const double c2 = ThreadSeconds();
        const auto t2 = Clock::now();
        raw.Update(horde.PlayerPosition(), static_cast<float>(kFrame), physics.dynamics);
        for (int i = 0; i < frameSteps; ++i) physics.dynamics.stepSimulation(fixedStep, 0, fixedStep);
        const auto t3 = Clock::now();
        const double c3 = ThreadSeconds();
        full.Update(horde.PlayerPosition(), static_cast<float>(kFrame), fullPhysics.dynamics);
        for (int i = 0; i < frameSteps; ++i) fullPhysics.dynamics.stepSimulation(fixedStep, 0, fixedStep);
        const auto t4 = Clock::now();
        const double c4 = ThreadSeconds();
        const float overlap = DeepestEnemyOverlap(horde.enemies);
        CountCare(*gameCrowd, careCounts);
        rawAllocations += bench::AllocationCount() - rawBefore;
        rawBullet += bench::BulletAllocationCount() - rawBulletBefore;
        rawRecast += bench::RecastAllocationCount() - rawRecastBefore;
        game += Seconds(t1 - t0);
        libraries += Seconds(t3 - t2);
        fullLibraries += Seconds(t4 - t3);
        gameCpu += c1 - c0;
        librariesCpu += c3 - c2;
        fullCpu += c4 - c3;
        steps += frameSteps;
        deepestOverlap = std::max(deepestOverlap, overlap);
        overlapSum += overlap;
    }
    const auto frames = static_cast<double>(state.iterations());
    const double crowd = horde.world.Navigation().ActiveAgentCount();
    state.counters["game_ms"] = game / frames * 1e3;
    state.counters["libraries_ms"] = libraries / frames * 1e3;
    state.counters["full_libraries_ms"] = fullLibraries / frames * 1e3;
    state.counters["ratio"] = libraries > 0 ? game / libraries : 0.0;
    // Our horde at its settings against the libraries at their defaults.
    state.counters["ratio_to_full"] = fullLibraries > 0 ? game / fullLibraries : 0.0;
    // The same from the thread's CPU time, which a crowded machine disturbs far less.
    state.counters["game_cpu_ms"] = gameCpu / frames * 1e3;
    state.counters["libraries_cpu_ms"] = librariesCpu / frames * 1e3;
    state.counters["full_libraries_cpu_ms"] = fullCpu / frames * 1e3;
    state.counters["cpu_ratio"] = librariesCpu > 0 ? gameCpu / librariesCpu : 0.0;
    state.counters["cpu_ratio_to_full"] = fullCpu > 0 ? gameCpu / fullCpu : 0.0;
    state.counters["game_us_per_agent"] = crowd > 0 ? game / frames / crowd * 1e6 : 0.0;
    state.counters["libraries_us_per_agent"] = crowd > 0 ? libraries / frames / crowd * 1e6 : 0.0;
    state.counters["deepest_overlap_cm"] = deepestOverlap * 100.0f;
    state.counters["care_full"] = careCounts[0] / frames;
    state.counters["care_middle"] = careCounts[1] / frames;
    state.counters["care_far"] = careCounts[2] / frames;
    state.counters["mean_deepest_overlap_cm"] = overlapSum / frames * 100.0;
    state.counters["x_real_time"] = game > 0 ? frames * kFrame / game : 0.0;
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - allocationsBefore - rawAllocations) / frames;
    // The libraries' own, on the game's side only, through their allocator hooks.
    state.counters["bullet_allocs_per_frame"] =
        static_cast<double>(bench::BulletAllocationCount() - bulletBefore - rawBullet) / frames;
    state.counters["recast_allocs_per_frame"] =
        static_cast<double>(bench::RecastAllocationCount() - recastBefore - rawRecast) / frames;
    state.counters["agents"] = crowd;
    state.counters["raw_agents"] = static_cast<double>(raw.members.size());
    auto& internals = horde.world.Physics().Internals();
    state.counters["manifolds"] = internals.dispatcher.getNumManifolds();
    state.counters["raw_manifolds"] = physics.dispatcher.getNumManifolds();
    state.counters["full_raw_manifolds"] = fullPhysics.dispatcher.getNumManifolds();
    CountManifolds(state, "mf", internals.dispatcher);
    CountManifolds(state, "raw_mf", physics.dispatcher);
    CountManifolds(state, "full_raw_mf", fullPhysics.dispatcher);
    state.counters["objects"] = internals.dynamics.getNumCollisionObjects();
    state.counters["contacts"] = static_cast<double>(internals.events.ContactCount());
    state.counters["steps_per_frame"] = static_cast<double>(steps) / frames;
    // The whole process, the yardstick's copies included; memory per agent is read between cases.
    const double resident = ResidentBytes();
    state.counters["rss_mb"] = resident / (1024.0 * 1024.0);
    state.counters["rss_growth_mb"] = (resident - residentBefore) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HordeFrameAgainstLibraries)
    ->ArgName("agents")
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(bench::kAgents)
    ->Arg(250)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kTimedFrames);

// The horde, then a player who stops where it stands and does nothing for 30 s: how many enemies
// have it within their attack's reach at the end, and how deep two of them overlap. How the pack
// heaps round a standing player swings widely with small differences, so the player stops at five
// points of its circle (the argument: seconds run on past the settling) and the runs are compared
// by their mean. Five points cannot tell two builds apart; horde_standing_bench (StandingBench.cpp)
// stands the same horde at 64 points or more and gives the mean with its standard error.
void BM_StandingPlayerAttackers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Horde horde;
        if (!horde.problem.empty()) {
            state.SkipWithError(horde.problem.c_str());
            return;
        }
        for (int i = 0; i < state.range(0) * 60; ++i) horde.Frame();
        state.ResumeTiming();
        float deepest = 0.0f;
        for (int i = 0; i < 30 * 60; ++i) {
            horde.world.Frame(kFrame);
            deepest = std::max(deepest, DeepestEnemyOverlap(horde.enemies));
        }
        state.counters["attackers_in_reach"] = horde.AttackersInReach();
        state.counters["deepest_overlap_cm"] = deepest * 100.0f;
        state.counters["final_overlap_cm"] = DeepestEnemyOverlap(horde.enemies) * 100.0f;
    }
}
BENCHMARK(BM_StandingPlayerAttackers)->ArgName("later_s")->DenseRange(0, 8, 2)->Unit(benchmark::kSecond)->Iterations(1);

// Game seconds per real second from the first frame of a fresh Map2: the director's own waves.
void BM_GameSpeedFromStart(benchmark::State& state) {
    const double seconds = static_cast<double>(state.range(0));
    double wall = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>(GameOptions());
        game::GameManager::instance = {};
        if (!world->Scenes().LoadSceneNow("Map2")) {
            state.SkipWithError("Map2 did not load");
            return;
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        world->RunFor(seconds);
        wall += Seconds(Clock::now() - t0);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["x_real_time"] = wall > 0 ? static_cast<double>(state.iterations()) * seconds / wall : 0.0;
}
BENCHMARK(BM_GameSpeedFromStart)->ArgName("game_seconds")->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading an arena with its navigation mesh against Recast alone over the same triangles.
// An arena's load as shipped (its navigation mesh read from the build's bake) and as it was (the
// mesh built as it loads), each beside raw Recast's build of the same triangles at the same
// settings; and the mesh's read alone (the file, its checks, Detour's tiles, the query and crowd).
void BM_LoadArenaAgainstRecast(benchmark::State& state) {
    const std::string scene = state.range(0) == 2 ? "Map2" : "Map1";
    engine::WorldOptions baked = GameOptions();
    baked.bakedRoot = HORDE_BAKED_DIR;
    engine::WorldOptions building = GameOptions();
    building.bakedRoot = HORDE_BAKED_DIR "/none";
    double load = 0.0, builtLoad = 0.0, recast = 0.0, ours = 0.0, read = 0.0;
    bool even = false;
    for (auto _ : state) {
        state.PauseTiming();
        // Both loads each time, in turn first, so neither has the warmer caches throughout.
        even = !even;
        auto first = std::make_unique<engine::World>(even ? baked : building);
        auto second = std::make_unique<engine::World>(even ? building : baked);
        engine::World& bakedWorld = even ? *first : *second;
        engine::World& builtWorld = even ? *second : *first;
        state.ResumeTiming();
        double seconds[2] = {0.0, 0.0};
        for (int i = 0; i < 2; ++i) {
            engine::World& world = i == 0 ? *first : *second;
            game::GameManager::instance = {};
            const auto t0 = Clock::now();
            const bool loaded = world.Scenes().LoadSceneNow(scene);
            seconds[i] = Seconds(Clock::now() - t0);
            if (!loaded || !world.Navigation().HasMesh()) {
                state.SkipWithError("the arena or its mesh did not load");
                return;
            }
        }
        if (bakedWorld.Navigation().MeshOrigin() != engine::NavMeshOrigin::Baked ||
            builtWorld.Navigation().MeshOrigin() != engine::NavMeshOrigin::Built) {
            state.SkipWithError("the arena's baked mesh was not read (build horde_navbake)");
            return;
        }
        std::vector<Vec3> vertices;
        std::vector<int> triangles;
        builtWorld.Physics().StaticGeometry(vertices, triangles);
        const engine::NavSettings settings = builtWorld.Navigation().Settings();
        const auto t2 = Clock::now();
        bench::RawRecastBuild(vertices, triangles, settings);
        const auto t3 = Clock::now();
        // Our build alone over the same triangles, to split the load into the mesh and the rest.
        std::string error;
        if (!builtWorld.Navigation().Build(vertices, triangles, settings, &error)) state.SkipWithError(error.c_str());
        const auto t4 = Clock::now();
        std::string bytes, problem;
        engine::NavTileSet set;
        const bool readOk = engine::ReadDataFile(engine::BakedNavMeshPath(baked.bakedRoot, scene), bytes, problem) &&
                            engine::ReadNavMeshFile(
                                {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                                engine::NavMeshKey(vertices, triangles, settings), set,
                                problem) == engine::NavFileRead::Read &&
                            bakedWorld.Navigation().Load(set, settings, &problem);
        const auto t5 = Clock::now();
        if (!readOk) state.SkipWithError(problem.c_str());
        load += even ? seconds[0] : seconds[1];
        builtLoad += even ? seconds[1] : seconds[0];
        recast += Seconds(t3 - t2);
        ours += Seconds(t4 - t3);
        read += Seconds(t5 - t4);
        state.PauseTiming();
        first.reset();
        second.reset();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["built_load_ms"] = builtLoad / n * 1e3;
    state.counters["recast_ms"] = recast / n * 1e3;
    state.counters["our_build_ms"] = ours / n * 1e3;
    state.counters["mesh_read_ms"] = read / n * 1e3;
    state.counters["ratio"] = recast > 0 ? load / recast : 0.0;
    state.counters["built_ratio"] = recast > 0 ? builtLoad / recast : 0.0;
    state.counters["mesh_read_ratio"] = recast > 0 ? read / recast : 0.0;
}
BENCHMARK(BM_LoadArenaAgainstRecast)->ArgName("map")->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
