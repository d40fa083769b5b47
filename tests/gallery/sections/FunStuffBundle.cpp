/*
 * Shows a contact sheet of embedded pictures. The constructor does the lookups once and stores
 * name, size text and picture per cell, then sizes the sheet from the cell count; paint only reads
 * those cells, so repainting loads nothing.
 */
#include "Gallery.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/EmbeddedResources.h"
#include <memory>

namespace
{
// The text tool's pictures as the exact-name lookups return them, each in a cell with its name and
// decoded size, on a checkered ground so that transparent parts show.
class FunStuffBundleSheet : public juce::Component
{
public:
    FunStuffBundleSheet()
    {
        // The section title at the end of the file states how many names there are, so the two
        // change together.
        static const char* const names[] = {
            "align_center",      "align_left",          "align_right",    "butn-text-color", "butn-textured-down",
            "butn-textured",     "butn-top-down",       "butn-top",       "butn_calender",   "butn_clear-text",
            "butn_keyboard",     "FunStuff-close-over", "FunStuff-close", "funStuffrotate",  "text-bar",
            "text-editor_bkgnd", "text-editor_panel",   "tool_text",      "tool_text_wrap",
        };
        for (const char* name : names)
        {
            Cell cell;
            cell.name = name;
            if (auto rgba = loadFunStuffRgbaImage (name))
            {
                cell.size = juce::String (rgba->width) + " x " + juce::String (rgba->height);
                // createCopy gives the cell pixels of its own, so the picture does not depend on
                // how long the loaded image lives.
                cell.picture = rgba->toJuceImage().createCopy();
            }
            else
                cell.size = "not found";
            cells.push_back (cell);
        }
        // The row count is rounded up: 19 cells in 7 columns give 25 / 7 = 3 rows, so the sheet is
        // 1140 by 470.
        setSize (columns * cellWidth + 20, ((int) cells.size() + columns - 1) / columns * cellHeight + 20);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff26282b));
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const auto& cell = cells[i];
            // Cells fill row by row: index 8 is column 1, row 1, so its box starts at (170, 160).
            const juce::Rectangle<int> box (10 + (int) (i % columns) * cellWidth, 10 + (int) (i / columns) * cellHeight,
                                            cellWidth - 8, cellHeight - 8);
            // The bottom 30 pixels are kept for the two text lines, which leaves 144 by 104 for
            // the picture.
            const auto art = box.withTrimmedBottom (30).reduced (4);
            for (int y = art.getY(); y < art.getBottom(); y += 8)
                for (int x = art.getX(); x < art.getRight(); x += 8)
                {
                    const bool light = ((x - art.getX()) / 8 + (y - art.getY()) / 8) % 2 == 0;
                    g.setColour (juce::Colour (light ? 0xff8a8d91 : 0xff6b6e72));
                    // The tile is clipped to the picture area, so a cell size that is not a
                    // multiple of 8 would not spill over.
                    g.fillRect (x, y, juce::jmin (8, art.getRight() - x), juce::jmin (8, art.getBottom() - y));
                }
            if (cell.picture.isValid())
                g.drawImage (cell.picture, art.toFloat(),
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
            g.setColour (juce::Colours::white);
            g.setFont (12.0f);
            g.drawText (cell.name, box.getX(), box.getBottom() - 28, box.getWidth(), 14, juce::Justification::centred);
            g.setColour (juce::Colours::grey);
            g.drawText (cell.size, box.getX(), box.getBottom() - 14, box.getWidth(), 14, juce::Justification::centred);
        }
    }

private:
    struct Cell
    {
        juce::String name, size;
        juce::Image picture;
    };
    static constexpr int columns = 7, cellWidth = 160, cellHeight = 150;
    std::vector<Cell> cells;
};
} // namespace

TW_GALLERY_SECTION ("Fun-stuff bundle: the text tool's nineteen pictures by exact name",
                    [] { return std::make_unique<FunStuffBundleSheet>(); });
