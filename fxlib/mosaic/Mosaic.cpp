/*
 * Paints a tile mosaic into the picture in place. runMosaic matches and clears the mask, then
 * gives a copy of the settings to a MosaicRenderer, whose constructor takes the gradients while
 * the picture is still unpainted. Its run lays out a grid of corners, pulls them toward edges, and
 * joins corners of neighbouring cells into polygons that are tested for a split, averaged, shrunk
 * and filled. This order matters because tiles share corners and read colours from the picture as
 * painted so far. Random draws go through one per-thread counter, so adding or reordering a draw
 * shifts the later ones.
 */
#include "fxlib/mosaic/Mosaic.h"
#include "fxlib/mosaic/MosaicGradients.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPointList.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
// The draws of the corner search and of the polygons, counted per thread so that mosaics on
// different threads neither race nor disturb each other's sequence.
thread_local int mosaicDraws = 0;

// The counter moves before it is used, so the first draw after a reset asks for index 1. Corners
// take two draws, a polygon one or two, and a rough surface one per edge for every pixel it
// lights.
float mosaicDraw()
{
    ++mosaicDraws;
    return randomFloatAt (mosaicDraws, 0);
}

// The largest polygon built from a grid has eight corners, and cutting a convex one with a
// straight line leaves at most nine, so twelve gives some room for outlines that moved corners
// have made concave.
constexpr int kMosaicMaxVertices = 12;

// Corners in drawing order, the last joined back to the first. Fixed arrays let tiles and their
// halves be built on the stack without an allocation per polygon.
struct MosaicPolygon
{
    int count = 0;
    float x[kMosaicMaxVertices] = {};
    float y[kMosaicMaxVertices] = {};

    void add (float px, float py) noexcept
    {
        // A thirteenth point is dropped silently, which keeps the writes inside the arrays; the
        // outline then closes from the last point kept.
        if (count >= kMosaicMaxVertices)
            return;
        x[count] = px;
        y[count] = py;
        ++count;
    }
    void translate (float dx, float dy) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            x[i] += dx;
            y[i] += dy;
        }
    }
    // The mean of the corners, not the centre of area. It divides by count, so the polygon must
    // not be empty: the renderer calls it for grid polygons, which have at least three corners,
    // and not for clipped halves.
    void centre (float& cx, float& cy) const noexcept
    {
        cx = cy = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            cx += x[i];
            cy += y[i];
        }
        cx /= (float) count;
        cy /= (float) count;
    }
};

// One side of a tile made ready for lighting: a point on it, its unit normal and the light it
// catches. Working these out once per tile leaves a dot product per edge for each pixel.
struct MosaicEdge
{
    float baseX = 0, baseY = 0, normalX = 0, normalY = 0, light = 0;
};

// Vertex k of cell (i, j) is at i * stride + j * perCell + k, for i = -1 .. rows and j = -1 .. cols:
// one border row and column of cells on either side, so that the tiles along the picture's edges
// have corners beyond it.
struct MosaicGrid
{
    int rows = 0, cols = 0, perCell = 1, stride = 0;
    std::vector<float> xs, ys;

    void allocate (int rowCount, int colCount, int verticesPerCell)
    {
        rows = std::max (0, rowCount);
        cols = std::max (0, colCount);
        perCell = verticesPerCell;
        // The two extra cells are the border columns. With 7 columns of squares a row holds 9
        // corners, for j = -1 to 7.
        stride = (cols + 2) * perCell;
        xs.assign ((size_t) (rows + 2) * (size_t) stride, 0.0f);
        ys.assign (xs.size(), 0.0f);
    }
    // Shifts an index so that vertex 0 of cell (-1, -1) lands at 0, and the last vertex of cell
    // (rows, cols) at (rows + 2) * stride - 1, the end of the vectors. Indices stay plain sums, so
    // a neighbour is reached by adding perCell or stride.
    size_t slot (int index) const noexcept { return (size_t) (index + stride + perCell); }
    void set (int i, int j, int k, float x, float y)
    {
        const size_t s = slot (i * stride + j * perCell + k);
        xs[s] = x;
        ys[s] = y;
    }
};

// Spans of one polygon, pixel row by row: [start, end) of each row from minY.
struct MosaicSpans
{
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::vector<int> start, end;
};

// Widens the spans of the rows an edge crosses by the edge's x at the middle of each row.
void scanConvertEdge (int x1, int y1, int x2, int y2, int offset, std::vector<int>& start, std::vector<int>& end)
{
    // Runs the edge downward whichever way the outline goes, so the loop below can step y upward
    // from y1.
    if (y1 > y2)
    {
        std::swap (x1, x2);
        std::swap (y1, y2);
    }
    // A horizontal edge crosses no row middle, and returning here also avoids dividing by zero;
    // its ends are covered by the edges that meet it.
    if (y1 == y2)
        return;
    const float slope = (float) (x2 - x1) / (float) (y2 - y1);
    // Half a slope moves x from the corner to the middle of the first row. An edge from (0, 0) to
    // (4, 2) has slope 2 and gives x = 1 in row 0 and x = 3 in row 1.
    float x = (float) x1 + slope / 2.0f;
    // y2 is left out, so the last row written is the one above the lower corner. That keeps r
    // below the number of rows that polygonSpans allots.
    for (int y = y1; y < y2; ++y)
    {
        const size_t r = (size_t) (y - offset);
        start[r] = (int) std::min ((float) start[r], x);
        end[r] = (int) std::max ((float) end[r], x);
        x += slope;
    }
}

