/*
 * Finds edges by the SUSAN method and draws them as thin black lines on white. For each pixel the
 * detectors sum how similar its neighbours are, store a response where the sum is low, and label
 * the pixels whose response peaks across the edge; susanThin then prunes, moves and extends those
 * labels, and susanDrawEdges paints them. The steps share a response plane, which must start at 0,
 * and a label plane, which must start at 100: a label below 8 means edge. susanEdgeLines shows the
 * required order.
 */
#include "fxlib/sketch/SusanEdges.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The 37-pixel circle: half the width of each row dy = -3..3.
constexpr int susanCircleHalfWidths[7] = { 1, 2, 3, 3, 3, 2, 1 };

// The step (a rows, b columns) across an inter-pixel edge from its first moments.
void susanInterStep (int sumX, int sumY, int& a, int& b) noexcept
{
    // The moments point towards the similar pixels, so their direction crosses the edge. A sumX of
    // 0 counts as a very steep slope and gives the vertical step. Moments (10, -8) give a slope of
    // -0.8 and so the diagonal step one row up, one column right.
    float q = sumX == 0 ? 1000000.0f : (float) sumY / (float) sumX;
    int s = 1;
    if (q < 0.0f)
    {
        q = -q;
        s = -1;
    }
    if (q < 0.5f)
        a = 0, b = 1;
    else if (q > 2.0f)
        a = 1, b = 0;
    else if (s > 0)
        a = 1, b = 1;
    else
        a = -1, b = 1;
}

// The step across an intra-pixel edge from its second moments.
void susanIntraStep (int sumXX, int sumYY, int sumXY, int& a, int& b) noexcept
{
    // Here the similar pixels lie along the edge, so the step goes the other way: little spread in
    // x means a vertical edge and a horizontal step. A positive sumXY means an edge falling to the
    // right, crossed by the step up and right.
    const float q = sumYY == 0 ? 1000000.0f : (float) sumXX / (float) sumYY;
    if (q < 0.5f)
        a = 0, b = 1;
    else if (q > 2.0f)
        a = 1, b = 0;
    else if (sumXY > 0)
        a = -1, b = 1;
    else
        a = 1, b = 1;
}

// The brightness comparisons t(dx, dy) = T[I(x, y) - I(x + dx, y + dy)] summed into moments over a
// mask given by half widths of its rows (radius: half the number of rows).
struct SusanMoments
{
    int x = 0, y = 0, xx = 0, yy = 0, xy = 0;
};

// Reads radius pixels to each side without any bounds check, so the caller must keep that distance
// from the border. The centre needs no exception, as its offsets of 0 add nothing.
SusanMoments susanMomentsAt (const juce::uint8* image, const juce::uint8* brightness, int width, int px, int py,
                             const int* halfWidths, int radius) noexcept
{
    SusanMoments m;
    // Moving the table pointer by the centre's brightness leaves one negative index per neighbour:
    // centre 120 and neighbour 100 read entry 20. Indices run from -255 to 255, so the table must
    // be valid on both sides of its pointer.
    const juce::uint8* centreTable = brightness + image[py * width + px];
    for (int dy = -radius; dy <= radius; ++dy)
    {
        const int half = halfWidths[dy + radius];
        const juce::uint8* row = image + (py + dy) * width + px;
        for (int dx = -half; dx <= half; ++dx)
        {
            const int t = centreTable[-(int) row[dx]];
            m.x += t * dx;
            m.y += t * dy;
            m.xx += t * dx * dx;
            m.yy += t * dy * dy;
            m.xy += t * dx * dy;
        }
    }
    return m;
}
} // namespace

// Similarity falls from 100 for equal brightness towards 0, as exp(-(k/t)^2), or with the sixth
// power for form 6, which is flatter near 0 and steeper around t. With threshold 20 and form 6, a
// difference of 10 gives 98, 20 gives 36 and 40 gives 0.
void susanBrightnessTable (SusanBrightness& out, int threshold, int form)
{
    // The table pointer is set to the middle of this storage, so it is valid only while out keeps
    // the storage. A threshold below 1 counts as 1, which avoids a division by 0.
    out.storage = std::make_unique<juce::uint8[]> (516);
    juce::uint8* table = out.storage.get() + 258;
    const float t = (float) std::max (1, threshold);
    for (int k = -256; k <= 256; ++k)
    {
        float v = (float) k / t;
        v = v * v;
        if (form == 6)
            v = v * v * v;
        table[k] = (juce::uint8) (100.0f * std::exp (-v));
    }
    out.table = table;
}

