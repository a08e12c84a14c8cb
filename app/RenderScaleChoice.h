#pragma once
// The render scale on Auto (the web build, app/WebPage.cpp): the highest pixel ratio the first
// frames are fast enough at. It starts at the highest of kRatios the device has and, after a
// warm-up, measures a window of frames at each ratio; while their median is slower than 45 frames
// a second it steps down, and settles at the first ratio that keeps up (or the lowest).
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace app {

class RenderScaleChoice {
public:
    static constexpr double kRatios[] = {2.0, 1.5, 1.0, 0.75};
    static constexpr int kWarmUpFrames = 30;    // shaders compiling, the first scene settling
    static constexpr int kMeasuredFrames = 60;  // per ratio tried
    static constexpr int kSettleFrames = 5;     // after a step: the canvas is resized
    static constexpr double kFastEnoughMs = 1000.0 / 45.0;

    explicit RenderScaleChoice(double deviceRatio) {
        while (step + 1 < std::size(kRatios) && kRatios[step] > deviceRatio) ++step;
    }

    double Ratio() const { return kRatios[step]; }
    bool Decided() const { return decided; }
    double MedianMs() const { return medianMs; }

    // One frame's interval in milliseconds; true when it changed Ratio().
    bool Frame(double intervalMs) {
        if (decided) return false;
        if (warmUp > 0) {
            --warmUp;
            return false;
        }
        intervals.push_back(intervalMs);
        if (static_cast<int>(intervals.size()) < kMeasuredFrames) return false;
        // The median: a scene load's one long frame says nothing of the drawing.
        std::nth_element(intervals.begin(), intervals.begin() + kMeasuredFrames / 2, intervals.end());
        medianMs = intervals[kMeasuredFrames / 2];
        intervals.clear();
        if (medianMs > kFastEnoughMs && step + 1 < std::size(kRatios)) {
            ++step;
            warmUp = kSettleFrames;
            return true;
        }
        decided = true;
        return false;
    }

private:
    std::size_t step = 0;
    int warmUp = kWarmUpFrames;
    bool decided = false;
    double medianMs = 0.0;
    std::vector<double> intervals;
};

}  // namespace app
