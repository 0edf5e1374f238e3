#include "audio/dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FastMath, LogAndExpStayWithinAThousandthOfADecibel)
{
    for (float x = 1e-12f; x < 1e6f; x *= 1.37f)
        ASSERT_NEAR (sv::fastmath::ln (x), std::log (x), 2e-5f * std::max (1.0f, std::abs (std::log (x)))) << x;
    for (float x = -80.0f; x < 80.0f; x += 0.173f)
        ASSERT_NEAR (sv::fastmath::exp (x) / std::exp (x), 1.0f, 3e-5f) << x; // 0.0003 dB
    EXPECT_EQ (sv::fastmath::exp (-100.0f), 0.0f);
    EXPECT_TRUE (std::isfinite (sv::fastmath::exp (1000.0f)));
}

TEST (FastMath, TanhFollowsTheLibraryAcrossTheSaturatorsRange)
{
    // Both sides of the switch between its two forms (|x| = 0.625), deep into clipping, and far out.
    for (float x = -30.0f; x < 30.0f; x += 0.0013f)
        ASSERT_NEAR (sv::fastmath::tanh (x), std::tanh (x), 5e-7f) << x;
    for (float x : { 1e-30f, 1e-8f, 0.6249f, 0.6251f })
    {
        EXPECT_NEAR (sv::fastmath::tanh (x) / std::tanh (x), 1.0f, 1e-6f) << x;     // small signals keep their level
        EXPECT_NEAR (sv::fastmath::tanh (-x), -sv::fastmath::tanh (x), 1e-7f) << x; // no offset on quiet signals
    }
    EXPECT_EQ (sv::fastmath::tanh (0.0f), 0.0f);
    EXPECT_EQ (sv::fastmath::tanh (INFINITY), 1.0f);
    EXPECT_EQ (sv::fastmath::tanh (-INFINITY), -1.0f);
}