// The 3 x 3 variant. The similarity sum n, with 100 for the pixel itself, reaches 900 in a flat
// area, and only sums up to 730 leave a response. Three fully different neighbours give n = 600
// and a response of 130; a single one gives 800 and none.
void susanEdgesSmall (const juce::uint8* image, int* response, juce::uint8* labels, const juce::uint8* brightness, int,
                      int width, int height)
{
    constexpr int geometric = 730;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
        {
            const juce::uint8* p = image + (y - 1) * width + x - 1;
            const juce::uint8* c = brightness + p[width + 1];
            // 100 is the centre's similarity to itself, which the eight lookups leave out.
            int n = 100;
            n += c[-(int) p[0]] + c[-(int) p[1]] + c[-(int) p[2]];
            p += width;
            n += c[-(int) p[0]] + c[-(int) p[2]];
            p += width;
            n += c[-(int) p[0]] + c[-(int) p[1]] + c[-(int) p[2]];
            if (n <= geometric)
                response[y * width + x] = geometric - n;
        }

    constexpr int halfWidths[3] = { 1, 1, 1 };
    // One pixel further in than the first pass, so that both neighbours across the edge have had
    // their responses computed.
    for (int y = 2; y < height - 2; ++y)
        for (int x = 2; x < width - 2; ++x)
        {
            const int m = response[y * width + x];
            if (m <= 0)
                continue;
            // Gets the similarity sum back from the response, which saves a second plane.
            const int n = geometric - m;
            const SusanMoments s = susanMomentsAt (image, brightness, width, x, y, halfWidths, 1);
            int a = 0, b = 0;
            juce::uint8 label = 2;
            // A centre of gravity far from the pixel means the similar pixels lie on one side.
            // With the right column different, n is 600 and the x moment -300; 300 exceeds 240, so
            // the label is 1 and the step horizontal.
            if (n > 250 && (double) std::sqrt ((float) (s.x * s.x + s.y * s.y)) > 0.4 * (double) n)
            {
                susanInterStep (s.x, s.y, a, b);
                label = 1;
            }
            else
                susanIntraStep (s.xx, s.yy, s.xy, a, b);
            // The strict test on one side and the loose one on the other let just one of two equal
            // neighbours win when both have the same step, so an edge two pixels wide gets neither
            // a double line nor a gap.
            if (m > response[(y + a) * width + x + b] && m >= response[(y - a) * width + x - b])
                labels[y * width + x] = label;
        }
}

// The same two passes over the 37-pixel circle, where n lies between 100 and 3700 and maxNo sets
// the limit for a response. The second pass needs the responses of the first to be complete, since
// it compares pixels in both directions.
void susanEdges (const juce::uint8* image, int* response, juce::uint8* labels, const juce::uint8* brightness, int maxNo,
                 int width, int height)
{
    for (int y = 3; y < height - 3; ++y)
        for (int x = 3; x < width - 3; ++x)
        {
            const juce::uint8* c = brightness + image[y * width + x];
            int n = 100;
            for (int dy = -3; dy <= 3; ++dy)
            {
                const int half = susanCircleHalfWidths[dy + 3];
                const juce::uint8* row = image + (y + dy) * width + x;
                for (int dx = -half; dx <= half; ++dx)
                    if (dx != 0 || dy != 0)
                        n += c[-(int) row[dx]];
            }
            if (n <= maxNo)
                response[y * width + x] = maxNo - n;
        }

    // The comparison below reaches two steps out, so at the margin it reads responses the first
    // pass never writes; they must hold the caller's 0.
    for (int y = 4; y < height - 4; ++y)
        for (int x = 4; x < width - 4; ++x)
        {
            const int m = response[y * width + x];
            if (m <= 0)
                continue;
            const int n = maxNo - m;
            const SusanMoments s = susanMomentsAt (image, brightness, width, x, y, susanCircleHalfWidths, 3);
            int a = 0, b = 0;
            juce::uint8 label = 2;
            if (n > 600 && (double) std::sqrt ((float) (s.x * s.x + s.y * s.y)) > 0.9 * (double) n)
            {
                susanInterStep (s.x, s.y, a, b);
                label = 1;
            }
            else
                susanIntraStep (s.xx, s.yy, s.xy, a, b);
            // A peak must beat two pixels on each side, again strictly on one side and loosely on
            // the other.
            if (m > response[(y + a) * width + x + b] && m >= response[(y - a) * width + x - b] &&
                m > response[(y + 2 * a) * width + x + 2 * b] && m >= response[(y - 2 * a) * width + x - 2 * b])
                labels[y * width + x] = label;
        }
}

namespace susaninternal
{
// Bounds the jumps back in susanThin, so that its scan ends even if labels keep changing. A 100 x
// 100 picture allows 161024 jumps. The product is formed in 64 bits because it can exceed an int.
juce::int64 thinJumpBackLimit (int width, int height) noexcept
{
    return 16 * (juce::int64) std::max (0, width) * (juce::int64) std::max (0, height) + 1024;
}
} // namespace susaninternal