// The polygon's spans at ss sub-samples a pixel (1: whole pixels).
void polygonSpans (const MosaicPolygon& polygon, int ss, MosaicSpans& spans)
{
    float lx = polygon.x[0], ly = polygon.y[0], hx = lx, hy = ly;
    for (int i = 1; i < polygon.count; ++i)
    {
        lx = std::min (lx, polygon.x[i]);
        hx = std::max (hx, polygon.x[i]);
        ly = std::min (ly, polygon.y[i]);
        hy = std::max (hy, polygon.y[i]);
    }
    // The bounds are cut to whole numbers just as the corners are in the edge lambda below. Both
    // must round alike, or a corner could fall outside the rows allotted here.
    spans.minX = (int) lx;
    spans.minY = (int) ly;
    spans.maxX = (int) hx;
    spans.maxY = (int) hy;
    const int rows = std::max (0, (spans.maxY - spans.minY) * ss);
    // Each row begins inverted, start at the right bound and end at the left, so the first edge to
    // cross it sets real limits. A row keeps one span, so a concave outline is filled from its
    // leftmost to its rightmost crossing.
    spans.start.assign ((size_t) rows, spans.maxX * ss);
    spans.end.assign ((size_t) rows, spans.minX * ss);
    // This also catches an empty polygon, whose zeroed first corner gives no rows, before the
    // closing edge would read corner count - 1.
    if (rows == 0)
        return;
    const auto edge = [&] (int a, int b)
    {
        // Corners are truncated before the scaling by ss, so outlines run between whole pixel
        // positions even with sub-samples; the extra samples refine the slanted sides.
        scanConvertEdge ((int) polygon.x[a] * ss, (int) polygon.y[a] * ss, (int) polygon.x[b] * ss,
                         (int) polygon.y[b] * ss, spans.minY * ss, spans.start, spans.end);
    };
    edge (polygon.count - 1, 0);
    for (int i = 1; i < polygon.count; ++i)
        edge (i - 1, i);
}

// Holds the state of one run. The picture is kept by reference and must outlive the renderer, and
// spans, coverage and edges are scratch buffers that each polygon overwrites, so a pixel callback
// must not start work on another polygon.
class MosaicRenderer
{
public:
    MosaicRenderer (SxImageRgbaBytes& picture, SxImageAlphaByte* tileMask, const MosaicParams& settings)
        : image (picture)
        , mask (tileMask)
        , params (settings)
    {
        // Taken once, before painting, so the corner search and the split test see the edges of
        // the unpainted picture and not the outlines of finished tiles.
        gradients = findGradients (image, 1.0f);
        const float a = params.lightDirection * juce::MathConstants<float>::pi / 180.0f;
        // At the default 135 degrees both components are about 0.707, which lights the top and
        // left sides of a square tile and darkens the other two.
        lightX = -std::cos (a);
        lightY = std::sin (a);
        // The part of a tile left after shrinking: 15 pixels with 1 of grout gives 1 - 1 / 15,
        // about 0.933. Wide grout is held at 0.5, so scale never falls below that and can be
        // divided by in splitPolygon.
        scale = params.tileSpacing > params.tileSize / 2.0f ? 0.5f : 1.0f - params.tileSpacing / params.tileSize;
    }

    void run (mosaicinternal::MosaicReport* out)
    {
        const int w = image.width, h = image.height;
        // The type picks the number of corners per cell and their numbering, which the switch in
        // renderGrid depends on. A new type needs a matching case in both; other values fall back
        // to squares in both.
        switch (params.tileType)
        {
        case 1:
            createHexagonGrid (w, h);
            break;
        case 2:
            createOctagonGrid (w, h);
            break;
        case 3:
            createTriangleGrid (w, h);
            break;
        default:
            createSquareGrid (w, h);
            break;
        }
        // All corners are moved before any tile is drawn, because neighbouring tiles read the same
        // stored corner and so still meet without gaps or overlaps before they are shrunk.
        localizeGrid (w, h);
        renderGrid();
        if (out != nullptr)
            *out = report;
    }

private:
    SxImageRgbaBytes& image;
    SxImageAlphaByte* mask;
    // A copy, so the settings cannot change under a run; runMosaic has already raised tileSize to
    // at least 4, which the divisions by it need.
    const MosaicParams params;
    MosaicGradientPlanes gradients;
    float lightX = 0, lightY = 0, scale = 1;
    MosaicGrid grid;
    // Background and foreground in pixel byte order (alpha, red, green, blue).
    const int background[4] = { 0, 0, 0, 0 };
    const int foreground[4] = { 255, 255, 255, 255 };
    MosaicEdge edges[kMosaicMaxVertices];
    int edgeCount = 0;
    MosaicSpans spans;
    std::vector<int> coverage;
    // Counts up while polygons are processed and is copied to the caller at the end of run.
    mosaicinternal::MosaicReport report;

