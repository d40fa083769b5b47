// SUSAN edge lines: the brightness table, both responses and their suppression on steps and lines
// worked out by hand, each thinning rule (and the scan going back) on small label pictures, and
// the border and termination on random pictures.
#include "fxlib/sketch/SusanEdges.h"
#include "imagecore/pixels/SxImage.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace
{
struct SusanRun
{
    int width, height;
    std::vector<juce::uint8> image;
    std::vector<int> response;
    std::vector<juce::uint8> labels;
};

// A picture of two levels split at column (or row, when across is false) edgeAt; lineOnly keeps
// just that one column or row at the second level.
SusanRun susanStep (int width, int height, bool vertical, int edgeAt, bool lineOnly)
{
    SusanRun run { width, height, std::vector<juce::uint8> ((size_t) (width * height)),
                   std::vector<int> ((size_t) (width * height), 0),
                   std::vector<juce::uint8> ((size_t) (width * height), 100) };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int at = vertical ? x : y;
            run.image[(size_t) (y * width + x)] = (juce::uint8) ((lineOnly ? at == edgeAt : at >= edgeAt) ? 255 : 0);
        }
    return run;
}

using SusanPoint = std::tuple<int, int, int>; // x, y, value

std::set<SusanPoint> susanNonZero (const SusanRun& run, bool fromLabels)
{
    std::set<SusanPoint> found;
    for (int y = 0; y < run.height; ++y)
        for (int x = 0; x < run.width; ++x)
        {
            const size_t i = (size_t) (y * run.width + x);
            if (fromLabels ? run.labels[i] < 8 : run.response[i] != 0)
                found.insert ({ x, y, fromLabels ? (int) run.labels[i] : run.response[i] });
        }
    return found;
}

// The points of a line along column (or row) at, from first to last, all with one value.
std::set<SusanPoint> susanLine (bool vertical, int at, int first, int last, int value)
{
    std::set<SusanPoint> line;
    for (int i = first; i <= last; ++i)
        line.insert (vertical ? SusanPoint { at, i, value } : SusanPoint { i, at, value });
    return line;
}

std::set<SusanPoint> susanUnion (std::set<SusanPoint> a, const std::set<SusanPoint>& b)
{
    a.insert (b.begin(), b.end());
    return a;
}

const juce::uint8* susanTable()
{
    static SusanBrightness table = []
    {
        SusanBrightness t;
        susanBrightnessTable (t, 20, 6);
        return t;
    }();
    return table.table;
}
} // namespace

TEST (SusanEdges, BrightnessTable)
{
    struct Case
    {
        int threshold, form, k, expected;
    };
    const Case cases[] = {
        { 20, 6, 0, 100 }, { 20, 6, 10, 98 }, { 20, 6, -10, 98 }, { 20, 6, 20, 36 },  { 20, 6, -20, 36 },
        { 20, 6, 25, 2 },  { 20, 6, 30, 0 },  { 20, 6, 256, 0 },  { 20, 6, -256, 0 }, { 20, 2, 10, 77 },
        { 20, 2, 20, 36 }, { 20, 2, 40, 1 },  { 20, 3, 10, 77 },  { 5, 6, 5, 36 },    { 0, 6, 1, 36 },
    };
    for (const auto& c : cases)
    {
        SusanBrightness table;
        susanBrightnessTable (table, c.threshold, c.form);
        ASSERT_EQ (table.table, table.storage.get() + 258);
        EXPECT_EQ (table.table[c.k], c.expected) << c.threshold << " " << c.form << " " << c.k;
    }
}

TEST (SusanEdges, SmallMaskOnStepsAndLines)
{
    // A step between columns 9 and 10 of a 20 x 12 picture: 5 of the 8 neighbours alike gives
    // n = 600 and the response 130 on both sides; the suppression keeps the side whose +b
    // neighbour is lower (an inter-pixel edge, label 1). Across, the same on rows.
    // A bright one-pixel line: on it only 2 neighbours are alike (response 430), an intra-pixel
    // edge (label 2); beside it 130.
    struct Case
    {
        const char* name;
        bool vertical, lineOnly;
        std::set<SusanPoint> response, labels;
    };
    const Case cases[] = {
        { "step down the columns", true, false,
          susanUnion (susanLine (true, 9, 1, 10, 130), susanLine (true, 10, 1, 10, 130)),
          susanLine (true, 10, 2, 9, 1) },
        { "step across the rows", false, false,
          susanUnion (susanLine (false, 9, 1, 10, 130), susanLine (false, 10, 1, 10, 130)),
          susanLine (false, 10, 2, 9, 1) },
        { "line down the columns", true, true,
          susanUnion (susanUnion (susanLine (true, 9, 1, 10, 130), susanLine (true, 10, 1, 10, 430)),
                      susanLine (true, 11, 1, 10, 130)),
          susanLine (true, 10, 2, 9, 2) },
        { "line across the rows", false, true,
          susanUnion (susanUnion (susanLine (false, 9, 1, 10, 130), susanLine (false, 10, 1, 10, 430)),
                      susanLine (false, 11, 1, 10, 130)),
          susanLine (false, 10, 2, 9, 2) },
    };
    for (const auto& c : cases)
    {
        auto run = c.vertical ? susanStep (20, 12, true, 10, c.lineOnly) : susanStep (12, 20, false, 10, c.lineOnly);
        susanEdgesSmall (run.image.data(), run.response.data(), run.labels.data(), susanTable(), 2650, run.width,
                         run.height);
        EXPECT_EQ (susanNonZero (run, false), c.response) << c.name;
        EXPECT_EQ (susanNonZero (run, true), c.labels) << c.name;
    }
}

