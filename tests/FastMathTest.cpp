/*
 * Compares the fast ln and exp with the standard library over sweeps of inputs.
 */
#include "audio/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FastMath, LogAndExpStayWithinAThousandthOfADecibel)
{
    // Error allowed is absolute while |ln x| is under 1, relative beyond.
    for (float x = 1e-12f; x < 1e6f; x *= 1.37f)
        ASSERT_NEAR (sv::fastmath::ln (x), std::log (x), 2e-5f * std::max (1.0f, std::abs (std::log (x)))) << x;
    for (float x = -80.0f; x < 80.0f; x += 0.173f)
        ASSERT_NEAR (sv::fastmath::exp (x) / std::exp (x), 1.0f, 3e-5f) << x; // 0.0003 dB
    EXPECT_EQ (sv::fastmath::exp (-100.0f), 0.0f);
    EXPECT_TRUE (std::isfinite (sv::fastmath::exp (1000.0f)));
}