    //==========================================================================
    void createSquareGrid (int width, int height)
    {
        // The size is cut to a whole number, at least 4. For a width of 100 and n = 15 there are
        // (100 + 14) / 15 = 7 columns, with corners from -8 to 112, so the tiles reach past both
        // sides of the picture.
        const int n = (int) params.tileSize;
        grid.allocate ((height + n - 1) / n, (width + n - 1) / n, 1);
        for (int i = -1; i <= grid.rows; ++i)
            for (int j = -1; j <= grid.cols; ++j)
                grid.set (i, j, 0, (float) (j * n + n / 2), (float) (i * n + n / 2));
    }

    // Each cell stores the top side of one hexagon and its left and right tips; the lower side
    // belongs to the cell below. t is the height between flat sides, l2 the side length, l3 half a
    // side and w three sides. For t = 15 these are 8.66, 4.33 and 25.98.
    void createHexagonGrid (int width, int height)
    {
        const float t = params.tileSize, root3 = std::sqrt (3.0f);
        const float l1 = t / 2.0f, l2 = 2.0f * l1 / root3, l3 = l1 / root3, w = 6.0f * l1 / root3;
        grid.allocate ((int) (((float) height + t - 1.0f) / t), (int) (((float) width + 2.0f * w - 1.0f) / w), 4);
        for (int i = -1; i <= grid.rows; ++i)
            for (int j = -1; j <= grid.cols; ++j)
            {
                const float x0 = w * (float) j + l3, y0 = t * (float) i;
                grid.set (i, j, 0, x0, y0);
                grid.set (i, j, 1, x0 + l2, y0);
                grid.set (i, j, 2, x0 + l2 + l3, y0 + l1);
                grid.set (i, j, 3, x0 - l3, y0 + l1);
            }
    }

    // Each cell stores a whole octagon, clockwise on screen from its top left corner. t is the
    // width across, made of one side and two legs, and o adds one more side for the small square
    // between octagons. For t = 15 side is about 6.21, leg 4.39 and o 21.21.
    void createOctagonGrid (int width, int height)
    {
        const float t = params.tileSize;
        const float side = t / (std::sqrt (2.0f) + 1.0f), leg = side * std::sqrt (2.0f) / 2.0f, o = t + side;
        grid.allocate ((int) (((float) height + o - 1.0f) / o), (int) (((float) width + 2.0f * o - 1.0f) / o), 8);
        for (int i = -1; i <= grid.rows; ++i)
            for (int j = -1; j <= grid.cols; ++j)
            {
                const float x0 = o * (float) j, y0 = o * (float) i;
                const float x1 = x0 + side, x2 = x0 + leg + side, y2 = y0 + leg, y3 = y0 + leg + side;
                const float y4 = y0 + 2.0f * leg + side, x6 = x0 - leg;
                grid.set (i, j, 0, x0, y0);
                grid.set (i, j, 1, x1, y0);
                grid.set (i, j, 2, x2, y2);
                grid.set (i, j, 3, x2, y3);
                grid.set (i, j, 4, x1, y4);
                grid.set (i, j, 5, x0, y4);
                grid.set (i, j, 6, x6, y3);
                grid.set (i, j, 7, x6, y2);
            }
    }

    // A cell is two rows of triangles high, so two corners describe it: one on its top line and
    // one half a side across and h lower. For t = 15, h is about 12.99 and the cells repeat every
    // 25.98 pixels down.
    void createTriangleGrid (int width, int height)
    {
        const float t = params.tileSize, m = t / 2.0f, h = t / 2.0f * std::sqrt (3.0f);
        grid.allocate ((int) (((float) height + 2.0f * h - 1.0f) / (2.0f * h)), (int) (((float) width + t - 1.0f) / t),
                       2);
        for (int i = -1; i <= grid.rows; ++i)
            for (int j = -1; j <= grid.cols; ++j)
            {
                const float x0 = t * (float) j, y0 = 2.0f * h * (float) i;
                grid.set (i, j, 0, x0, y0);
                grid.set (i, j, 1, x0 + m, y0 + h);
            }
    }