// Scans the labels once in place, deciding each edge pixel by its number of edge neighbours: none
// clears it, one extends the line, two may straighten it or remove a corner, more may clear it as
// redundant. Since a change can alter pixels already passed, the scan goes back a little after
// some changes. Labels 4 to 6 count pixels added to a line end, 3 marks a moved pixel and 100 a
// cleared one.
void susanThin (const int* response, juce::uint8* labels, int width, int height)
{
    // Weights for a line end, by the position of its one neighbour (grid 0..8 row by row, centre 4):
    // the cells next to that neighbour are cleared, and the further a cell lies from it the more
    // it weighs, so that the line goes on straight where the responses allow.
    struct EndWeights
    {
        // Cells are multiplied by the factor their field names. The neighbour itself is among the
        // zero cells, so an extension never picks a pixel that is already an edge.
        int neighbour;
        int zero[3], twice[2], thrice[2], fourTimes;
    };
    static constexpr EndWeights endWeights[8] = {
        { 0, { 0, 1, 3 }, { 2, 6 }, { 5, 7 }, 8 }, { 1, { 0, 1, 2 }, { 3, 5 }, { 6, 8 }, 7 },
        { 2, { 1, 2, 5 }, { 0, 8 }, { 3, 7 }, 6 }, { 3, { 0, 3, 6 }, { 1, 7 }, { 2, 8 }, 5 },
        { 5, { 2, 5, 8 }, { 1, 7 }, { 0, 6 }, 3 }, { 6, { 3, 6, 7 }, { 0, 8 }, { 1, 5 }, 2 },
        { 7, { 6, 7, 8 }, { 3, 5 }, { 0, 2 }, 1 }, { 8, { 5, 7, 8 }, { 2, 6 }, { 1, 3 }, 0 },
    };

    // Returns 0 or 1, so that the results can be both added up and combined bitwise.
    auto edge = [labels, width] (int x, int y) noexcept { return labels[y * width + x] < 8 ? 1 : 0; };
    juce::int64 jumpsLeft = susaninternal::thinJumpBackLimit (width, height);

    // The margin of 4 covers the reads two pixels away. Labels nearer the border count as
    // neighbours but are never cleared.
    for (int y = 4; y < height - 4; ++y)
        for (int x = 4; x < width - 4; ++x)
        {
            juce::uint8& label = labels[y * width + x];
            if (label >= 8)
                continue;
            const int centre = response[y * width + x];
            const int nw = edge (x - 1, y - 1), north = edge (x, y - 1), ne = edge (x + 1, y - 1);
            const int west = edge (x - 1, y), east = edge (x + 1, y);
            const int sw = edge (x - 1, y + 1), south = edge (x, y + 1), se = edge (x + 1, y + 1);
            const int n = nw + north + ne + west + east + sw + south + se;

            if (n == 0)
            {
                label = 100;
            }
            else if (n == 1 && label < 6)
            {
                // A copy, because the weights must not change the responses that later pixels
                // read.
                int grid[9];
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        grid[a * 3 + b] = response[(y + a - 1) * width + x + b - 1];
                grid[4] = 0;
                const int present[9] = { nw, north, ne, west, 0, east, sw, south, se };
                // With n = 1 exactly one entry matches. For a west neighbour, an east response of
                // 50 weighs 200 and beats a north-east response of 60, which weighs 180.
                for (const auto& weights : endWeights)
                    if (present[weights.neighbour] != 0)
                    {
                        for (int cell : weights.zero)
                            grid[cell] = 0;
                        for (int cell : weights.twice)
                            grid[cell] *= 2;
                        for (int cell : weights.thrice)
                            grid[cell] *= 3;
                        grid[weights.fourTimes] *= 4;
                        break;
                    }
                // Starting from 0 admits only positive responses, so a line does not grow into
                // flat areas; on a tie the first cell wins.
                int best = 0, bestCell = -1;
                for (int cell = 0; cell < 9; ++cell)
                    if (grid[cell] > best)
                        best = grid[cell], bestCell = cell;
                if (bestCell >= 0)
                {
                    const int a = bestCell / 3, b = bestCell % 3;
                    // The count grows with each added pixel and label 6 no longer extends, so one
                    // line end gains at most three pixels in a row: 4, 5 and 6.
                    labels[(y + a - 1) * width + x + b - 1] = (juce::uint8) (label < 4 ? 4 : label + 1);
                    // The new pixel lies before this one in the scan: go back so that it is seen.
                    if (2 * a + b < 3 && jumpsLeft-- > 0)
                    {
                        // The column is set one short of the new pixel because the loop's ++x
                        // still follows. From (10, 10), a new pixel to the north-east sets y = 9
                        // and x = 10, and the scan resumes at x = 11.
                        y = std::max (y + a - 1, 4);
                        x = std::max (x + b - 2, 4);
                    }
                }
            }
            else if (n == 2)
            {
                // Two diagonal neighbours on the same side form a kink; opposite corners are a
                // straight diagonal and stay. The offset below points to the cell between the two
                // neighbours, down if they are the lower pair.
                if (nw + ne + sw + se == 2 && (nw || se) && (ne || sw))
                {
                    int dx = 0, dy = 1;
                    if (nw && ne)
                        dx = 0, dy = -1;
                    else if (nw)
                        dx = -1, dy = 0;
                    else if (ne)
                        dx = 1, dy = 0;
                    // The move must not cost much strength: with a centre response of 100 the
                    // target needs more than 70. A centre of 0 is tested apart to avoid the
                    // division.
                    const int toward = response[(y + dy) * width + x + dx];
                    const bool strongEnough = centre == 0 ? toward > 0 : (double) toward / (double) centre > 0.7;
                    // The three cells beyond the target must be free, or the moved pixel would
                    // touch another line.
                    const bool clearBeyond =
                        dx == 0 ? (! edge (x - 1, y + 2 * dy) && ! edge (x, y + 2 * dy) && ! edge (x + 1, y + 2 * dy))
                                : (! edge (x + 2 * dx, y - 1) && ! edge (x + 2 * dx, y) && ! edge (x + 2 * dx, y + 1));
                    if (strongEnough && clearBeyond)
                    {
                        label = 100;
                        labels[(y + dy) * width + x + dx] = 3;
                    }
                }
                else if (north + east + south + west == 2 && (west || east) && (north || south) &&
                         ((north && (edge (x - 1, y - 2) || edge (x + 1, y - 2))) ||
                          (west && (edge (x - 2, y - 1) || edge (x - 2, y + 1))) ||
                          (east && (edge (x + 2, y - 1) || edge (x + 2, y + 1))) ||
                          (south && (edge (x - 1, y + 2) || edge (x + 1, y + 2)))))
                {
                    // A right-angle corner next to a diagonal: the diagonal holds the line.
                    label = 100;
                    // Removing the pixel changes its neighbours' counts, so the scan resumes at
                    // the one up and to the left, after the loop's ++x.
                    if (jumpsLeft-- > 0)
                    {
                        y = std::max (y - 1, 4);
                        x = std::max (x - 2, 4);
                    }
                }
            }
            else if (n > 2 && north + east + south + west >= 2)
            {
                // Counts the separate groups among the neighbours: each p is one side with its
                // corner, and joined takes off the links between them. North, north-east and east
                // give 2 - 1 = 1 group, so the pixel goes; north, south and south-west give 3 - 1
                // = 2, so it stays as their bridge.
                const int p1 = nw | north, p2 = ne | east, p3 = se | south, p4 = sw | west;
                const int joined = (north & p2) + (east & p3) + (south & p4) + (west & p1);
                if (p1 + p2 + p3 + p4 - joined < 2)
                {
                    // The pixel does not hold its neighbours together.
                    label = 100;
                    if (jumpsLeft-- > 0)
                    {
                        y = std::max (y - 1, 4);
                        x = std::max (x - 2, 4);
                    }
                }
            }
        }
}

