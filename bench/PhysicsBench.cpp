// 200 bodies falling onto a floor and settling, stepped through our physics layer and through a
// bare Bullet world built from the same shapes, so the difference is the layer's cost: syncing
// transforms, writing poses back, and sorting and delivering the step's contact events.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

constexpr int kBodies = 200;
constexpr int kStepsPerDrop = 150;  // three seconds: the fall, the pile-up and most of the settling
constexpr float kStep = 0.02f;

struct Start {
    btVector3 position;
    bool sphere;
};

std::vector<Start> Layout() {
    std::vector<Start> starts;
    for (int i = 0; i < kBodies; ++i) {
        const int x = i % 10, z = (i / 10) % 10, layer = i / 100;
        const float fx = static_cast<float>(x), fz = static_cast<float>(z), fLayer = static_cast<float>(layer);
        // Offset layers so the upper bodies land on the lower ones' edges and tumble.
        starts.push_back(
            {btVector3(fx * 1.2f - 6.0f + fLayer * 0.5f, 1.0f + fLayer * 2.5f + static_cast<float>((x + z) % 3) * 0.4f,
                       fz * 1.2f - 6.0f + fLayer * 0.5f),
             (i % 2) == 0});
    }
    return starts;
}

struct OursScene {
    engine::World world{[] {
        engine::WorldOptions o;
        o.echoLog = false;
        return o;
    }()};
    std::vector<engine::Rigidbody*> bodies;
    std::vector<Start> starts = Layout();

    OursScene() {
        engine::GameObject& ground = world.CreateObject("Ground");
        ground.GetTransform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<engine::BoxCollider>().size = {40, 1, 40};
        for (const Start& s : starts) {
            engine::GameObject& o = world.CreateObject("Body");
            o.GetTransform().SetPosition({s.position.x(), s.position.y(), s.position.z()});
            if (s.sphere) o.AddComponent<engine::SphereCollider>();
            else o.AddComponent<engine::BoxCollider>();
            auto& rb = o.AddComponent<engine::Rigidbody>();
            rb.angularDrag = 0.0f;  // the bare world below has no damping either
            bodies.push_back(&rb);
        }
    }
    void Drop() {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            engine::Transform& t = bodies[i]->GetTransform();
            t.SetPosition({starts[i].position.x(), starts[i].position.y(), starts[i].position.z()});
            t.SetRotation(engine::math::kIdentity);
            bodies[i]->SetVelocity({0, 0, 0});
            bodies[i]->SetAngularVelocity({0, 0, 0});
        }
        for (int i = 0; i < kStepsPerDrop; ++i) world.Physics().FixedStep(kStep);
    }
    double MeanHeight() const {
        double sum = 0;
        for (auto* b : bodies) sum += b->Position().y;
        return sum / static_cast<double>(bodies.size());
    }
};

struct RawScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(20, 0.5f, 20)};
    btSphereShape sphere{0.5f};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<Start> starts = Layout();

    RawScene() {
        dynamics.setGravity(btVector3(0, -9.81f, 0));
        dynamics.setForceUpdateAllAabbs(false);  // as our layer sets it
        ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        dynamics.addRigidBody(ground.get());
        for (const Start& s : starts) {
            btCollisionShape* shape = s.sphere ? static_cast<btCollisionShape*>(&sphere) : &box;
            btVector3 inertia;
            shape->calculateLocalInertia(1.0f, inertia);
            bodies.push_back(
                std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, shape, inertia)));
            bodies.back()->setDamping(0.0f, 0.0f);
            dynamics.addRigidBody(bodies.back().get());
        }
    }
    void Drop() {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            btRigidBody& b = *bodies[i];
            const btTransform pose(btQuaternion::getIdentity(), starts[i].position);
            b.setWorldTransform(pose);
            b.setInterpolationWorldTransform(pose);
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            b.activate(true);
            dynamics.updateSingleAabb(&b);
        }
        for (int i = 0; i < kStepsPerDrop; ++i) {
            dynamics.stepSimulation(kStep, 0, kStep);
            // Reading every pose back is what any user of Bullet does after a step.
            for (auto& b : bodies) benchmark::DoNotOptimize(b->getWorldTransform());
        }
    }
    double MeanHeight() const {
        double sum = 0;
        for (auto& b : bodies) sum += b->getWorldTransform().getOrigin().y();
        return sum / static_cast<double>(bodies.size());
    }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Both worlds drop their bodies in turn within one run; the ratio is ours over raw Bullet.
void PhysicsLayerAgainstBullet(benchmark::State& state) {
    OursScene ours;
    RawScene raw;
    ours.Drop();  // first drops warm caches and grow the event buffers to their working size
    raw.Drop();
    double oursTime = 0.0, rawTime = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        raw.Drop();
        const auto t1 = std::chrono::steady_clock::now();
        ours.Drop();
        const auto t2 = std::chrono::steady_clock::now();
        rawTime += Seconds(t1 - t0);
        oursTime += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t1));
    }
    const double steps = static_cast<double>(state.iterations()) * kStepsPerDrop;
    state.counters["ours_us_per_step"] = oursTime / steps * 1e6;
    state.counters["bullet_us_per_step"] = rawTime / steps * 1e6;
    state.counters["ratio"] = rawTime > 0 ? oursTime / rawTime : 0.0;
    // The two piles should come to rest alike; a gap here means the worlds are not the same.
    state.counters["ours_mean_y"] = ours.MeanHeight();
    state.counters["bullet_mean_y"] = raw.MeanHeight();
}
BENCHMARK(PhysicsLayerAgainstBullet)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