    // Every corner moves to the strongest edge in a window of (1 - neatness) x tileSize pixels
    // around it; without an edge stronger than the window's first pixel, to its default place.
    void localizeGrid (int width, int height)
    {
        const float r = (float) ((1.0f - params.tileNeatness) * (float) (int) params.tileSize);
        const int half = (int) (r / 2.0f), span = (int) r;
        for (int i = -1; i <= grid.rows; ++i)
            for (int c = -grid.perCell; c < (grid.cols + 1) * grid.perCell; ++c)
            {
                // Each corner is read and rewritten from its own slot alone, so the order of the
                // walk matters just for the draws.
                const size_t s = grid.slot (i * grid.stride + c);
                const float x = grid.xs[s], y = grid.ys[s];
                // Open choice: the draws offset the default place by about r / 2 up and to the left
                // (trunc (u - r / 2)), not across the window (u r - r / 2); kept as designed.
                const int dx = (int) (mosaicDraw() - r / 2.0f);
                const int dy = (int) (mosaicDraw() - r / 2.0f);
                const int left = (int) (x - (float) half), top = (int) (y - (float) half);
                // Clamping keeps the lookups inside the planes. A window wholly beyond a side
                // shrinks to border pixels, whose magnitude is fixed at 5, so nothing beats the
                // first one and the corner stays outside at its default place.
                const int x1 = std::clamp (left, 0, width - 1), y1 = std::clamp (top, 0, height - 1);
                const int x2 = std::clamp (left + span, 0, width - 1), y2 = std::clamp (top + span, 0, height - 1);
                // The strict comparison below keeps the first of equal maxima in row order, so a
                // flat window moves nothing. With neatness 0.65 and size 15, r is 5.25, half 2 and
                // span 5: a corner at 22 searches 20 to 25, both included.
                int best = magnitudeAt (x1, y1), bestX = -1, bestY = -1;
                for (int py = y1; py <= y2; ++py)
                    for (int px = x1; px <= x2; ++px)
                        if (const int m = magnitudeAt (px, py); m > best)
                        {
                            best = m;
                            bestX = px;
                            bestY = py;
                        }
                // Pixels visited are never negative, so -1 can only mean that no stronger pixel
                // was found.
                if (bestX < 0)
                {
                    bestX = (int) (x + (float) dx);
                    bestY = (int) (y + (float) dy);
                }
                grid.xs[s] = (float) bestX;
                grid.ys[s] = (float) bestY;
            }
    }

    // Does no range check; the corner search clamps its coordinates to the picture first.
    int magnitudeAt (int x, int y) const noexcept
    {
        return gradients.magnitude[(size_t) y * (size_t) gradients.width + (size_t) x];
    }

    //==========================================================================
    void renderGrid()
    {
        // The number of cells the loops below visit. They stop one short of the last row and
        // column of corners because a tile also reads its right and lower neighbours.
        const int size = (grid.cols + 1) * (grid.rows + 1);
        const int fracSize = (int) ((float) size * params.colourVariation);
        // Shared by all tiles of the run: a polygon with no pixel in the picture leaves the colour
        // of the one before it.
        juce::uint8 colour[4] = { 0, 0, 0, 0 };
        const int R = grid.stride, M = grid.perCell;
        int cell = 0;
        for (int i = -1; i < grid.rows; ++i)
            for (int j = -1; j < grid.cols; ++j)
            {
                ++cell;
                // The cell number serves as the index here, so the choice takes nothing from the
                // shared counter and picks the same cells for the same grid and share. With 100
                // cells and a share of 0.2, a cell varies when its value is below 0.2.
                const bool vary = fracSize > 0 && (float) fracSize > randomFloatAt (cell, 0) * (float) size;
                const int b = i * R + j * M;
                const bool split = params.allowSplit;
                // Copies the corners out of the grid, so shrinking or splitting a tile does not
                // disturb the corners its neighbours still need.
                const auto polygon = [&] (std::initializer_list<int> corners, bool canSplit)
                {
                    MosaicPolygon p;
                    for (const int k : corners)
                    {
                        const size_t s = grid.slot (k);
                        p.add (grid.xs[s], grid.ys[s]);
                    }
                    processPolygon (p, canSplit, colour, vary);
                };
                switch (params.tileType)
                {
                case 1:
                    // The cell's own hexagon: its four corners closed by the top side of the cell
                    // below.
                    polygon ({ b, b + 1, b + 2, b + R + 1, b + R, b + 3 }, split);
                    // The hexagon half a row lower, between this column and the next, made from
                    // corners of all four cells around it. With M = 4, b + 2 * M - 1 is corner 3
                    // of the cell to the right.
                    polygon ({ b + 2, b + 2 * M - 1, b + R + M, b + R + M + 3, b + R + 2, b + R + 1 }, split);
                    break;
                case 2:
                    polygon ({ b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7 }, split);
                    // The octagon centred between four cells, using two corners of each.
                    polygon ({ b + 3, b + 2 * M - 2, b + 2 * M - 3, b + R + M, b + R + 2 * M - 1, b + R + 2, b + R + 1,
                               b + 4 },
                             split);
                    // The small squares beside and below the cell's octagon fill the gaps between
                    // octagons and are never split.
                    polygon ({ b + 2, b + 2 * M - 1, b + 2 * M - 2, b + 3 }, false);
                    polygon ({ b + 5, b + 4, b + R + 1, b + R }, false);
                    break;
                case 3:
                    // Two triangles above the cell's middle line and two below it, together
                    // covering one cell.
                    polygon ({ b, b + M, b + 1 }, split);
                    polygon ({ b + 1, b + M, b + M + 1 }, split);
                    polygon ({ b + 1, b + M + R, b + R }, split);
                    polygon ({ b + 1, b + M + 1, b + M + R }, split);
                    break;
                default:
                    polygon ({ b, b + M, b + R + M, b + R }, split);
                    break;
                }
            }
    }

