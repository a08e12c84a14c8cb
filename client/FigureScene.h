#pragma once
// The drawing benchmark's scene: a ground, a sun with soft shadows, a camera and a field of
// coloured figures (capsule body, sphere head, box arms), built in code. bench/ClientBench.cpp
// and `horde --draw-bench` draw it, natively and in the browser.
namespace engine {
class World;
}

namespace client {

constexpr int kBenchFigures = 100;

void BuildFigureScene(engine::World& world, int figures = kBenchFigures);

}  // namespace client