// Mode 0 surrounds the lines with white so that they show on a picture; other modes draw only the
// black pixels.
void susanDrawEdges (juce::uint8* image, const juce::uint8* labels, int width, int height, int mode)
{
    if (mode == 0)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (labels[y * width + x] < 8)
                    for (int ny = std::max (0, y - 1); ny <= std::min (height - 1, y + 1); ++ny)
                        for (int nx = std::max (0, x - 1); nx <= std::min (width - 1, x + 1); ++nx)
                            if (nx != x || ny != y)
                                image[ny * width + nx] = 255;
    // Needs a pass of its own after the white one, since neighbouring edge pixels would otherwise
    // paint each other white.
    for (int i = 0; i < width * height; ++i)
        if (labels[i] < 8)
            image[i] = 0;
}

// Replaces the mask by its edge lines, 0 on 255. A mask less than five pixels wide or high is too
// small for a label and becomes all 255.
void SxImageAlphaByte::susanEdgeLines()
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const size_t count = (size_t) width * (size_t) height;
    std::vector<int> response (count, 0);
    std::vector<juce::uint8> labels (count, 100);
    SusanBrightness brightness;
    susanBrightnessTable (brightness, 20, 6);
    susanEdgesSmall (pixels, response.data(), labels.data(), brightness.table, 2650, width, height);
    susanThin (response.data(), labels.data(), width, height);
    // The brightness may be erased only now: detection read it, while thinning and drawing need
    // just the responses and labels.
    std::fill (pixels, pixels + count, (juce::uint8) 255);
    susanDrawEdges (pixels, labels.data(), width, height, 0);
}