    void processPolygon (MosaicPolygon& polygon, bool split, juce::uint8 (&colour)[4], bool vary)
    {
        ++report.polygons;
        // A varied polygon takes this extra draw and others skip it, so the share of varied cells
        // also changes the draws that later polygons get.
        const float u = vary ? mosaicDraw() : 0.0f;
        // Open choice: the shift is negative only when 2s is exactly 0, so practically always
        // positive; kept as designed (mosaicTiles sets no variation, so u is 0 there). The draw s
        // is taken for every polygon all the same.
        const float s = mosaicDraw();
        const float shift = 2.0f * s == 0.0f ? -127.0f * u : 127.0f * u;

        float dirX = 0, dirY = 0, locX = 0, locY = 0;
        polygonGradientDirection (polygon, dirX, dirY, locX, locY);
        // Gradients are stored around 128, which stands for no change, so 128 is taken off first.
        // A polygon with too few strong pixels reports (128, 128), gives 0 here and is not split.
        const float magnitude = std::sqrt ((dirY - 128.0f) * (dirY - 128.0f) + (dirX - 128.0f) * (dirX - 128.0f));
        float cx = 0, cy = 0;
        polygon.centre (cx, cy);
        const float offCentre = std::sqrt ((locX - cx) * (locX - cx) + (locY - cy) * (locY - cy));
        // The second test wants the strong pixels to lie, on average, within a quarter of a tile
        // of the centre, 3.75 pixels for size 15. An edge that just brushes one side would
        // otherwise be cut through the middle.
        if (magnitude > 5.5f && 2.0f * offCentre / params.tileSize < 0.5f && split)
        {
            ++report.splits;
            splitPolygon (polygon, dirX, dirY, shift, colour);
        }
        else
            renderPolygon (polygon, shift, colour);
    }

    // visit (x, y) for every whole pixel of the polygon's spans inside the picture, row by row.
    template <typename Visit>
    void forEachPixelInside (const MosaicPolygon& polygon, Visit&& visit)
    {
        polygonSpans (polygon, 1, spans);
        for (size_t r = 0; r < spans.start.size(); ++r)
        {
            const int y = spans.minY + (int) r;
            if (y < 0 || y >= image.height)
                continue;
            const int from = std::max (spans.start[r], 0), to = std::min (spans.end[r], image.width);
            for (int x = from; x < to; ++x)
                visit (x, y);
        }
    }

    // The mean gradient of the polygon's strong pixels (magnitude 6 or more) and where they lie,
    // when more than a tenth of its pixels are strong; (128, 128) at (0, 0) otherwise.
    void polygonGradientDirection (const MosaicPolygon& polygon, float& dirX, float& dirY, float& locX, float& locY)
    {
        dirX = dirY = locX = locY = 0.0f;
        juce::int64 sumX = 0, sumY = 0, sumLocX = 0, sumLocY = 0;
        int counted = 0, strong = 0;
        forEachPixelInside (polygon,
                            [&] (int x, int y)
                            {
                                ++counted;
                                const size_t i = (size_t) y * (size_t) gradients.width + (size_t) x;
                                // Leaves out the picture's outermost pixels as well, since their
                                // magnitude is set to exactly 5.
                                if (gradients.magnitude[i] > 5)
                                {
                                    sumX += gradients.horizontal[i];
                                    sumY += gradients.vertical[i];
                                    sumLocX += x;
                                    sumLocY += y;
                                    ++strong;
                                }
                            });
        if (counted == 0)
            return;
        // Passing this test means strong is at least 1, so the divisions below are defined.
        if ((float) strong / (float) counted > 0.1f)
        {
            dirX = (float) sumX / (float) strong;
            dirY = (float) sumY / (float) strong;
            locX = (float) sumLocX / (float) strong;
            locY = (float) sumLocY / (float) strong;
        }
        else
        {
            dirX = dirY = 128.0f;
        }
    }

