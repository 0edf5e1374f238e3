#pragma once

// The real sample library the library checks read (scripts/make-test-library makes it from Debian's lmms
// samples). SV_TEST_LIBRARY names it; CTest also passes the configured one in SV_TEST_LIBRARY_DEFAULT, so a
// CTest run always names a library. A named library that is missing fails those checks: only a test program
// run by hand with neither variable set skips them.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace sv::test
{
/** The named test library (which may be missing), or an empty File when none is named. */
inline juce::File testLibrary()
{
    for (const char* name : { "SV_TEST_LIBRARY", "SV_TEST_LIBRARY_DEFAULT" })
        if (const char* path = std::getenv (name); path != nullptr && *path != 0)
            return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path));
    return {};
}
} // namespace sv::test

/** In a test that reads the library ROOT (from testLibrary()): skips it when no library is named and fails it
    when the named one lacks any of the given files or folders (paths inside the library). */
#define SV_NEED_TEST_LIBRARY(root, ...)                                                                                                    \
    do                                                                                                                                     \
    {                                                                                                                                      \
        if ((root) == juce::File())                                                                                                        \
            GTEST_SKIP() << "no test sample library: set SV_TEST_LIBRARY (scripts/make-test-library makes one)";                           \
        for (const char* needed : { "", __VA_ARGS__ })                                                                                     \
            ASSERT_TRUE ((root).getChildFile (needed).exists())                                                                            \
                << (root).getChildFile (needed).getFullPathName() << " is missing: scripts/make-test-library makes it";                    \
    } while (false)