TEST (SusanEdges, CircularMaskOnAStep)
{
    // 15 of the 36 mask pixels lie across the step from columns 19 and 20: n = 2200, response
    // 2650 - 2200 = 450 on both; one column further 8 lie across (n = 2900, no response). The
    // suppression, two pixels each way, keeps column 20.
    for (const bool vertical : { true, false })
    {
        auto run = vertical ? susanStep (40, 30, true, 20, false) : susanStep (30, 40, false, 20, false);
        susanEdges (run.image.data(), run.response.data(), run.labels.data(), susanTable(), 2650, run.width,
                    run.height);
        EXPECT_EQ (susanNonZero (run, false),
                   susanUnion (susanLine (vertical, 19, 3, 26, 450), susanLine (vertical, 20, 3, 26, 450)))
            << vertical;
        EXPECT_EQ (susanNonZero (run, true), susanLine (vertical, 20, 4, 25, 1)) << vertical;
    }
}

TEST (SusanEdges, EdgeLinesOfAStepAndOfConstantPictures)
{
    SxImageAlphaByte step (20, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 10; x < 20; ++x)
            step.pixels[y * 20 + x] = 255;
    step.susanEdgeLines();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ (step.pixels[y * 20 + x], x == 10 && y >= 2 && y <= 9 ? 0 : 255) << x << ", " << y;

    const int sizes[][2] = { { 1, 1 }, { 2, 5 }, { 3, 3 }, { 9, 9 }, { 31, 17 } };
    for (const auto& size : sizes)
        for (const int level : { 0, 77, 255 })
        {
            SxImageAlphaByte flat (size[0], size[1]);
            std::fill (flat.pixels, flat.pixels + size[0] * size[1], (juce::uint8) level);
            flat.susanEdgeLines();
            for (int i = 0; i < size[0] * size[1]; ++i)
                ASSERT_EQ (flat.pixels[i], 255) << size[0] << " x " << size[1] << " level " << level;
        }
}

TEST (SusanEdges, ThinningRules)
{
    struct Case
    {
        const char* name;
        std::vector<SusanPoint> before;    // labels of edge pixels; every other pixel 100
        std::vector<SusanPoint> responses; // responses other than 100
        std::set<SusanPoint> after;
    };
    const std::vector<Case> cases = {
        { "isolated point removed", { { 8, 8, 1 } }, {}, {} },
        { "pixel moved back into line",
          { { 7, 7, 6 }, { 9, 7, 6 }, { 8, 8, 6 } },
          {},
          { { 7, 7, 6 }, { 8, 7, 3 }, { 9, 7, 6 } } },
        { "pixel stays when the response it would move to is weak",
          { { 7, 7, 6 }, { 9, 7, 6 }, { 8, 8, 6 } },
          { { 8, 7, 70 } },
          { { 7, 7, 6 }, { 9, 7, 6 }, { 8, 8, 6 } } },
        { "right-angle corner beside a diagonal removed",
          { { 7, 6, 6 }, { 8, 7, 6 }, { 8, 8, 6 }, { 9, 8, 6 } },
          {},
          { { 7, 6, 6 }, { 8, 7, 6 }, { 9, 8, 6 } } },
        { "pixel that holds nothing together removed",
          { { 7, 7, 6 }, { 8, 7, 6 }, { 7, 8, 6 }, { 8, 8, 6 } },
          {},
          { { 8, 7, 6 }, { 7, 8, 6 }, { 8, 8, 6 } } },
        // The top end grows north; each new pixel lies before the scan, which goes back to it, so
        // it grows again until the label reaches 6. The bottom end grows south as the scan meets it.
        { "line ends extended, the scan going back for the upper one",
          { { 10, 8, 1 }, { 10, 9, 1 }, { 10, 10, 1 }, { 10, 11, 1 }, { 10, 12, 1 }, { 10, 13, 1 }, { 10, 14, 1 } },
          {},
          { { 10, 5, 6 },
            { 10, 6, 5 },
            { 10, 7, 4 },
            { 10, 8, 1 },
            { 10, 9, 1 },
            { 10, 10, 1 },
            { 10, 11, 1 },
            { 10, 12, 1 },
            { 10, 13, 1 },
            { 10, 14, 1 },
            { 10, 15, 4 },
            { 10, 16, 5 },
            { 10, 17, 6 } } },
        // With a response only to the south-east of the end, the line bends there.
        { "line end extended towards the only response",
          { { 10, 10, 6 }, { 10, 11, 5 } },
          { { 9, 11, 0 }, { 11, 11, 0 }, { 9, 12, 0 }, { 10, 12, 0 }, { 11, 12, 50 } },
          { { 10, 10, 6 }, { 10, 11, 5 }, { 11, 12, 6 } } },
        { "line end without responses ahead stays",
          { { 10, 10, 6 }, { 10, 11, 5 } },
          { { 9, 11, 0 }, { 11, 11, 0 }, { 9, 12, 0 }, { 10, 12, 0 }, { 11, 12, 0 } },
          { { 10, 10, 6 }, { 10, 11, 5 } } },
    };
    const int w = 24, h = 24;
    for (const auto& c : cases)
    {
        SusanRun run {
            w, h, {}, std::vector<int> ((size_t) (w * h), 100), std::vector<juce::uint8> ((size_t) (w * h), 100)
        };
        for (const auto& [x, y, v] : c.before)
            run.labels[(size_t) (y * w + x)] = (juce::uint8) v;
        for (const auto& [x, y, v] : c.responses)
            run.response[(size_t) (y * w + x)] = v;
        susanThin (run.response.data(), run.labels.data(), w, h);
        EXPECT_EQ (susanNonZero (run, true), c.after) << c.name;
    }
}