    // Cuts the polygon along the line through its centre in the edge's direction; each half is
    // moved apart by half the grout and shrunk about the whole polygon's centre.
    void splitPolygon (MosaicPolygon& polygon, float dirX, float dirY, float shift, juce::uint8 (&colour)[4])
    {
        float cx = 0, cy = 0;
        polygon.centre (cx, cy);
        polygon.translate (-cx, -cy);
        // Dividing by scale cancels the shrinking that follows. With 1 pixel of grout and scale
        // 0.933, d is about 0.536 and shrinks to 0.5, so the two halves end 1 pixel apart.
        const float d = params.tileSpacing / (2.0f * scale);
        const float gx = dirX - 128.0f, gy = dirY - 128.0f, m = std::sqrt (gx * gx + gy * gy);
        // The gradient points across the edge, and turning it a quarter gives a unit vector along
        // it. m is above the 5.5 tested in processPolygon, so it is not zero.
        const float vx = -gy / m, vy = gx / m;
        // A point d away from the centre, on the side that clipPolygon keeps. Flipping the sign of
        // both v and p gives the other half, which leaves a strip 2d wide to neither.
        const float px = -vy * d, py = vx * d;
        for (const float sign : { 1.0f, -1.0f })
        {
            MosaicPolygon half;
            clipPolygon (sign * vx, sign * vy, sign * px, sign * py, polygon, half);
            // Nothing was left on this side of the cut, as can happen when the grout strip is
            // wider than the tile there.
            if (half.count == 0)
                continue;
            half.translate (cx, cy);
            // Shrinks about the whole tile's centre, not the half's own, so the outer sides stay
            // where an uncut tile would have them.
            paintShrunkTile (half, cx, cy, shift, colour);
        }
    }

    // The part of the polygon on the left of the line through p along v (cross product v x (q - p)
    // not negative), in the polygon's own coordinates; at most twelve points are kept.
    static void clipPolygon (float vx, float vy, float px, float py, const MosaicPolygon& polygon, MosaicPolygon& out)
    {
        // Looks at each side from the previous corner a to corner i, b. A side wholly inside adds
        // b, one wholly outside adds nothing, and one that crosses adds the crossing, followed by
        // b when the outline comes back in.
        out.count = 0;
        for (int i = 0; i < polygon.count; ++i)
        {
            const int previous = i == 0 ? polygon.count - 1 : i - 1;
            const float ax = polygon.x[previous] - px, ay = polygon.y[previous] - py;
            const float bx = polygon.x[i] - px, by = polygon.y[i] - py;
            const float sa = vx * ay - vy * ax, sb = vx * by - vy * bx;
            if (sa < 0.0f && sb < 0.0f)
                continue;
            if (sa >= 0.0f && sb >= 0.0f)
            {
                out.add (bx + px, by + py);
                continue;
            }
            const float ex = ax - bx, ey = ay - by;
            // Equals sa - sb apart from rounding, so a side that really crosses gives a value
            // other than zero; the test below guards the division when rounding removes the
            // difference.
            const float det = vx * ey - vy * ex;
            if (det == 0.0f)
            {
                out.add (bx + px, by + py);
                continue;
            }
            // Solves p + t * v for the point on the side through a and b, in coordinates relative
            // to p.
            const float t = (ey * ax - ex * ay) / det;
            out.add (px + t * vx, py + t * vy);
            // Strictly greater, because a b exactly on the line is itself the crossing and would
            // be added twice.
            if (sa < 0.0f && sb > 0.0f)
                out.add (bx + px, by + py);
        }
    }

    void renderPolygon (MosaicPolygon& polygon, float shift, juce::uint8 (&colour)[4])
    {
        float cx = 0, cy = 0;
        polygon.centre (cx, cy);
        paintShrunkTile (polygon, cx, cy, shift, colour);
    }

    // The tile's colour averaged over it as it stands, then the tile shrunk about (cx, cy) by the
    // grout's scale and painted in that colour or as the lit picture.
    void paintShrunkTile (MosaicPolygon& polygon, float cx, float cy, float shift, juce::uint8 (&colour)[4])
    {
        // Must come before the corners move, so the mean also takes in the strip that becomes
        // grout.
        if (params.colourAveraging)
            averagePolygonColour (polygon, shift, colour);
        for (int i = 0; i < polygon.count; ++i)
        {
            // A square from 0 to 15 with scale 0.933 becomes 0.5 to 14.5, which the spans cut to 0
            // and 14: columns 0 to 13 are painted and column 14 stays as grout.
            polygon.x[i] = cx + scale * (polygon.x[i] - cx);
            polygon.y[i] = cy + scale * (polygon.y[i] - cy);
        }
        if (params.colourAveraging)
            fillPolygonColour (polygon, colour);
        else
            fillPolygonImage (polygon, shift);
    }

