/*
 * Feeds a table of texts to engine::ParseFloat, one test run per row, and checks both its verdict
 * and what it leaves in the output argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/data/NumberText.h"

namespace {

struct NumberCase {
    std::string text;
    bool accepted;
    float value;
};

class NumberText : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, ReadsTheWholeTextAsOneDecimalNumber) {
    const NumberCase& c = GetParam();
    // No row expects -7, so a rejected text that still wrote to the output would show: after "1e"
    // the variable must hold -7 as before.
    float value = -7.0f;
    EXPECT_EQ(engine::ParseFloat(c.text, value), c.accepted) << "'" << c.text << "'";
    EXPECT_EQ(value, c.accepted ? c.value : -7.0f) << "'" << c.text << "'";
}

// Rejected rows carry 0 only to fill the field; it is never compared. "1e39" is well formed but
// above the largest float, about 3.4e38, and must fail rather than become infinity.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberText,
    testing::Values(NumberCase{"0", true, 0.0f}, NumberCase{"-2.5", true, -2.5f}, NumberCase{"0.1", true, 0.1f},
                    NumberCase{"1.", true, 1.0f}, NumberCase{".5", true, 0.5f}, NumberCase{"1e3", true, 1000.0f},
                    NumberCase{"2.5E-1", true, 0.25f}, NumberCase{"3e+2", true, 300.0f},
                    NumberCase{"16777217", true, 16777216.0f},  // rounds to the nearest float
                    NumberCase{"", false, 0}, NumberCase{"-", false, 0}, NumberCase{".", false, 0},
                    NumberCase{" 1", false, 0}, NumberCase{"1 ", false, 0}, NumberCase{"+1", false, 0},
                    NumberCase{"0x10", false, 0}, NumberCase{"inf", false, 0}, NumberCase{"nan", false, 0},
                    NumberCase{"1e", false, 0}, NumberCase{"1e+", false, 0}, NumberCase{"1,5", false, 0},
                    NumberCase{"1e39", false, 0}, NumberCase{"--1", false, 0}, NumberCase{"1.2.3", false, 0}));

}  // namespace
