#pragma once

// The names of the editor's pages and of the tab sets inside them. The numbers are the ones the
// header's tabs, the tour, the drop rules and the settings have always used, so nothing stored changes.

namespace sv::ui
{
/** The editor's pages. */
enum class Page
{
    write = 0,
    studio = 1,
    sound = 3,
    vocals = 4,
    grains = 5
};

/** A page's number as a page: 2, an older number of the studio, shows the studio; a number that
    names no page shows write. */
constexpr Page pageFromNumber (int number)
{
    switch (number)
    {
        case 1:
        case 2:
            return Page::studio;
        case 3:
            return Page::sound;
        case 4:
            return Page::vocals;
        case 5:
            return Page::grains;
        default:
            return Page::write;
    }
}

/** The number a page is stored and counted by. */
constexpr int pageNumber (Page page)
{
    return static_cast<int> (page);
}

/** The studio dock's tabs; Grains opens the grains page on the open track. */
enum class DockTab
{
    sample = 0,
    effects = 1,
    grains = 2
};

/** The vocals page's tabs. */
enum class VocalTab
{
    yourVocals = 0,
    drawSing = 1,
    createWithAi = 2
};

/** A tab set's number (the segmented switches count their segments from 0). */
template <typename Tab> constexpr int tabNumber (Tab tab)
{
    return static_cast<int> (tab);
}
} // namespace sv::ui