    // The mean of each byte over the pixels the polygon covers, in the picture as painted so far;
    // a polygon without a pixel in the picture leaves the colour as it was.
    void averagePolygonColour (const MosaicPolygon& polygon, float shift, juce::uint8 (&colour)[4])
    {
        juce::int64 sums[4] = { 0, 0, 0, 0 };
        juce::int64 n = 0;
        forEachPixelInside (polygon,
                            [&] (int x, int y)
                            {
                                const juce::uint32 p = image.getLinePointer (y)[x];
                                sums[0] += p & 0xffu;
                                sums[1] += (p >> 8) & 0xffu;
                                sums[2] += (p >> 16) & 0xffu;
                                sums[3] += p >> 24;
                                ++n;
                            });
        if (n == 0)
            return;
        // The shift goes to all four bytes, alpha included. A mean of 100 with u = 0.5 gives 100 +
        // 63.5, stored as 163; the clamp stops larger results from wrapping round in the byte.
        for (int b = 0; b < 4; ++b)
            colour[b] = (juce::uint8) std::clamp ((int) ((float) (sums[b] / n) + shift), 0, 255);
    }

    void edgeLightVector (MosaicEdge& edge, int x1, int y1, int x2, int y2) const
    {
        edge.baseX = (float) x1;
        edge.baseY = (float) y1;
        const float dx = (float) (x2 - x1), dy = (float) (y2 - y1);
        const float r = std::sqrt (dx * dx + dy * dy);
        // The normal points into the tile for the clockwise order in which squares are built: a
        // top side running right gives (0, 1). A side of no length gets a zero normal and so adds
        // no light.
        edge.normalX = r == 0.0f ? 0.0f : -dy / r;
        edge.normalY = r == 0.0f ? 0.0f : dx / r;
        edge.light = lightX * edge.normalX + lightY * edge.normalY;
    }

    void prepareEdgeLights (const MosaicPolygon& polygon)
    {
        edgeCount = polygon.count;
        // The side that closes the outline, from the last corner to the first; edge i then ends at
        // corner i.
        edgeLightVector (edges[0], (int) polygon.x[polygon.count - 1], (int) polygon.y[polygon.count - 1],
                         (int) polygon.x[0], (int) polygon.y[0]);
        for (int i = 1; i < polygon.count; ++i)
            edgeLightVector (edges[i], (int) polygon.x[i - 1], (int) polygon.y[i - 1], (int) polygon.x[i],
                             (int) polygon.y[i]);
    }

    // Light falling off over tileHeight pixels from each edge, a quarter of the sum.
    float edgeLightContribution (float x, float y)
    {
        float sum = 0.0f;
        for (int e = 0; e < edgeCount; ++e)
        {
            const MosaicEdge& edge = edges[e];
            float d = std::abs ((x - edge.baseX) * edge.normalX + (y - edge.baseY) * edge.normalY);
            // Pulls the distance toward the edge by a random share, which breaks up the bevel. It
            // draws once per edge per pixel, so the number and order of pixels walked affect every
            // later draw.
            if (params.tileSurface == 1)
                d = d - mosaicDraw() * d;
            // Comes first so that the division below runs only when tileHeight is at least 1. With
            // height 4, a pixel 2 away gets half the edge's light.
            if (d < 1.0f)
                sum += edge.light;
            else if (d <= params.tileHeight)
                sum += edge.light * (1.0f - d / params.tileHeight);
        }
        return sum * 0.25f;
    }

    // Walks the pixels the polygon covers (coverage 1..255, from ss x ss sub-samples), calling
    // paint (x, y, coverage, light) for each.
    template <typename Paint>
    void coverPolygon (const MosaicPolygon& polygon, bool needLight, Paint&& paint)
    {
        if (polygon.count == 0)
            return;
        // With three samples each way, nine full samples sum to 9 * 255, and dividing by ss2 gives
        // 255 again; a single sample gives 255 / 9 = 28.
        const int ss = params.antialiasing ? 3 : 1, ss2 = ss * ss;
        prepareEdgeLights (polygon);
        polygonSpans (polygon, ss, spans);
        const int columns = std::max (0, (spans.maxX - spans.minX) * ss);
        coverage.assign ((size_t) columns, 0);
        const int first = spans.minX * ss;
        for (size_t sub = 0; sub < spans.start.size(); ++sub)
        {
            // Sub-rows start at minY * ss, so every group of ss belongs to one pixel row; the sums
            // restart at its first sub-row and are painted after its last.
            if (sub % (size_t) ss == 0)
                std::fill (coverage.begin(), coverage.end(), 0);
            const int from = std::max (spans.start[sub] - first, 0), to = std::min (spans.end[sub] - first, columns);
            for (int c = from; c < to; ++c)
                coverage[(size_t) c] += 255;
            if (sub % (size_t) ss != (size_t) ss - 1)
                continue;
            const int y = (int) sub / ss + spans.minY;
            if (y < 0 || y >= image.height)
                continue;
            for (int g = 0; g < columns / ss; ++g)
            {
                const int x = spans.minX + g;
                if (x < 0 || x >= image.width)
                    continue;
                int total = 0;
                for (int k = 0; k < ss; ++k)
                    total += coverage[(size_t) (g * ss + k)];
                const int val = total / ss2;
                if (val <= 0)
                    continue;
                // Evaluated just for pixels that are covered and inside the picture, so a rough
                // surface takes no draws for the rest.
                const float light = needLight ? edgeLightContribution ((float) g + (float) spans.minX,
                                                                       (float) sub / (float) ss + (float) spans.minY)
                                              : 0.0f;
                paint (x, y, val, light);
            }
        }
    }

