// Every shader the client builds, checked as GLSL ES 3.00 with the browser build's version line
// by glslangValidator (Debian's glslang-tools), so a desktop-only construct is caught before the
// web build runs: the scene's programs for every combination of the look's switches, and the
// interface's, as Dear ImGui's backend builds them for the browser.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ImGuiShaders.h"
#include "client/Client.h"
#include "client/Gl.h"
#include "client/SceneRenderer.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

struct Stage {
    std::string name;
    bool fragment;
    std::string text;  // whole, version line included
};

// Runs the validator over every stage at once; empty when all compile, else each failing
// stage's program with its first error.
std::string Validate(const std::vector<Stage>& stages) {
    test::TempDir dir("shaders");
    std::string command = GLSLANG_VALIDATOR;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        files.push_back((dir / (std::to_string(i) + (stages[i].fragment ? ".frag" : ".vert"))).string());
        std::ofstream(files.back()) << stages[i].text;
        command += " " + files.back();
    }
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "could not run " + command;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    if (pclose(pipe) == 0) return {};
    // The validator names each file on a line of its own, then that file's errors.
    std::string failed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t at = output.find(files[i] + "\nERROR");
        if (at == std::string::npos) continue;
        const std::size_t from = at + files[i].size() + 1;
        failed += "\n  " + stages[i].name + (stages[i].fragment ? " fragment: " : " vertex: ") +
                  output.substr(from, output.find('\n', from) - from);
    }
    return "glslangValidator refused:" + (failed.empty() ? output : failed);
}

TEST(ShadersAsGlslEs, EveryLookOfTheSceneCompiles) {
    ASSERT_NE(std::string(GLSLANG_VALIDATOR), "")
        << "glslangValidator not found: scripts/install-deps installs glslang-tools";
    std::vector<Stage> stages;
    std::set<std::string> seen;
    bool client::LookFeatures::*switches[] = {&client::LookFeatures::fill,       &client::LookFeatures::fog,
                                              &client::LookFeatures::gamma,      &client::LookFeatures::textures,
                                              &client::LookFeatures::detail,     &client::LookFeatures::edges,
                                              &client::LookFeatures::softShadows};
    const unsigned combinations = 1u << std::size(switches);
    for (unsigned bits = 0; bits < combinations; ++bits) {
        client::LookFeatures look;
        for (std::size_t i = 0; i < std::size(switches); ++i) look.*switches[i] = (bits >> i & 1u) != 0;
        for (const client::ProgramSource& p : client::SceneRenderer::ProgramSources(look)) {
            const std::string name = p.name + " (look " + std::to_string(bits) + ")";
            for (const auto& [fragment, body] : {std::pair{false, p.vertex}, std::pair{true, p.fragment}}) {
                const std::string text = client::kGlslEsVersion + body;
                if (seen.insert(text).second) stages.push_back({name, fragment, text});
            }
        }
    }
    EXPECT_GT(stages.size(), combinations) << "each look is its own mesh shader";
    EXPECT_EQ(Validate(stages), "");
}

TEST(ShadersAsGlslEs, TheInterfaceShadersCompile) {
    ASSERT_NE(std::string(GLSLANG_VALIDATOR), "")
        << "glslangValidator not found: scripts/install-deps installs glslang-tools";
    test::HeadlessWorld world;
    client::WindowSettings settings;
    settings.hidden = true;
    settings.audio = false;
    std::string error;
    auto client = client::Client::Create(world, settings, error);  // the OpenGL context the backend needs
    ASSERT_TRUE(client) << error;
    const std::vector<std::string> sources = test::ImGuiShaderSources(client::kImGuiGlslEsVersion);
    ASSERT_EQ(sources.size(), 2u) << "a vertex and a fragment shader";
    EXPECT_EQ(sources[0].rfind("#version 300 es", 0), 0u) << sources[0];
    EXPECT_EQ(Validate({{"interface", false, sources[0]}, {"interface", true, sources[1]}}), "");
}

}  // namespace