TEST (SusanEdges, DrawingWhitensNeighboursOnlyInModeZero)
{
    for (const int mode : { 0, 1 })
    {
        std::vector<juce::uint8> image (25, 100), labels (25, 100);
        labels[2 * 5 + 2] = 1;
        labels[0] = 4; // in the corner: its neighbours outside are left alone
        susanDrawEdges (image.data(), labels.data(), 5, 5, mode);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const bool isEdge = (x == 2 && y == 2) || (x == 0 && y == 0);
                const bool besideEdge = (std::abs (x - 2) <= 1 && std::abs (y - 2) <= 1) || (x <= 1 && y <= 1);
                const int expected = isEdge ? 0 : besideEdge && mode == 0 ? 255 : 100;
                EXPECT_EQ (image[(size_t) (y * 5 + x)], expected) << mode << ": " << x << ", " << y;
            }
    }
}

TEST (SusanEdges, RandomPicturesKeepTheBordersAndFinish)
{
    std::mt19937 random (112);
    const int sizes[][2] = { { 5, 5 }, { 9, 9 }, { 10, 40 }, { 64, 48 }, { 257, 131 } };
    for (const auto& size : sizes)
        for (int trial = 0; trial < 4; ++trial)
        {
            const int w = size[0], h = size[1];
            SusanRun run { w, h, std::vector<juce::uint8> ((size_t) (w * h)), std::vector<int> ((size_t) (w * h), 0),
                           std::vector<juce::uint8> ((size_t) (w * h), 100) };
            // Blocks of random levels with noise: many edges, corners and line ends.
            const int block = 2 + trial * 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    run.image[(size_t) (y * w + x)] = (juce::uint8) (
                        (((x / block) * 7919 + (y / block) * 104729 + trial * 31) % 251) + (int) (random() % 5));
            susanEdgesSmall (run.image.data(), run.response.data(), run.labels.data(), susanTable(), 2650, w, h);
            for (const auto& [x, y, v] : susanNonZero (run, false))
                ASSERT_TRUE (x >= 1 && y >= 1 && x <= w - 2 && y <= h - 2 && v > 0) << x << ", " << y;
            for (const auto& [x, y, v] : susanNonZero (run, true))
                ASSERT_TRUE (x >= 2 && y >= 2 && x <= w - 3 && y <= h - 3 && v <= 2) << x << ", " << y;
            susanThin (run.response.data(), run.labels.data(), w, h);
            for (const auto& [x, y, v] : susanNonZero (run, true))
                ASSERT_TRUE (x >= 2 && y >= 2 && x <= w - 3 && y <= h - 3) << x << ", " << y;

            SxImageAlphaByte mask (w, h);
            std::copy (run.image.begin(), run.image.end(), mask.pixels);
            mask.susanEdgeLines();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const int v = mask.pixels[y * w + x];
                    ASSERT_TRUE (v == 255 || (v == 0 && x >= 2 && y >= 2 && x <= w - 3 && y <= h - 3))
                        << x << ", " << y;
                }
        }
}