    // The tile in one colour (or black), its outline into the mask.
    void fillPolygonColour (const MosaicPolygon& polygon, const juce::uint8 (&colour)[4])
    {
        // The corners arrive already shrunk and, for a cut tile, one half at a time, so grout and
        // the cut stay at 0 in the mask.
        if (mask != nullptr && polygon.count > 0)
        {
            SxPointList outline;
            for (int i = 0; i < polygon.count; ++i)
                outline.push_back (SxPoint (polygon.x[i], polygon.y[i]));
            mask->fillPointListPolygon (outline, 255.0f);
        }
        // The lit colour is what a caller's buffer would receive; painted into the picture the
        // tile keeps its flat colour, so the light is only worked out where a rough surface takes
        // draws for it (which the sequence of later corners depends on).
        const juce::uint32 word = params.paintBlack
                                      ? 0x000000ffu
                                      : (juce::uint32) colour[0] | ((juce::uint32) colour[1] << 8) |
                                            ((juce::uint32) colour[2] << 16) | ((juce::uint32) colour[3] << 24);
        // Coverage is ignored: a pixel with one of nine samples covered still gets the whole tile
        // colour.
        coverPolygon (polygon, params.tileSurface == 1,
                      [&] (int x, int y, int, float) { image.setPixel (word, x, y); });
    }

    // The picture itself under the tile, lit along the tile's edges and shifted in colour.
    void fillPolygonImage (const MosaicPolygon& polygon, float shift)
    {
        coverPolygon (polygon, true,
                      [&] (int x, int y, int val, float contrib)
                      {
                          const juce::uint32 p = image.getPixel (x, y);
                          juce::uint32 out = 0;
                          for (int b = 0; b < 4; ++b)
                          {
                              const int v = (int) ((p >> (8 * b)) & 0xffu);
                              // Negative light moves a byte toward the background and positive
                              // light toward the foreground. One edge of light 0.707 contributes
                              // about 0.177, which lifts 100 to 127; the opposite sign lowers it
                              // to 83.
                              const float towards =
                                  contrib < 0.0f ? (float) (v - background[b]) : (float) (foreground[b] - v);
                              const int q = v + (int) (towards * contrib);
                              const int r = std::clamp ((int) ((float) q + shift), 0, 255);
                              // Fades partly covered pixels toward the background, alpha included.
                              // The shift divides by 256, so a value of 127 at coverage 255 is
                              // stored as 126.
                              const int o = background[b] + ((val * (r - background[b])) >> 8);
                              out |= (juce::uint32) (o & 0xff) << (8 * b);
                          }
                          image.setPixel (out, x, y);
                      });
    }
};
} // namespace

// Runs the square layout with flat colours and no variation. Settings not assigned here keep their
// defaults, so strong edges still split tiles and the surface stays smooth, which means no light
// is computed.
void mosaicTiles (SxImageRgbaBytes& image, SxImageAlphaByte* mask, int tileSize, int tileSpacing, float neatness,
                  bool paintBlack)
{
    MosaicParams params;
    params.tileType = 0;
    params.tileSize = (float) std::max (4, tileSize);
    params.tileNeatness = neatness;
    params.paintBlack = paintBlack;
    params.colourVariation = 0.0f;
    params.tileSpacing = (float) tileSpacing;
    params.antialiasing = false;
    mosaicinternal::runMosaic (image, mask, params, nullptr);
}

namespace mosaicinternal
{
void runMosaic (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const MosaicParams& params, MosaicReport* report)
{
    // Comes before the clearing, so a mask of another size keeps its contents.
    if (mask != nullptr && (mask->width != image.width || mask->height != image.height))
        mask = nullptr;
    // Tiles write only 255 into the mask, so whatever an earlier run left has to be wiped first.
    if (mask != nullptr && mask->pixels != nullptr)
        std::fill (mask->pixels, mask->pixels + (size_t) mask->width * (size_t) mask->height, (juce::uint8) 0);
    // An empty picture ends here with the report untouched and no draws taken, though a mask of
    // matching size has been through the clearing step.
    if (image.width <= 0 || image.height <= 0)
        return;
    MosaicParams p = params;
    p.tileSize = std::max (4.0f, p.tileSize);
    MosaicRenderer renderer (image, mask, p);
    renderer.run (report);
}

int drawCounter() noexcept
{
    return mosaicDraws;
}

// Affects the calling thread alone. Resetting before a run makes its draws start from the same
// index, which a repeatable result needs.
void resetDrawCounter() noexcept
{
    mosaicDraws = 0;
}
} // namespace mosaicinternal
