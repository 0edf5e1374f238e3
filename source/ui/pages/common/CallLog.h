#pragma once

// What the stand-in pages share until each page's own code replaces their bodies: a record of the
// calls made on them, so the editor's wiring can be checked, and the one line they paint. Message
// thread.

#include "ui/look/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace sv::ui
{
/** One call: the member function's name and its arguments as text, joined by ", ". */
struct Call
{
    juce::String name;
    juce::String args;
};

class CallLog
{
public:
    template <typename... Args> void add (const juce::String& name, const Args&... args)
    {
        juce::StringArray texts;
        (texts.add (text (args)), ...);
        if (entries.size() >= maxEntries)
            entries.erase (entries.begin(), entries.begin() + maxEntries / 2);
        entries.push_back ({ name, texts.joinIntoString (", ") });
    }

    // The poll calls some members 30 times a second: an open editor must not grow the log for ever.
    static constexpr size_t maxEntries = 4096;

    /** How many times name was called. */
    int count (const juce::String& name) const;

    /** The arguments of the last call of name; empty when there was none. */
    juce::String last (const juce::String& name) const;

    /** Every call's name in order, the arguments in brackets: "setSong (a|b, 1, C minor, 90)". */
    juce::StringArray lines() const;

    const std::vector<Call>& all() const { return entries; }
    void clear() { entries.clear(); }

    static juce::String text (const juce::String& s) { return s; }
    static juce::String text (const char* s) { return s; }
    static juce::String text (bool b) { return b ? "true" : "false"; }
    static juce::String text (int i) { return juce::String (i); }
    static juce::String text (float f) { return juce::String (f); }
    static juce::String text (double d) { return juce::String (d); }
    static juce::String text (const juce::File& f) { return f.getFullPathName(); }
    static juce::String text (const juce::StringArray& a) { return a.joinIntoString ("|"); }

private:
    std::vector<Call> entries;
};

/** The stand-in's painting: its class name in the theme's dim text colour, centred in bounds. */
void paintSkeleton (juce::Graphics& g, juce::Rectangle<int> bounds, const Theme& theme, const juce::String& name);

/** The theme a component without a theme reference paints with: the current theme of the program's
    look and feel when that is its look and feel, else theme 0. */
const Theme& themeOf (const juce::Component& c);
} // namespace sv::ui
