/*
 * Paints the interface pictures from their names alone. drawInterfaceImage compares the name with
 * prefixes and words in a fixed order and hands it to the first painter that fits, while stateOf
 * reads the button state from the same name. Icons then get a sign from glyphOf and a colour from
 * glyphFor, and drawGlyph draws the sign in a box ten units wide. defaultArtSize picks a size by
 * the same first-match method, so in both functions the order of the tests matters. The app icon
 * and the preset placeholder are drawn apart from this, and random textures are seeded so that
 * equal arguments give equal pictures.
 */
#include "InterfaceArt.h"
#include <cmath>

namespace twgen
{
namespace
{
using juce::Colour;
using juce::Path;
using juce::Rectangle;

// Opaque ARGB colours shared by the painters. Raised plates run from panelHi at the top to panel
// at the bottom, sunk or pressed ones use panelLo, and rim draws their one-pixel edge.
const Colour panel (0xff24272b), panelHi (0xff30343a), panelLo (0xff1b1d20), rim (0xff41474f);
const Colour glyphColour (0xffdfe3e6), glyphDim (0xff8b939b), accent (0xff22c3b4), accentHi (0xff63e2d6);
// This pair serves light plates, where the pale glyph colours would vanish; the eye-dropper
// pointer uses it too, as glass and outline.
const Colour lightBg (0xffe8ebed), darkGlyph (0xff2e3237);

// What a picture's name says about the control's condition. The flags are independent and several
// can be set at once; the painters decide which one shows, glyphFor by a fixed ranking.
struct State
{
    bool active = false, hover = false, light = false, disabled = false;
};

// Looks for the word anywhere in the name and ignores case. Short patterns therefore reach far:
// "-L" is also found in "-left", and "active" is also found in "inactive".
bool has (const juce::String& s, const char* word)
{
    return s.containsIgnoreCase (word);
}

// Works on its own copy of the name, from which words that only look like states are removed
// before the state words are searched for.
State stateOf (juce::String name)
{
    State st;
    // The direction in "arrow-down" would otherwise count as the "down" of a pressed button. A
    // second "down" survives: "arrow-down-down" becomes "-down" and is still read as active.
    name = name.replace ("arrow-down", "").replace ("arrow_down", "").replace ("drag", "");
    // Has to be read before "inactive" is cut out on the next line.
    st.disabled = has (name, "inactive") || has (name, "Disabled");
    // Without this cut the end of "inactive" would match "active". A name such as "tab_inactive"
    // becomes "tab_" and ends up disabled but not active.
    const juce::String n = name.replace ("inactive", "");
    st.active = has (n, "active") || has (n, "down") || has (n, "pressed") || has (n, "selected");
    st.hover = has (n, "hover") || n.endsWithIgnoreCase ("-over");
    // The ending alone is not enough, because "light" also names lamps in the glyph table; the
    // name must speak of a preset or a style as well.
    st.light = n.endsWithIgnoreCase ("_light") && (has (n, "preset") || has (n, "style"));
    return st;
}

// Ranks the states: light plate first, then disabled, active and hover. On a light plate only
// active makes a difference, so hover and disabled leave the glyph dark there; elsewhere a
// disabled button stays dim even if its name also says active.
Colour glyphFor (const State& st)
{
    if (st.light)
        return st.active ? accent.darker (0.3f) : darkGlyph;
    if (st.disabled)
        return glyphDim;
    if (st.active)
        return accent;
    if (st.hover)
        return juce::Colours::white;
    return glyphColour;
}

//==============================================================================
// Glyphs, drawn into a square box.
enum class Glyph
{
    // The answer of glyphOf when no keyword fits. drawGlyph shows it as a small dot, so an unknown
    // icon is still visible, whereas the plates in drawInterfaceImage leave it out.
    none,
    arrowLeft,
    arrowRight,
    arrowUp,
    arrowDown,
    plus,
    cross,
    undo,
    redo,
    reset,
    dice,
    save,
    printer,
    crop,
    info,
    bell,
    grid,
    photo,
    lockClosed,
    lockOpen,
    brush,
    eraser,
    dropper,
    bulb,
    text,
    alignLeft,
    alignCentre,
    alignRight,
    duplicate,
    flipH,
    flipV,
    rotate,
    move,
    lasso,
    ellipse,
    diagonal,
    vignette,
    contrast,
    palette,
    texture,
    border,
    snowflake,
    cloud,
    moon,
    sparkle,
    sliders,
    home,
    layers,
    swap,
    stack,
    invert,
    wave,
    split,
    keyboard,
    calendar,
    star,
    pencil,
    share,
    mail,
    gear,
    person,
    eye,
    eyeOff,
    chain,
    grip,
    // Has no keyword in the table below; the check boxes ask for it directly.
    check,
    zoomIn,
    zoomOut,
    camera,
    globe,
    folder,
    rain,
    heart
};

// Pairs a piece of a name with the sign it calls for. The word may stand anywhere in the name, so
// its place in the table matters as much as its spelling.
struct KeywordGlyph
{
    const char* word;
    Glyph glyph;
};

// Finds the sign by walking the table from the top and returning at the first word contained in
// the name, ignoring case.
Glyph glyphOf (const juce::String& name)
{
    // Longer, more specific words stand above the shorter ones they contain: "unlock" before
    // "lock", "brushcolor" before "brush" and "color", "save-preset" before "_preset" and
    // "preset". A new word must go above any entry that would also match its names. The closing
    // "tool" entry gives a gear to tool names that nothing above has claimed.
    static const KeywordGlyph table[] = { { "delete-preset", Glyph::cross },
                                          { "save-preset", Glyph::save },
                                          { "append_preset", Glyph::plus },
                                          { "_preset", Glyph::folder },
                                          { "b-get", Glyph::photo },
                                          { "segment_image", Glyph::photo },
                                          { "tool_pan", Glyph::move },
                                          { "layer_show", Glyph::eye },
                                          { "layer_hide", Glyph::eyeOff },
                                          { "layer_link", Glyph::chain },
                                          { "grippers", Glyph::grip },
                                          { "zoom-in", Glyph::zoomIn },
                                          { "zoom_phone", Glyph::zoomIn },
                                          { "zoom-out", Glyph::zoomOut },
                                          { "arrowR", Glyph::arrowRight },
                                          { "arrow-right", Glyph::arrowRight },
                                          { "scroll_right", Glyph::arrowRight },
                                          { "arrowL", Glyph::arrowLeft },
                                          { "arrow-left", Glyph::arrowLeft },
                                          { "scroll_left", Glyph::arrowLeft },
                                          { "arrow-up", Glyph::arrowUp },
                                          { "arrow_up", Glyph::arrowUp },
                                          { "arrow-down", Glyph::arrowDown },
                                          { "arrow_down", Glyph::arrowDown },
                                          { "arrow_menu", Glyph::arrowDown },
                                          { "button-R", Glyph::arrowRight },
                                          { "button-L", Glyph::arrowLeft },
                                          { "undo", Glyph::undo },
                                          { "redo", Glyph::redo },
                                          { "random", Glyph::dice },
                                          { "randcolor", Glyph::palette },
                                          // The brush that gives back the untouched picture is an eraser,
                                          // not the reset beside it.
                                          { "brush_restore", Glyph::eraser },
                                          { "reset", Glyph::reset },
                                          { "restore", Glyph::reset },
                                          { "save", Glyph::save },
                                          { "print", Glyph::printer },
                                          { "crop", Glyph::crop },
                                          { "info", Glyph::info },
                                          { "news", Glyph::bell },
                                          { "notify", Glyph::bell },
                                          { "products", Glyph::grid },
                                          { "take-pict", Glyph::camera },
                                          { "get-photo", Glyph::photo },
                                          { "get_phone", Glyph::photo },
                                          { "add-photo", Glyph::photo },
                                          { "image-add", Glyph::photo },
                                          { "Add_Photo", Glyph::photo },
                                          { "image-placement", Glyph::photo },
                                          { "image-reset", Glyph::photo },
                                          { "selection_image", Glyph::photo },
                                          { "clear-photo", Glyph::cross },
                                          { "unlock", Glyph::lockOpen },
                                          { "lock", Glyph::lockClosed },
                                          { "brushcolor", Glyph::palette },
                                          { "brush", Glyph::brush },
                                          { "eraser", Glyph::eraser },
                                          { "erase", Glyph::eraser },
                                          { "eye-dropper", Glyph::dropper },
                                          { "eye_dropper", Glyph::dropper },
                                          { "eyedropper", Glyph::dropper },
                                          { "select-color", Glyph::dropper },
                                          { "light-bulb", Glyph::bulb },
                                          { "spotlight", Glyph::bulb },
                                          { "brighten", Glyph::bulb },
                                          { "luminescent", Glyph::bulb },
                                          { "lighting", Glyph::bulb },
                                          { "light", Glyph::bulb },
                                          { "align_left", Glyph::alignLeft },
                                          { "align_center", Glyph::alignCentre },
                                          { "align_right", Glyph::alignRight },
                                          { "text", Glyph::text },
                                          { "delete", Glyph::cross },
                                          { "close", Glyph::cross },
                                          { "clear", Glyph::cross },
                                          { "remove", Glyph::cross },
                                          { "duplicate", Glyph::duplicate },
                                          { "clone", Glyph::duplicate },
                                          { "add", Glyph::plus },
                                          { "append", Glyph::plus },
                                          { "flip-h", Glyph::flipH },
                                          { "flip-v", Glyph::flipV },
                                          { "rotate", Glyph::rotate },
                                          { "move", Glyph::move },
                                          { "placement", Glyph::move },
                                          { "lasso", Glyph::lasso },
                                          { "freeform", Glyph::lasso },
                                          { "selection", Glyph::lasso },
                                          { "select-", Glyph::lasso },
                                          { "ellipse", Glyph::ellipse },
                                          { "diagnol", Glyph::diagonal },
                                          { "taper", Glyph::diagonal },
                                          { "vignette", Glyph::vignette },
                                          { "focus", Glyph::vignette },
                                          { "contrast", Glyph::contrast },
                                          { "blackwhite", Glyph::contrast },
                                          { "palette", Glyph::palette },
                                          { "color", Glyph::palette },
                                          { "tint", Glyph::palette },
                                          { "texture", Glyph::texture },
                                          { "grain", Glyph::texture },
                                          { "overlay", Glyph::texture },
                                          { "paper", Glyph::texture },
                                          { "embed", Glyph::texture },
                                          { "border", Glyph::border },
                                          { "snowflake", Glyph::snowflake },
                                          { "holiday", Glyph::snowflake },
                                          { "cloud", Glyph::cloud },
                                          { "rain", Glyph::rain },
                                          { "hallows", Glyph::moon },
                                          { "vintage", Glyph::sparkle },
                                          { "style", Glyph::sparkle },
                                          { "fx", Glyph::sparkle },
                                          { "funobject", Glyph::heart },
                                          { "briv", Glyph::globe },
                                          { "adjust", Glyph::sliders },
                                          { "home", Glyph::home },
                                          { "grid", Glyph::grid },
                                          { "puzzle", Glyph::grid },
                                          { "tile", Glyph::grid },
                                          { "content", Glyph::grid },
                                          { "background_layer", Glyph::layers },
                                          { "layer", Glyph::layers },
                                          { "swap", Glyph::swap },
                                          { "to-back", Glyph::stack },
                                          { "to-front", Glyph::stack },
                                          { "invert", Glyph::invert },
                                          { "smudge", Glyph::wave },
                                          { "original", Glyph::split },
                                          { "orig", Glyph::split },
                                          { "keyboard", Glyph::keyboard },
                                          { "calender", Glyph::calendar },
                                          { "favorite", Glyph::star },
                                          { "edit", Glyph::pencil },
                                          { "mail", Glyph::mail },
                                          { "newsletter", Glyph::mail },
                                          { "mms", Glyph::mail },
                                          { "settings", Glyph::gear },
                                          { "contact", Glyph::person },
                                          { "show", Glyph::eye },
                                          { "hide", Glyph::eyeOff },
                                          { "link", Glyph::chain },
                                          { "grippers", Glyph::grip },
                                          { "swipe_bars", Glyph::grip },
                                          { "share", Glyph::share },
                                          { "send_to", Glyph::share },
                                          { "preset", Glyph::folder },
                                          { "site", Glyph::globe },
                                          { "cursor", Glyph::dropper },
                                          { "tool", Glyph::gear } };
    for (const auto& k : table)
        if (name.containsIgnoreCase (k.word))
            return k.glyph;
    return Glyph::none;
}

// Strokes with rounded joints and ends. The width is centred on the path, so ink reaches w / 2
// beyond the given points.
void stroke (juce::Graphics& g, const Path& p, float w)
{
    g.strokePath (p, juce::PathStrokeType (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Builds an open chevron whose tip lies exactly at (x, y), with its two arms reaching back by
// size. It is laid out pointing right and then turned about the tip, so the tip stays put. As y
// grows downwards, positive angles turn clockwise and a quarter turn points down.
Path arrowHead (float x, float y, float size, float angle)
{
    Path p;
    p.startNewSubPath (x - size, y - size);
    p.lineTo (x, y);
    p.lineTo (x - size, y + size);
    p.applyTransform (juce::AffineTransform::rotation (angle, x, y));
    return p;
}

// Draws one sign in colour c, centred in r. Positions and sizes come from the side of the square,
// so a sign keeps its shape at different sizes. The graphics context keeps the colour set here, so
// a caller that goes on drawing must choose its own.
void drawGlyph (juce::Graphics& g, Glyph glyph, Rectangle<float> r, Colour c)
{
    const float s = juce::jmin (r.getWidth(), r.getHeight());
    // The largest centred square is used, so a wide or tall box does not stretch the sign.
    r = r.withSizeKeepingCentre (s, s);
    // The line is 8.5 % of the side but at least 1.5 pixels thick: a side of 40 gives 3.4, while a
    // side of 16 would give 1.36 and is raised to 1.5.
    const float w = juce::jmax (1.5f, s * 0.085f);
    const float cx = r.getCentreX(), cy = r.getCentreY();
    const float u = s / 10.0f; // grid unit
    // Maps grid units to pixels, with (0, 0) at the square's top left, (5, 5) at its centre and
    // (10, 10) at its bottom right. With a side of 40 one unit is 4 pixels, so P (5, 2) lies 20
    // across and 8 down.
    auto P = [&] (float gx, float gy) { return juce::Point<float> (r.getX() + gx * u, r.getY() + gy * u); };
    g.setColour (c);
    Path p;
    switch (glyph)
    {
    case Glyph::none:
        g.fillEllipse (r.withSizeKeepingCentre (s * 0.22f, s * 0.22f));
        return;
    case Glyph::arrowLeft:
    case Glyph::arrowRight:
    case Glyph::arrowUp:
    case Glyph::arrowDown:
    {
        const float angle = glyph == Glyph::arrowRight  ? 0.0f
                            : glyph == Glyph::arrowDown ? juce::MathConstants<float>::halfPi
                            : glyph == Glyph::arrowLeft ? juce::MathConstants<float>::pi
                                                        : -juce::MathConstants<float>::halfPi;
        // The chevron lies behind its tip, so the tip is moved 12 % of the side forward from the
        // centre. With arms of 25 % it then spans from -13 % to +12 %, which looks centred.
        stroke (g, arrowHead (cx + s * 0.12f * std::cos (angle), cy + s * 0.12f * std::sin (angle), s * 0.25f, angle),
                w * 1.2f);
        return;
    }
    case Glyph::plus:
        p.startNewSubPath (P (5, 2));
        p.lineTo (P (5, 8));
        p.startNewSubPath (P (2, 5));
        p.lineTo (P (8, 5));
        stroke (g, p, w * 1.2f);
        return;
    case Glyph::cross:
        p.startNewSubPath (P (2.8f, 2.8f));
        p.lineTo (P (7.2f, 7.2f));
        p.startNewSubPath (P (7.2f, 2.8f));
        p.lineTo (P (2.8f, 7.2f));
        stroke (g, p, w * 1.2f);
        return;
    case Glyph::undo:
    case Glyph::redo:
    case Glyph::reset:
    case Glyph::rotate:
    {
        // Undo turns to the left, redo and rotate to the right (the same shape mirrored).
        const bool mirror = glyph == Glyph::undo;
        // Arc angles are radians clockwise from the top. Reset sweeps from 0.6 to 5.6, nearly a
        // full ring; the others sweep 3.3 radians, a little over half a turn.
        const float a0 = glyph == Glyph::reset ? 0.6f : -2.4f, a1 = glyph == Glyph::reset ? 5.6f : 0.9f;
        p.addCentredArc (cx, cy + u * 0.5f, s * 0.3f, s * 0.3f, 0.0f, a0, a1, true);
        const auto end = p.getCurrentPosition();
        // A clockwise arc that has reached angle a1 is travelling in direction a1 as arrowHead
        // measures it; the further 1.2 radians bend the head inwards. The end point is read before
        // mirroring, since arc and head are flipped together afterwards.
        Path head = arrowHead (end.x, end.y, s * 0.11f, a1 + 1.2f);
        if (mirror)
        {
            // Mirrors about the vertical line through the centre. Both paths need the same
            // transform or the head would come away from the arc.
            const auto flip = juce::AffineTransform::scale (-1.0f, 1.0f, cx, cy);
            p.applyTransform (flip);
            head.applyTransform (flip);
        }
        stroke (g, p, w);
        stroke (g, head, w);
        return;
    }
    case Glyph::dice:
        g.drawRoundedRectangle (r.reduced (s * 0.2f), s * 0.1f, w);
        // Three pips on the diagonal. The points are centres, so half the 1.1 unit diameter is
        // taken off to get the corner that fillEllipse expects.
        for (auto d : { P (3.6f, 3.6f), P (5, 5), P (6.4f, 6.4f) })
            g.fillEllipse (d.x - u * 0.55f, d.y - u * 0.55f, u * 1.1f, u * 1.1f);
        return;
    case Glyph::save:
        p.startNewSubPath (P (5, 1.8f));
        p.lineTo (P (5, 6));
        stroke (g, p, w);
        stroke (g, arrowHead (cx, P (5, 6.2f).y, s * 0.14f, juce::MathConstants<float>::halfPi), w);
        // The path is used again for the tray. Without clearing it, the shaft would be stroked a
        // second time and come out heavier in a translucent colour.
        p.clear();
        p.startNewSubPath (P (2, 6));
        p.lineTo (P (2, 8));
        p.lineTo (P (8, 8));
        p.lineTo (P (8, 6));
        stroke (g, p, w);
        return;
    case Glyph::printer:
        // The body is an outline with an empty sheet standing above it and a filled sheet coming
        // out below.
        g.drawRoundedRectangle ({ P (1.8f, 4).x, P (1.8f, 4).y, 6.4f * u, 3.2f * u }, u * 0.5f, w);
        g.drawRect (Rectangle<float> (P (3, 2).x, P (3, 2).y, 4 * u, 2 * u), w);
        g.fillRect (Rectangle<float> (P (3, 6.3f).x, P (3, 6.3f).y, 4 * u, 2.2f * u));
        return;
    case Glyph::crop:
        // Two right angles that cross at (3, 3) and (7, 7), with their ends running past the frame
        // between them.
        p.startNewSubPath (P (3, 1.5f));
        p.lineTo (P (3, 7));
        p.lineTo (P (8.5f, 7));
        p.startNewSubPath (P (1.5f, 3));
        p.lineTo (P (7, 3));
        p.lineTo (P (7, 8.5f));
        stroke (g, p, w);
        return;
    case Glyph::info:
        g.drawEllipse (r.reduced (s * 0.15f), w);
        g.fillEllipse (P (4.45f, 2.9f).x, P (4.45f, 2.9f).y, u * 1.1f, u * 1.1f);
        p.startNewSubPath (P (5, 4.6f));
        p.lineTo (P (5, 7.2f));
        stroke (g, p, w * 1.1f);
        return;
    case Glyph::bell:
        p.startNewSubPath (P (2.2f, 7));
        p.lineTo (P (7.8f, 7));
        p.startNewSubPath (P (3, 7));
        p.cubicTo (P (3, 3), P (3.5f, 2.2f), P (5, 2.2f));
        p.cubicTo (P (6.5f, 2.2f), P (7, 3), P (7, 7));
        stroke (g, p, w);
        g.fillEllipse (P (4.3f, 7.5f).x, P (4.3f, 7.5f).y, u * 1.4f, u * 1.4f);
        return;
    case Glyph::grid:
        // Cells of 2.4 units at a step of 3.2 cover 2.2 to 4.6 and 5.4 to 7.8, which leaves a gap
        // of 0.8 and equal margins.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                g.drawRoundedRectangle (P (2.2f + (float) i * 3.2f, 2.2f + (float) j * 3.2f).x,
                                        P (0, 2.2f + (float) j * 3.2f).y, 2.4f * u, 2.4f * u, u * 0.4f, w * 0.9f);
        return;
    case Glyph::photo:
    case Glyph::camera:
        g.drawRoundedRectangle (r.reduced (s * 0.16f, s * 0.24f), u * 0.6f, w);
        // Camera and photo share the frame; the camera gets a lens and returns here, so the hills
        // and the sun below belong to the photo alone.
        if (glyph == Glyph::camera)
        {
            g.drawEllipse (r.withSizeKeepingCentre (s * 0.3f, s * 0.3f), w);
            return;
        }
        p.startNewSubPath (P (2.4f, 7));
        p.lineTo (P (4.4f, 4.6f));
        p.lineTo (P (5.8f, 6));
        p.lineTo (P (6.6f, 5.2f));
        p.lineTo (P (7.6f, 6.6f));
        stroke (g, p, w * 0.9f);
        g.fillEllipse (P (6, 3.2f).x, P (6, 3.2f).y, u * 1.1f, u * 1.1f);
        return;
    case Glyph::lockClosed:
    case Glyph::lockOpen:
        g.fillRoundedRectangle (P (2.6f, 4.6f).x, P (2.6f, 4.6f).y, 4.8f * u, 3.8f * u, u * 0.5f);
        p.startNewSubPath (P (3.6f, 4.6f));
        p.lineTo (P (3.6f, 3.2f));
        p.cubicTo (P (3.6f, 1.4f), P (6.4f, 1.4f), P (6.4f, 3.2f));
        // The open lock leaves out this last leg, so its shackle ends 1.4 units above the body.
        if (glyph == Glyph::lockClosed)
            p.lineTo (P (6.4f, 4.6f));
        stroke (g, p, w);
        return;
    case Glyph::brush:
        p.startNewSubPath (P (8, 2));
        p.lineTo (P (4.6f, 5.6f));
        stroke (g, p, w * 1.2f);
        p.clear();
        p.startNewSubPath (P (4.6f, 5.2f));
        p.cubicTo (P (2.6f, 5.2f), P (3, 7.6f), P (1.8f, 8.2f));
        p.cubicTo (P (4, 8.6f), P (5.6f, 7.4f), P (4.9f, 5.7f));
        p.closeSubPath();
        g.fillPath (p);
        return;
    case Glyph::eraser:
        p.startNewSubPath (P (2, 6.4f));
        p.lineTo (P (5.6f, 2.6f));
        p.lineTo (P (8, 5));
        p.lineTo (P (5, 8));
        p.lineTo (P (3.4f, 8));
        p.closeSubPath();
        stroke (g, p, w);
        p.clear();
        p.startNewSubPath (P (3.8f, 4.6f));
        p.lineTo (P (6.2f, 7));
        stroke (g, p, w);
        return;
    case Glyph::dropper:
        p.startNewSubPath (P (2, 8));
        p.lineTo (P (6, 4));
        stroke (g, p, w);
        g.fillEllipse (P (5.6f, 1.6f).x, P (5.6f, 1.6f).y, 2.8f * u, 2.8f * u);
        return;
    case Glyph::bulb:
        g.drawEllipse (P (2.9f, 1.6f).x, P (2.9f, 1.6f).y, 4.2f * u, 4.2f * u, w);
        p.startNewSubPath (P (4, 6.6f));
        p.lineTo (P (6, 6.6f));
        p.startNewSubPath (P (4.2f, 7.8f));
        p.lineTo (P (5.8f, 7.8f));
        stroke (g, p, w);
        return;
    case Glyph::text:
        p.startNewSubPath (P (2.4f, 2.6f));
        p.lineTo (P (7.6f, 2.6f));
        p.startNewSubPath (P (5, 2.6f));
        p.lineTo (P (5, 8));
        stroke (g, p, w * 1.3f);
        return;
    case Glyph::alignLeft:
    case Glyph::alignCentre:
    case Glyph::alignRight:
        for (int i = 0; i < 4; ++i)
        {
            // Rows are alternately 6 and 4 units long, and the short ones reveal the alignment.
            // Flush right, for instance, they start at 2 and 4 so that both end at 8.
            const float len = (i % 2 == 0 ? 6.0f : 4.0f) * u;
            const float x = glyph == Glyph::alignLeft    ? P (2, 0).x
                            : glyph == Glyph::alignRight ? P (8, 0).x - len
                                                         : cx - len / 2;
            g.fillRoundedRectangle (x, P (0, 2.4f + 1.6f * (float) i).y, len, w, w * 0.5f);
        }
        return;
    case Glyph::duplicate:
        // Two equal outlines shifted by 1.6 units along the diagonal. Neither is filled, so their
        // edges cross in the middle.
        g.drawRoundedRectangle (P (2, 3.6f).x, P (2, 3.6f).y, 4.4f * u, 4.4f * u, u * 0.5f, w);
        g.drawRoundedRectangle (P (3.6f, 2).x, P (3.6f, 2).y, 4.4f * u, 4.4f * u, u * 0.5f, w);
        return;
    case Glyph::flipH:
    case Glyph::flipV:
    {
        // A filled triangle and an outlined one, mirror images about x = 5: the first spans 1.6 to
        // 4.4 and the second 5.6 to 8.4.
        p.startNewSubPath (P (4.4f, 2));
        p.lineTo (P (4.4f, 8));
        p.lineTo (P (1.6f, 8));
        p.closeSubPath();
        Path q;
        q.startNewSubPath (P (5.6f, 2));
        q.lineTo (P (5.6f, 8));
        q.lineTo (P (8.4f, 8));
        q.closeSubPath();
        if (glyph == Glyph::flipV)
        {
            // A quarter turn about the centre lays the mirror axis flat, so the vertical flip
            // needs no shapes of its own.
            const auto turn = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, cx, cy);
            p.applyTransform (turn);
            q.applyTransform (turn);
        }
        g.fillPath (p);
        stroke (g, q, w * 0.8f);
        return;
    }
    case Glyph::move:
        // Draws four arms a quarter turn apart, starting to the right and going clockwise. Each
        // head is turned by the same angle as its arm and has its tip at the arm's end.
        for (int k = 0; k < 4; ++k)
        {
            const float a = (float) k * juce::MathConstants<float>::halfPi;
            Path q;
            q.startNewSubPath (cx, cy);
            q.lineTo (cx + std::cos (a) * s * 0.35f, cy + std::sin (a) * s * 0.35f);
            stroke (g, q, w);
            stroke (g, arrowHead (cx + std::cos (a) * s * 0.35f, cy + std::sin (a) * s * 0.35f, s * 0.08f, a), w);
        }
        return;
    case Glyph::lasso:
    case Glyph::ellipse:
    {
        // Dash and gap are multiples of the line width, so the rhythm stays the same at different
        // sizes.
        const float dash[] = { w * 1.6f, w * 1.4f };
        p.addEllipse (r.reduced (s * 0.18f, s * 0.26f));
        Path dashed;
        // createDashedStroke delivers the outline of the finished dashes, which is why the result
        // is filled and not stroked again.
        juce::PathStrokeType (w).createDashedStroke (dashed, p, dash, 2);
        g.fillPath (dashed);
        return;
    }
    case Glyph::diagonal:
        g.drawRect (r.reduced (s * 0.2f), w * 0.8f);
        p.startNewSubPath (P (2, 8));
        p.lineTo (P (8, 2));
        stroke (g, p, w);
        return;
    case Glyph::vignette:
        g.drawRect (r.reduced (s * 0.16f), w * 0.8f);
        g.fillEllipse (r.reduced (s * 0.3f));
        return;
    case Glyph::contrast:
        g.drawEllipse (r.reduced (s * 0.18f), w);
        // Pie angles run clockwise from the top, so 0 to pi covers the right half; the zero inner
        // size makes it a solid wedge reaching the centre.
        p.addPieSegment (r.reduced (s * 0.18f), 0.0f, juce::MathConstants<float>::pi, 0.0f);
        g.fillPath (p);
        return;
    case Glyph::palette:
        g.drawEllipse (r.reduced (s * 0.16f), w);
        for (int k = 0; k < 4; ++k)
        {
            // Here angles count from the right. The four dabs stand at -2.4, -1.5, -0.6 and 0.3
            // radians, across the upper part of the ring, and leave its lower left empty.
            const float a = -2.4f + (float) k * 0.9f;
            g.fillEllipse (cx + std::cos (a) * s * 0.2f - u * 0.6f, cy + std::sin (a) * s * 0.2f - u * 0.6f, u * 1.2f,
                           u * 1.2f);
        }
        return;
    case Glyph::texture:
        g.drawRoundedRectangle (r.reduced (s * 0.16f), u * 0.6f, w * 0.8f);
        // The scatter comes from remainders instead of a random source, so the sign is the same on
        // every run: k = 1 gives 37 % 5 = 2 and 53 % 5 = 3, a dot at (5, 6).
        for (int k = 0; k < 9; ++k)
            g.fillEllipse (P (3 + (float) ((k * 37) % 5), 3 + (float) ((k * 53) % 5)).x,
                           P (0, 3 + (float) ((k * 53) % 5)).y, u * 0.7f, u * 0.7f);
        return;
    case Glyph::border:
        g.drawRect (r.reduced (s * 0.14f), w * 1.6f);
        g.drawRect (r.reduced (s * 0.3f), w * 0.6f);
        return;
    case Glyph::snowflake:
        // Three lines through the centre, 60 degrees apart, make the six arms.
        for (int k = 0; k < 3; ++k)
        {
            const float a = (float) k * juce::MathConstants<float>::pi / 3.0f;
            p.startNewSubPath (cx - std::cos (a) * s * 0.36f, cy - std::sin (a) * s * 0.36f);
            p.lineTo (cx + std::cos (a) * s * 0.36f, cy + std::sin (a) * s * 0.36f);
        }
        stroke (g, p, w);
        return;
    case Glyph::cloud:
    case Glyph::rain:
        // Three overlapping ellipses go into one path and are filled together, so even a
        // translucent colour shows a single even cloud with no darker overlaps.
        p.addEllipse (P (2, 4).x, P (2, 4).y, 3.4f * u, 2.8f * u);
        p.addEllipse (P (3.6f, 2.6f).x, P (3.6f, 2.6f).y, 3.8f * u, 3.8f * u);
        p.addEllipse (P (5.4f, 3.8f).x, P (5.4f, 3.8f).y, 2.8f * u, 2.8f * u);
        g.fillPath (p);
        if (glyph == Glyph::rain)
        {
            Path q;
            for (int k = 0; k < 3; ++k)
            {
                // Drops start 1.6 units apart below the cloud and lean 0.4 units to the left as
                // they fall.
                q.startNewSubPath (P (3.2f + 1.6f * (float) k, 7.2f));
                q.lineTo (P (2.8f + 1.6f * (float) k, 8.4f));
            }
            stroke (g, q, w * 0.8f);
        }
        return;
    case Glyph::moon:
        p.addEllipse (r.reduced (s * 0.2f));
        {
            Path q;
            q.addEllipse (r.reduced (s * 0.2f).translated (s * 0.18f, -s * 0.1f));
            p.setUsingNonZeroWinding (false);
            p.addPath (q);
        }
        g.fillPath (p);
        return;
    case Glyph::sparkle:
        p.startNewSubPath (cx, P (0, 1.6f).y);
        // The centre serves as the control point of the four curves, which pulls the sides inwards
        // and leaves a star with four sharp points.
        p.quadraticTo (cx, cy, P (8.4f, 0).x, cy);
        p.quadraticTo (cx, cy, cx, P (0, 8.4f).y);
        p.quadraticTo (cx, cy, P (1.6f, 0).x, cy);
        p.quadraticTo (cx, cy, cx, P (0, 1.6f).y);
        g.fillPath (p);
        return;
    case Glyph::sliders:
        for (int k = 0; k < 3; ++k)
        {
            const float y = P (0, 2.8f + 2.2f * (float) k).y;
            Path q;
            q.startNewSubPath (P (2, 0).x, y);
            q.lineTo (P (8, 0).x, y);
            stroke (g, q, w * 0.7f);
            // The knobs are staggered by a remainder: (k * 2) % 3 gives 0, 2, 1, so they sit at
            // 3.2, 6.8 and 5.0 units.
            const float kx = P (3.2f + 1.8f * (float) ((k * 2) % 3), 0).x;
            g.fillEllipse (kx - u * 0.8f, y - u * 0.8f, u * 1.6f, u * 1.6f);
        }
        return;
    case Glyph::home:
        p.startNewSubPath (P (1.8f, 5));
        p.lineTo (P (5, 2));
        p.lineTo (P (8.2f, 5));
        p.startNewSubPath (P (3, 4.2f));
        p.lineTo (P (3, 8));
        p.lineTo (P (7, 8));
        p.lineTo (P (7, 4.2f));
        stroke (g, p, w);
        return;
    case Glyph::layers:
    case Glyph::stack:
        // Counts down so that the top sheet, the filled one, is painted last and lies over the
        // outlines of the sheets below.
        for (int k = 2; k >= 0; --k)
        {
            Path q;
            const float y = P (0, 3.2f + 1.6f * (float) k).y;
            q.startNewSubPath (cx, y - u * 1.4f);
            q.lineTo (P (8.2f, 0).x, y);
            q.lineTo (cx, y + u * 1.4f);
            q.lineTo (P (1.8f, 0).x, y);
            q.closeSubPath();
            if (k == 0)
                g.fillPath (q);
            else
                stroke (g, q, w * 0.8f);
        }
        return;
    case Glyph::swap:
        p.startNewSubPath (P (2, 3.6f));
        p.lineTo (P (8, 3.6f));
        p.startNewSubPath (P (8, 6.4f));
        p.lineTo (P (2, 6.4f));
        stroke (g, p, w);
        stroke (g, arrowHead (P (8, 3.6f).x, P (8, 3.6f).y, u, 0.0f), w);
        stroke (g, arrowHead (P (2, 6.4f).x, P (2, 6.4f).y, u, juce::MathConstants<float>::pi), w);
        return;
    case Glyph::invert:
    case Glyph::split:
        g.drawRect (r.reduced (s * 0.18f), w * 0.8f);
        // The frame is 64 % of the side wide, so trimming 32 % from the right fills exactly its
        // left half.
        g.fillRect (r.reduced (s * 0.18f).withTrimmedRight (s * 0.32f));
        return;
    case Glyph::wave:
        p.startNewSubPath (P (1.6f, 5));
        p.cubicTo (P (3, 2.6f), P (4, 7.4f), P (5, 5));
        p.cubicTo (P (6, 2.6f), P (7, 7.4f), P (8.4f, 5));
        stroke (g, p, w);
        return;
    case Glyph::keyboard:
        g.drawRoundedRectangle (r.reduced (s * 0.12f, s * 0.26f), u * 0.5f, w * 0.8f);
        for (int k = 0; k < 5; ++k)
            g.fillRect (P (2.4f + 1.1f * (float) k, 4).x, P (0, 4).y, u * 0.7f, u * 0.7f);
        g.fillRect (P (3.2f, 5.6f).x, P (0, 5.6f).y, 3.6f * u, u * 0.7f);
        return;
    case Glyph::calendar:
        g.drawRoundedRectangle (r.reduced (s * 0.18f), u * 0.5f, w);
        g.fillRect (r.reduced (s * 0.18f).removeFromTop (s * 0.16f));
        return;
    case Glyph::star:
    case Glyph::heart:
        if (glyph == Glyph::star)
            p.addStar ({ cx, cy }, 5, s * 0.16f, s * 0.38f, 0.0f);
        else
        {
            // Starts at the lower tip and returns to it through the notch at (5, 3.6). The control
            // points of the two curves mirror each other about x = 5; move one and its partner
            // must move too.
            p.startNewSubPath (cx, P (0, 8).y);
            p.cubicTo (P (0.8f, 4.6f), P (3, 1.2f), P (5, 3.6f));
            p.cubicTo (P (7, 1.2f), P (9.2f, 4.6f), P (5, 8));
        }
        g.fillPath (p);
        return;
    case Glyph::pencil:
        p.startNewSubPath (P (2.2f, 7.8f));
        p.lineTo (P (2.6f, 6));
        p.lineTo (P (6.8f, 1.8f));
        p.lineTo (P (8.2f, 3.2f));
        p.lineTo (P (4, 7.4f));
        p.closeSubPath();
        stroke (g, p, w * 0.9f);
        return;
    case Glyph::share:
        for (auto pt : { P (3, 5), P (7, 2.8f), P (7, 7.2f) })
            g.fillEllipse (pt.x - u, pt.y - u, 2 * u, 2 * u);
        p.startNewSubPath (P (3, 5));
        p.lineTo (P (7, 2.8f));
        p.startNewSubPath (P (3, 5));
        p.lineTo (P (7, 7.2f));
        stroke (g, p, w * 0.7f);
        return;
    case Glyph::mail:
        g.drawRoundedRectangle (r.reduced (s * 0.14f, s * 0.24f), u * 0.4f, w * 0.9f);
        p.startNewSubPath (P (1.6f, 2.6f));
        p.lineTo (cx, cy);
        p.lineTo (P (8.4f, 2.6f));
        stroke (g, p, w * 0.9f);
        return;
    case Glyph::gear:
        p.addStar ({ cx, cy }, 8, s * 0.26f, s * 0.38f, 0.0f);
        g.fillPath (p);
        g.setColour (c.contrasting (1.0f).withAlpha (0.0f));
        // The hub is painted in the panel colour rather than cut out, so it reads as a hole where
        // the plate behind the gear has that colour.
        g.setColour (panel);
        g.fillEllipse (r.withSizeKeepingCentre (s * 0.22f, s * 0.22f));
        return;
    case Glyph::person:
        g.fillEllipse (P (3.6f, 1.8f).x, P (3.6f, 1.8f).y, 2.8f * u, 2.8f * u);
        // Angles from minus to plus a quarter turn pass through the top, which gives the upper
        // half of a disc. Its centre is at 8.4 units, so the shoulders end there in a flat edge.
        p.addPieSegment (P (2, 5.4f).x, P (2, 5.4f).y, 6 * u, 6 * u, -juce::MathConstants<float>::halfPi,
                         juce::MathConstants<float>::halfPi, 0.0f);
        g.fillPath (p);
        return;
    case Glyph::eye:
    case Glyph::eyeOff:
        p.startNewSubPath (P (1.4f, 5));
        // A quadratic curve rises only half way to its control point, so the lids reach 3.2 and
        // 6.8 units although the control points stand at 1.4 and 8.6.
        p.quadraticTo ({ cx, P (0, 1.4f).y }, P (8.6f, 5));
        p.quadraticTo ({ cx, P (0, 8.6f).y }, P (1.4f, 5));
        stroke (g, p, w * 0.9f);
        g.fillEllipse (r.withSizeKeepingCentre (s * 0.22f, s * 0.22f));
        if (glyph == Glyph::eyeOff)
        {
            Path q;
            q.startNewSubPath (P (2, 8));
            q.lineTo (P (8, 2));
            stroke (g, q, w);
        }
        return;
    case Glyph::chain:
        // Two pills, from 1.6 to 5.6 and from 4.4 to 8.4 units, overlap by 1.2. The corner radius
        // is half the height, which makes the ends full half circles.
        g.drawRoundedRectangle (P (1.6f, 3.8f).x, P (0, 3.8f).y, 4 * u, 2.4f * u, u * 1.2f, w);
        g.drawRoundedRectangle (P (4.4f, 3.8f).x, P (0, 3.8f).y, 4 * u, 2.4f * u, u * 1.2f, w);
        return;
    case Glyph::grip:
        // Bars are centred on rows 3, 5 and 7, so half the bar's thickness is subtracted from y.
        for (int k = 0; k < 3; ++k)
            g.fillRoundedRectangle (P (2, 3 + 2 * (float) k).x, P (0, 3 + 2 * (float) k).y - w * 0.5f, 6 * u, w,
                                    w * 0.5f);
        return;
    case Glyph::check:
        p.startNewSubPath (P (2.4f, 5.2f));
        p.lineTo (P (4.2f, 7));
        p.lineTo (P (7.8f, 3));
        stroke (g, p, w * 1.3f);
        return;
    case Glyph::zoomIn:
    case Glyph::zoomOut:
        g.drawEllipse (P (1.8f, 1.8f).x, P (1.8f, 1.8f).y, 5 * u, 5 * u, w);
        p.startNewSubPath (P (6, 6));
        p.lineTo (P (8.4f, 8.4f));
        p.startNewSubPath (P (3, 4.3f));
        p.lineTo (P (5.6f, 4.3f));
        // The two zoom signs share the lens, the handle and the horizontal bar; the upright bar
        // through the lens centre at 4.3 turns the minus into a plus.
        if (glyph == Glyph::zoomIn)
        {
            p.startNewSubPath (P (4.3f, 3));
            p.lineTo (P (4.3f, 5.6f));
        }
        stroke (g, p, w);
        return;
    case Glyph::globe:
        g.drawEllipse (r.reduced (s * 0.16f), w * 0.9f);
        // The narrow ellipse is as high as the outer circle, 68 % of the side, so the meridian
        // touches it at top and bottom.
        g.drawEllipse (r.reduced (s * 0.16f, s * 0.16f).withSizeKeepingCentre (s * 0.3f, s * 0.68f), w * 0.7f);
        p.startNewSubPath (P (1.6f, 5));
        p.lineTo (P (8.4f, 5));
        stroke (g, p, w * 0.7f);
        return;
    case Glyph::folder:
        p.startNewSubPath (P (1.6f, 3));
        p.lineTo (P (4, 3));
        p.lineTo (P (4.8f, 3.8f));
        p.lineTo (P (8.4f, 3.8f));
        p.lineTo (P (8.4f, 7.6f));
        p.lineTo (P (1.6f, 7.6f));
        p.closeSubPath();
        stroke (g, p, w * 0.9f);
        return;
    }
}

//==============================================================================
void fillPanel (juce::Graphics& g, Rectangle<float> r, float radius, Colour top, Colour bottom, bool outline)
{
    // The gradient runs from the shape's own top to its bottom, not the canvas's. With a shape
    // larger than the canvas, part of the colour range therefore falls outside the picture.
    g.setGradientFill (juce::ColourGradient (top, 0, r.getY(), bottom, 0, r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);
    if (outline)
    {
        g.setColour (rim);
        // The one-pixel line is centred on its path; half a pixel of inset keeps it within the
        // filled shape instead of straddling the edge.
        g.drawRoundedRectangle (r.reduced (0.5f), radius, 1.0f);
    }
}

// A slice (left end, centre or right end) of a wide rounded shape drawn over a canvas three times
// as wide, so the pieces join seamlessly when a component stretches them side by side.
void drawSlice (juce::Graphics& g, int w, int h, int part, float radius, Colour top, Colour bottom, bool outline)
{
    const float fw = (float) w, fh = (float) h;
    Rectangle<float> shape;
    // At a width of 10 the left end shows the start of a shape from 0 to 30, the centre a middle
    // part of one from -30 to 40, and the right end the finish of one from -20 to 10. The rounded
    // ends a piece should not have therefore lie outside its canvas.
    if (part == 0)
        shape = { 0.0f, 0.0f, fw * 3.0f, fh };
    else if (part == 1)
        shape = { -fw * 3.0f, 0.0f, fw * 7.0f, fh };
    else
        shape = { -fw * 2.0f, 0.0f, fw * 3.0f, fh };
    // Only top and bottom give up a pixel; an inset at the sides would open gaps where the pieces
    // meet.
    fillPanel (g, shape.reduced (0.0f, 1.0f), radius, top, bottom, outline);
}

// Tells from the name which piece of a row is wanted: 0 for left, 2 for right and 1 for the centre
// when neither is named. Left is tested first and so wins in a name that holds both words. Upper
// and lower case count alike.
int sliceOf (const juce::String& n)
{
    if (has (n, "left") || n.containsIgnoreCase ("-l-") || n.endsWithIgnoreCase ("-l") || has (n, "_L_") ||
        has (n, "-l_") || has (n, "top-left") || has (n, "bottom-left") || has (n, "bpanel-left"))
        return 0;
    if (has (n, "right") || n.containsIgnoreCase ("-r-") || n.endsWithIgnoreCase ("-r") || has (n, "_R_") ||
        has (n, "-r_"))
        return 2;
    return 1;
}

void drawPanelSlice (juce::Graphics& g, const juce::String& n, int w, int h)
{
    // Nine-patch pieces of a rounded panel: corners hold the radius, edges and centres are flat.
    const bool inset = has (n, "inset");
    const Colour fill = inset ? panelLo : panel;
    // The corner radius is 45 % of the piece's shorter side, so the whole curve fits inside a
    // corner piece and the straight edges begin before its border.
    const float fw = (float) w, fh = (float) h, rad = juce::jmin (fw, fh) * 0.45f;
    const int col = sliceOf (n);
    // Top is tested before bottom, and a name with neither gives a middle piece.
    int row = has (n, "top") ? 0 : has (n, "bottom") ? 2 : 1;
    // The body strip is stretched over the whole height between the bars: a middle-row piece with
    // straight side edges, so that no rounded corner ends up halfway down a panel.
    if (has (n, "bpanel"))
        row = 1;
    // The panel is drawn several pieces large and the canvas shows one part of it. At a width of
    // 20 a left piece sees a shape from 0 to 80 and a middle piece one from -60 to 80, whose side
    // edges lie out of sight. The vertical direction works the same way through row.
    Rectangle<float> shape (col == 0   ? 0.0f
                            : col == 1 ? -fw * 3
                                       : -fw * 3 + fw,
                            row == 0   ? 0.0f
                            : row == 1 ? -fh * 3
                                       : -fh * 3 + fh,
                            col == 1 ? fw * 7 : fw * 4, row == 1 ? fh * 7 : fh * 4);
    // Puts the shape's right edge exactly on the piece's right edge: 20 - 80 = -60 at a width of
    // 20. This replaces the x given above and is what makes the corner show.
    if (col == 2)
        shape.setX (fw - shape.getWidth());
    if (row == 2)
        shape.setY (fh - shape.getHeight());
    // Painted from back to front: a shadow shifted two pixels down, the fill, then the rim half a
    // pixel inside the fill's edge.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (shape.translated (0, 2), rad);
    g.setColour (fill);
    g.fillRoundedRectangle (shape.reduced (1.0f), rad);
    g.setColour (rim);
    g.drawRoundedRectangle (shape.reduced (1.5f), rad, 1.0f);
}

void drawShadow (juce::Graphics& g, const juce::String& n, int w, int h)
{
    const float fw = (float) w, fh = (float) h;
    if (has (n, "shadow-preset") || has (n, "shadow-image-list"))
    {
        // A soft drop shadow around a square thumbnail.
        for (int i = 0; i < 14; ++i)
        {
            // Fourteen layers at 5 % black, each inset a little further, from 4 % to about 20 % of
            // the width. They add up to roughly 51 % in the middle and thin out towards the edge,
            // which looks like a blur.
            g.setColour (juce::Colours::black.withAlpha (0.05f));
            g.fillRoundedRectangle (
                Rectangle<float> (fw, fh).reduced ((float) i * fw / 80.0f + fw * 0.04f).translated (0, fh * 0.02f),
                fw * 0.06f);
        }
        return;
    }
    // Edge shadows: dark at the side named, fading away.
    const bool vertical = has (n, "-L") || has (n, "-R") || has (n, "cntr-L") || has (n, "cntr-R");
    // By default the dark end is at the left or the top; reverse moves it to the right or the
    // bottom.
    const bool reverse = has (n, "-R") || has (n, "-B") || has (n, "shadowtop");
    juce::ColourGradient grad (juce::Colours::black.withAlpha (0.55f), 0, 0, juce::Colours::transparentBlack,
                               vertical ? fw : 0, vertical ? 0 : fh, false);
    if (reverse)
        grad = juce::ColourGradient (juce::Colours::transparentBlack, 0, 0, juce::Colours::black.withAlpha (0.55f),
                                     vertical ? fw : 0, vertical ? 0 : fh, false);
    g.setGradientFill (grad);
    g.fillRect (0.0f, 0.0f, fw, fh);
}

void drawDialogButton (juce::Graphics& g, const juce::String& n, int w, int h, const State& st)
{
    // Decides between the accent-coloured plate and the grey one. Case is ignored, so "blu" also
    // covers names written with "Blue".
    const bool blue = has (n, "blu") || has (n, "Cyan") || has (n, "BlueButton");
    Colour top = blue ? accent : panelHi, bottom = blue ? accent.darker (0.35f) : panel;
    // Active and hover are applied one after the other, so a name that carries both is first
    // darkened and then lightened.
    if (st.active)
    {
        top = top.darker (0.25f);
        bottom = bottom.darker (0.25f);
    }
    if (st.hover)
    {
        top = top.brighter (0.15f);
        bottom = bottom.brighter (0.15f);
    }
    // The accent-coloured plate goes without a rim; the grey one needs it to stand out from the
    // panel behind.
    fillPanel (g, Rectangle<float> ((float) w, (float) h).reduced (2.0f), (float) h * 0.22f, top, bottom, ! blue);
}

// Draws an icon in up to two steps, the plate and then the sign. A light state brings its own
// light plate whatever withBackground says; withBackground still sets the size of the sign in that
// case.
void drawIconButton (juce::Graphics& g, const juce::String& n, int w, int h, const State& st, bool withBackground)
{
    const auto bounds = Rectangle<float> ((float) w, (float) h);
    if (st.light)
    {
        g.setColour (st.active ? lightBg.darker (0.15f) : st.hover ? lightBg.brighter (0.1f) : lightBg);
        g.fillRoundedRectangle (bounds.reduced (2.0f), juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.2f);
    }
    else if (withBackground)
    {
        // When active, both ends of the gradient are panelLo, so the plate turns flat and looks
        // pressed in.
        fillPanel (g, bounds.reduced (2.0f), juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.2f,
                   st.active  ? panelLo
                   : st.hover ? panelHi.brighter (0.1f)
                              : panelHi,
                   st.active ? panelLo : panel, true);
        if (st.active)
        {
            g.setColour (accent);
            // A strip three pixels high over the middle 60 % of the width. It is cut from the
            // bottom and lifted by its own height, so it lies inside the plate, which ends two
            // pixels above the canvas edge.
            g.fillRect (bounds.reduced (bounds.getWidth() * 0.2f, 0).removeFromBottom (3.0f).translated (0, -3.0f));
        }
    }
    // On a plate the sign takes 62 % of the shorter side, leaving a margin; a bare icon takes 80
    // %. A canvas of 60 gives about 37 and 48 pixels.
    const float side = juce::jmin (bounds.getWidth(), bounds.getHeight()) * (withBackground ? 0.62f : 0.8f);
    const auto box = bounds.withSizeKeepingCentre (side, side);

    // Sharing targets are told apart by a letter or a simple sign rather than one share glyph.
    static const std::pair<const char*, const char*> letters[] = { { "share_fb", "f" }, { "share_tmblr", "t" } };
    // The whole name must match here, case included. A variant with an extra ending passes this
    // loop by and gets its sign from the keyword table instead.
    for (const auto& [key, letter] : letters)
        if (n == key)
        {
            g.setColour (glyphFor (st));
            g.setFont (juce::Font (side * 0.9f, juce::Font::bold));
            g.drawText (letter, box, juce::Justification::centred);
            return;
        }
    if (n == "share_flkr")
    {
        g.setColour (accent);
        // Two dots, each 34 % of the side wide and 20 % off the centre, with a narrow gap between
        // them. The left one keeps the accent colour and only the right one follows the button
        // state.
        g.fillEllipse (box.withSizeKeepingCentre (side * 0.34f, side * 0.34f).translated (-side * 0.2f, 0));
        g.setColour (glyphFor (st));
        g.fillEllipse (box.withSizeKeepingCentre (side * 0.34f, side * 0.34f).translated (side * 0.2f, 0));
        return;
    }
    if (n == "share_tweet" || n == "share_mms")
    {
        Path bubble;
        bubble.addRoundedRectangle (box.reduced (side * 0.12f, side * 0.2f).translated (0, -side * 0.05f),
                                    side * 0.15f);
        // The tail begins 5 % of the side above the bubble's lower edge, so the two shapes overlap
        // and fill as one.
        bubble.addTriangle (box.getCentreX() - side * 0.2f, box.getCentreY() + side * 0.2f, box.getCentreX(),
                            box.getCentreY() + side * 0.2f, box.getCentreX() - side * 0.26f,
                            box.getBottom() - side * 0.1f);
        g.setColour (glyphFor (st));
        g.fillPath (bubble);
        return;
    }
    // One sharing target gets the camera by its exact name, because the keyword table would give
    // it the general share sign.
    drawGlyph (g, n == "share_instagram" ? Glyph::camera : glyphOf (n), box, glyphFor (st));
}

// Draws a piece of a segmented bar in three steps: work out which piece the name means, choose the
// colours, then paint the slice and, on centre pieces, a separating line.
void drawSegment (juce::Graphics& g, const juce::String& n, int w, int h, const State& st)
{
    // "stretch" and "center" are tested first, so such a name stays a centre piece even if it also
    // contains a side word that sliceOf would pick up.
    int part = has (n, "stretch") ? 1 : has (n, "center") || has (n, "Center") ? 1 : sliceOf (n);
    if (n.startsWith ("seg_"))
    {
        // seg_<L|C|R>_<left|right>: halves of the left, centre and right segments of a control; only
        // the outer half of an end segment is rounded.
        const bool leftSegment = has (n, "_L_"), rightSegment = has (n, "_R_");
        const bool leftHalf = has (n, "_left");
        // sliceOf cannot be used for these names, since the half's "_left" would hide the
        // segment's letter. "seg_L_left" gives 0 and "seg_R_right" gives 2, while "seg_L_right",
        // "seg_R_left" and both halves of C give 1.
        part = (leftSegment && leftHalf) ? 0 : (rightSegment && ! leftHalf) ? 2 : 1;
    }
    // The chosen segment is filled with the accent colour, the others with the grey of raised
    // plates; the light plate below replaces only the grey.
    Colour top = st.active ? accent : panelHi, bottom = st.active ? accent.darker (0.3f) : panel;
    // The preset bar's style names are written in dark grey, so its unchosen plates are light.
    const bool lightPlate = n.startsWith ("butn-style-bar") && ! has (n, "stretch") && ! st.active;
    if (lightPlate)
    {
        top = Colour (0xffdfe2e6);
        bottom = Colour (0xffc3c8ce);
    }
    drawSlice (g, w, h, part, (float) h * 0.3f, top, bottom, true);
    // Centre pieces carry a one-pixel line at their right edge, over the middle 60 % of the
    // height, to part them from the next piece. On a light plate it is drawn in a paler grey.
    if (part == 1 && ! has (n, "Button_"))
    {
        g.setColour (lightPlate ? Colour (0xff9aa1a9) : rim);
        g.fillRect ((float) w - 1.0f, (float) h * 0.2f, 1.0f, (float) h * 0.6f);
    }
}

void drawCircleBadge (juce::Graphics& g, const juce::String& n, int w, int h, const State& st)
{
    const auto r = Rectangle<float> ((float) w, (float) h).reduced (1.5f);
    const float d = juce::jmin (r.getWidth(), r.getHeight());
    // The largest circle that fits is centred, so a canvas that is not square still shows a round
    // badge.
    const auto c = r.withSizeKeepingCentre (d, d);
    if (has (n, "open_circle"))
    {
        g.setColour (accent);
        g.drawEllipse (c.reduced (2.0f), 2.5f);
        g.setFont (juce::Font (d * 0.55f, juce::Font::bold));
        // The last character of the name becomes the label: a name ending in "circle3" shows a 3.
        g.drawText (n.getLastCharacters (1), c, juce::Justification::centred);
        return;
    }
    // Dim for disabled or "normal" names and the accent colour otherwise; hover and active make no
    // difference here.
    g.setColour (st.disabled || has (n, "normal") ? glyphDim.withAlpha (0.6f) : accent);
    g.fillEllipse (c);
    if (has (n, "Number"))
    {
        g.setColour (juce::Colours::white);
        g.drawEllipse (c.reduced (1.5f), 1.5f);
    }
}

void drawDropZone (juce::Graphics& g, const juce::String& n, int w, int h)
{
    const auto r = Rectangle<float> ((float) w, (float) h).reduced ((float) juce::jmin (w, h) * 0.04f);
    g.setColour (panelLo.withAlpha (0.6f));
    g.fillRoundedRectangle (r, r.getWidth() * 0.05f);
    Path p;
    p.addRoundedRectangle (r, r.getWidth() * 0.05f);
    // Dash and gap grow with the width: a zone 200 pixels wide gets dashes of 6 and gaps of 4. The
    // line itself stays at 1.5 pixels until the width passes 250.
    const float dash[] = { (float) w * 0.03f, (float) w * 0.02f };
    Path dashed;
    juce::PathStrokeType (juce::jmax (1.5f, (float) w * 0.006f)).createDashedStroke (dashed, p, dash, 2);
    g.setColour (glyphDim);
    g.fillPath (dashed);
    // Only the exact name gets the words; a longer name that starts the same way falls through to
    // the plain picture sign.
    if (n == "drag-image-here")
    {
        // The empty view's picture: it says how to open a photo.
        const float fh = r.getHeight();
        // Sign and texts are placed by fractions of the zone's height so that they cannot overlap:
        // the sign takes 12 to 46 %, the headline 52 to 64 % and the hint 67 to 87 %.
        drawGlyph (g, Glyph::photo,
                   juce::Rectangle<float> (r.getCentreX() - fh * 0.17f, r.getY() + fh * 0.12f, fh * 0.34f, fh * 0.34f),
                   glyphDim);
        g.setColour (glyphColour);
        g.setFont (juce::Font (fh * 0.085f, juce::Font::bold));
        g.drawFittedText ("Drop a photo here", r.withTrimmedTop (fh * 0.52f).withHeight (fh * 0.12f).toNearestInt(),
                          juce::Justification::centred, 1);
        g.setColour (glyphColour.withAlpha (0.8f));
        g.setFont (juce::Font (fh * 0.058f));
        g.drawFittedText ("or click the picture button\nat the top left of the window",
                          r.reduced (fh * 0.06f, 0).withTrimmedTop (fh * 0.67f).withHeight (fh * 0.2f).toNearestInt(),
                          juce::Justification::centred, 2);
        return;
    }
    // Small boxes stay an empty dashed frame.
    if (! has (n, "box_small"))
        drawGlyph (g, Glyph::photo, r.withSizeKeepingCentre (r.getWidth() * 0.4f, r.getHeight() * 0.4f), glyphDim);
}

// The eye-dropper pointer: a pipette lying up and to the right with its tip at the picture's left
// edge, half way down (column 1, row h / 2 - 1), where the tool puts the hot spot. Light glass in a
// dark outline, so that it reads over dark and light photographs alike.
void drawDropperCursor (juce::Graphics& g, int w, int h)
{
    // The pointer is designed on a 32 pixel grid, and s scales it to other sizes. At 32 by 32 the
    // tip falls on (1, 15).
    const float s = (float) juce::jmin (w, h) / 32.0f;
    const juce::Point<float> tip (1.0f * s, (float) h * 0.5f - 1.0f);
    Path body;
    // Laid out pointing left from the tip along +x, then turned up by 28 degrees.
    body.startNewSubPath (0.0f, 0.0f);
    // The outline is symmetrical about y = 0: a fine point that widens to 7 units along, a glass
    // tube up to 18, then a collar and a bulb that ends at 27.
    body.lineTo (7.0f * s, -1.3f * s);
    body.lineTo (18.0f * s, -3.0f * s);
    body.lineTo (18.0f * s, 3.0f * s);
    body.lineTo (7.0f * s, 1.3f * s);
    body.closeSubPath();
    body.addRectangle (18.0f * s, -4.5f * s, 2.5f * s, 9.0f * s);
    body.addEllipse (20.0f * s, -3.8f * s, 7.0f * s, 7.6f * s);
    // The turn comes first, about the origin where the tip lies, and the move second. The other
    // way round the tip would swing away from the hot spot.
    body.applyTransform (juce::AffineTransform::rotation (-0.49f).translated (tip));
    g.setColour (darkGlyph);
    // The outline goes under the fill. Its stroke is centred on the edge, so the fill hides the
    // inner half and a border of 1.1 units remains outside.
    g.strokePath (body, juce::PathStrokeType (2.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (lightBg);
    g.fillPath (body);
    // The colour drawn up into the glass.
    Path drawn;
    drawn.startNewSubPath (1.5f * s, 0.0f);
    drawn.lineTo (7.0f * s, -0.9f * s);
    drawn.lineTo (14.0f * s, -2.0f * s);
    drawn.lineTo (14.0f * s, 2.0f * s);
    drawn.lineTo (7.0f * s, 0.9f * s);
    drawn.closeSubPath();
    // The same transform as for the body keeps the colour inside the glass; the two must be
    // changed together.
    drawn.applyTransform (juce::AffineTransform::rotation (-0.49f).translated (tip));
    g.setColour (accent);
    g.fillPath (drawn);
}

void drawWizardPage (juce::Graphics& g, int w, int h)
{
    const float fw = (float) w, fh = (float) h;
    g.setGradientFill (juce::ColourGradient (panelHi, 0, 0, panelLo, 0, fh, false));
    g.fillAll();
    // Three stacked cards: photo, paper, result.
    for (int k = 0; k < 3; ++k)
    {
        // The cards start at 12, 39 and 66 % of the width and are 22 % wide, so the last ends at
        // 88 % and the margins on both sides are equal.
        const auto card = Rectangle<float> (fw * (0.12f + 0.27f * (float) k), fh * 0.3f, fw * 0.22f, fh * 0.4f);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRoundedRectangle (card.translated (4, 6), 8);
        // The middle card is light like paper, which is why its sign is drawn in the dark glyph
        // colour below.
        g.setColour (k == 1 ? juce::Colour (0xffe2d4b6) : panel.brighter (0.2f));
        g.fillRoundedRectangle (card, 8);
        drawGlyph (g,
                   k == 0   ? Glyph::photo
                   : k == 1 ? Glyph::texture
                            : Glyph::sparkle,
                   card.reduced (card.getWidth() * 0.2f),
                   k == 2   ? accent
                   : k == 1 ? darkGlyph
                            : glyphColour);
    }
    g.setColour (glyphColour);
    g.setFont (juce::Font (fh * 0.06f, juce::Font::bold));
    g.drawText ("Choose a photo, a paper and a look", Rectangle<float> (fw, fh * 0.2f).translated (0, fh * 0.05f),
                juce::Justification::centred);
}

// Draws either the slider's knob or a piece of its groove, depending on whether the name mentions
// a thumb.
void drawSlider (juce::Graphics& g, const juce::String& n, int w, int h)
{
    const bool blue = has (n, "blue");
    if (has (n, "thumb"))
    {
        const auto r = Rectangle<float> ((float) w, (float) h).reduced (3.0f);
        const float d = juce::jmin (r.getWidth(), r.getHeight());
        // A circle from the shorter side, three pixels clear of the canvas edge; the shadow moves
        // down by 1.5 pixels and still fits.
        const auto c = r.withSizeKeepingCentre (d, d);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillEllipse (c.translated (0, 1.5f));
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, 0, c.getY(), juce::Colour (0xffc9ced3), 0,
                                                 c.getBottom(), false));
        g.fillEllipse (c);
        g.setColour (accent);
        g.fillEllipse (c.withSizeKeepingCentre (d * 0.3f, d * 0.3f));
        if (has (n, "pointer"))
        {
            Path p;
            // The pointer starts two pixels above the circle's lowest point, so that no gap shows
            // between them, and reaches to the bottom of the canvas.
            p.addTriangle (c.getCentreX() - d * 0.2f, c.getBottom() - 2, c.getCentreX() + d * 0.2f, c.getBottom() - 2,
                           c.getCentreX(), (float) h);
            g.setColour (juce::Colour (0xffc9ced3));
            g.fillPath (p);
        }
        return;
    }
    // These endings must be lower case. Anything else, "-c" included, is a centre piece.
    const int part = n.endsWith ("-l") ? 0 : n.endsWith ("-r") ? 2 : 1;
    const float th = (float) h * 0.3f;
    g.saveState();
    // The slice is drawn at full height and clipped to its middle 30 %. At a height of 20 that is
    // 6 rows from y = 7. The rim along the top and bottom falls outside the clip, and the saved
    // state is restored so that the clip does not outlast the groove.
    g.reduceClipRegion (0, (int) ((float) h * 0.5f - th * 0.5f), w, (int) std::ceil (th));
    drawSlice (g, w, h, part, (float) h * 0.5f, blue ? accent : panelLo, blue ? accent.darker (0.2f) : panelLo, ! blue);
    g.restoreState();
}
} // namespace

//==============================================================================
ArtSize defaultArtSize (const juce::String& n)
{
    // The tests below run from top to bottom and the first hit returns, so a longer prefix has to
    // stand above a shorter one that it starts with. Prefixes ignore case.
    auto starts = [&n] (const char* p) { return n.startsWithIgnoreCase (p); };
    if (starts ("icon_segment"))
        return { 40, 40 };
    if (starts ("icon"))
        return { 48, 48 };
    if (starts ("tool_divider"))
        return { 2, 52 };
    // The two larger kinds of tool picture come before the general "tool_" test, which would
    // otherwise give them 60.
    if (starts ("tool_M_"))
        return { 88, 88 };
    if (starts ("tool_") && n.containsIgnoreCase ("preset"))
        return { 88, 88 };
    if (starts ("tool_"))
        return { 60, 60 };
    // Has to precede the next test, whose prefix it contains: stretch pieces are narrow because
    // they are meant to be repeated or widened.
    if (starts ("butn-style-bar-stretch"))
        return { 8, 56 };
    if (starts ("butn-style-bar"))
        return { 214, 56 };
    if (starts ("butn_arrow"))
        return { 44, 44 };
    if (starts ("butn_"))
        return { 88, 88 };
    if (starts ("seg_small"))
        return { 120, 48 };
    if (starts ("seg_"))
        return { 178, 60 };
    if (starts ("tab-app-name"))
        return { 178, 60 };
    // Looks anywhere in the name and stands before the "tab" test, so a tab filler gets the narrow
    // size. Segment names have been answered further up and do not reach it.
    if (n.containsIgnoreCase ("filler"))
        return { 8, 60 };
    if (starts ("tab"))
        return { 160, 60 };
    if (starts ("ui_slider") && n.containsIgnoreCase ("thumb"))
        return { 44, 44 };
    // Centre pieces are told by a lower-case "-c" at the very end; other groove pieces take the
    // wider size below.
    if (starts ("ui_slider-") && n.endsWith ("-c"))
        return { 4, 20 };
    if (starts ("ui_slider-"))
        return { 10, 20 };
    if (starts ("ui_arrow"))
        return { 60, 40 };
    if (starts ("ui_bar-gradient"))
        return { 8, 60 };
    if (starts ("ui_bar-grey"))
        return { 16, 60 };
    if (starts ("ui_butn-bar"))
        return { 224, 96 };
    if (starts ("ui_butn-line") || starts ("ui_divider"))
        return { 2, 60 };
    // The prefix itself has 27 characters, so this test means "with some ending": such pieces are
    // strips, while the bare name gets the full background on the next test.
    if (starts ("share_scrollview_background") && n.length() > 27)
        return { 640, 40 };
    if (starts ("share_scrollview_background"))
        return { 640, 480 };
    if (starts ("share_TitleBar_Top"))
        return { 640, 88 };
    if (starts ("share_button_background"))
        return { 516, 72 };
    if (starts ("share_brushed_metal"))
        return { 256, 256 };
    if (starts ("share_CloseButton"))
        return { 58, 58 };
    // Catches the sharing names that none of the special cases above has claimed, so a new special
    // case belongs above this line.
    if (starts ("share"))
        return { 120, 120 };
    if (starts ("layer_bar"))
        return { 520, 60 };
    // "layer_layer_large" also begins with "layer_layer", so it is tested first; the plain "layer"
    // test comes last in this group.
    if (starts ("layer_layer_large"))
        return { 520, 180 };
    if (starts ("layer_layer") || starts ("layer_dim") || starts ("layerBackground"))
        return { 520, 120 };
    if (starts ("layer_name_bkgnd"))
        return { 300, 44 };
    if (starts ("layer_thumbnail"))
        return { 100, 100 };
    if (starts ("layer_grippers"))
        return { 24, 40 };
    if (starts ("layer"))
        return { 40, 40 };
    // The top and bottom middle pieces run along the other axis from the side ones, so they have
    // the two numbers exchanged. The remaining shadow names are corners and get a square.
    if (starts ("doc_shadow-cntr-B") || starts ("doc_shadow-cntr-T"))
        return { 8, 24 };
    if (starts ("doc_shadow-cntr"))
        return { 24, 8 };
    if (starts ("doc_shadow"))
        return { 24, 24 };
    if (starts ("box_small"))
        return { 200, 200 };
    if (starts ("box_big"))
        return { 544, 544 };
    if (starts ("BackgroundTile"))
        return { 128, 128 };
    if (starts ("HueSelection"))
        return { 360, 24 };
    if (starts ("mainScreen_bottom"))
        return { 8, 60 };
    if (starts ("swipe_dot"))
        return { 16, 16 };
    if (starts ("swipe_bars"))
        return { 60, 12 };
    if (starts ("crop-circle"))
        return { 40, 40 };
    if (starts ("Notify_Number"))
        return { 40, 40 };
    if (starts ("notifyTab"))
        return { 120, 44 };
    if (starts ("Phone_Layer"))
        return { 88, 88 };
    if (starts ("getPhotoLabel") || starts ("randomizeLabel"))
        return { 200, 40 };
    if (starts ("get-photo"))
        return { 200, 60 };
    if (starts ("Activity_Indicator"))
        return { 64, 64 };
    if (starts ("eyedropper_cursor"))
        return { 32, 32 };
    // A name that fits no rule still gets a usable square, so the function has an answer for every
    // name.
    return { 60, 60 };
}

// Chooses the painter for a name. Each block tests the name, paints and returns, so the first
// match decides and a general test must not move above a special one. Names that pass all the
// tests are drawn as icons at the end.
juce::Image drawInterfaceImage (const juce::String& n, int w, int h)
{
    // Sizes below 1 are raised to 1, so an image always exists. It starts out cleared, and what no
    // painter touches stays transparent. The software type keeps the pixels in plain memory, where
    // the grain below can be written directly.
    juce::Image img (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true, juce::SoftwareImageType());
    juce::Graphics g (img);
    const State st = stateOf (n);
    const float fw = (float) w, fh = (float) h;
    auto starts = [&n] (const char* p) { return n.startsWithIgnoreCase (p); };

    if (starts ("Quillmere_Wizard"))
    {
        drawWizardPage (g, w, h);
        return img;
    }
    if (starts ("eyedropper_cursor"))
    {
        drawDropperCursor (g, w, h);
        return img;
    }
    if (starts ("ui_rpanel") || starts ("ui_bpanel") || starts ("ui_inset"))
    {
        drawPanelSlice (g, n, w, h);
        return img;
    }
    // Matches the word anywhere in the name, not just at the front, so a name that mentions a
    // shadow ends here even if a later prefix would fit it as well.
    if (n.containsIgnoreCase ("shadow"))
    {
        drawShadow (g, n, w, h);
        return img;
    }
    if (starts ("ui_slider"))
    {
        drawSlider (g, n, w, h);
        return img;
    }
    // "tab-app-name" is taken here as a segment; the general "tab" test further down would
    // otherwise draw it as a plate with a sign.
    if (starts ("Button_") || starts ("seg_") || starts ("butn-style-bar") || starts ("tab-app-name") ||
        starts ("segment-button"))
    {
        drawSegment (g, n, w, h, st);
        return img;
    }
    if (has (n, "dialog") || starts ("BlueButton"))
    {
        // The two kinds share a block but not a painter: names that start with BlueButton become
        // round badges, the dialog names become wide plates.
        if (starts ("BlueButton"))
            drawCircleBadge (g, n, w, h, st);
        else
            drawDialogButton (g, n, w, h, st);
        return img;
    }
    if (has (n, "divider") || has (n, "breaker-bar") || has (n, "butn-line") || starts ("mainScreen_bottom") ||
        starts ("ui_bar-grey"))
    {
        const bool vertical = h > w;
        g.setColour (has (n, "active") ? accent : rim);
        // The line is two pixels thick and centred, but no wider than the canvas. On a canvas 2
        // wide it starts at 0 and fills it.
        if (vertical)
            g.fillRect (fw * 0.5f - 1.0f, 0.0f, juce::jmin (2.0f, fw), fh);
        else
            g.fillRect (0.0f, fh * 0.5f - 1.0f, fw, juce::jmin (2.0f, fh));
        // These two are whole bars rather than lines: the fill covers the line drawn just before
        // and leaves a one-pixel rim along the top.
        if (starts ("mainScreen") || starts ("ui_bar-grey"))
        {
            g.setColour (panel);
            g.fillAll();
            g.setColour (rim);
            g.fillRect (0.0f, 0.0f, fw, 1.0f);
        }
        return img;
    }
    if (has (n, "gradient"))
    {
        // The breaker runs from dark to light and the other gradients from light to dark, so the
        // breaker stands out when placed against them.
        if (has (n, "tab_breaker"))
        {
            g.setGradientFill (juce::ColourGradient (panelLo, 0, 0, panelHi, 0, fh, false));
            g.fillAll();
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (panelHi, 0, 0, panelLo, 0, fh, false));
            g.fillAll();
        }
        return img;
    }
    if (starts ("tab_breaker_bar_dot") || starts ("swipe_dot") || starts ("open_circle") || has (n, "Number-Circle") ||
        has (n, "Number_Circle"))
    {
        drawCircleBadge (g, n, w, h, st);
        return img;
    }
    if (starts ("check_box"))
    {
        const auto r = Rectangle<float> (fw, fh).reduced (3.0f);
        const bool circle = has (n, "circle");
        // A box counts as ticked only when it is active and not disabled. The same test is used
        // for fill, outline and tick, and the three must agree.
        g.setColour (st.active && ! st.disabled ? accent : panelLo);
        if (circle)
            g.fillEllipse (r);
        else
            g.fillRoundedRectangle (r, 4.0f);
        g.setColour (st.active && ! st.disabled ? accent : glyphDim);
        if (circle)
            g.drawEllipse (r, 1.5f);
        else
            g.drawRoundedRectangle (r, 4.0f, 1.5f);
        if (st.active && ! st.disabled)
            drawGlyph (g, Glyph::check, r.reduced (2.0f), juce::Colours::white);
        return img;
    }
    // Rows, bars, tabs and other plates share one painter: choose the colours, let a few names
    // change them or return early, then draw the panel and perhaps a sign on it.
    if (starts ("activity-window") || starts ("notifyTab") || starts ("layer_name_bkgnd") || starts ("sublayer_fx") ||
        starts ("layer_layer") || starts ("layer_bar") || starts ("layer_dim") || starts ("layerBackground") ||
        starts ("share_scrollview") || starts ("share_TitleBar") || starts ("ShareTableButton") ||
        starts ("share_button_background") || starts ("text-bar") || starts ("text-editor") || starts ("ui_butn-bar") ||
        starts ("get-photo") || starts ("Phone_Layer_Selected") || starts ("Phone_Layer_Background") ||
        starts ("Phone_Layer_Foreground") || starts ("tab") || starts ("Ellipse_New_Toolbar"))
    {
        const bool selected = st.active;
        // Activity windows and notification tabs are rounder, at 12 % of the shorter side against
        // 8 %: a plate 120 by 44 gets about 5.3 pixels instead of 3.5.
        const float radius = juce::jmin (fw, fh) * (starts ("activity") || starts ("notifyTab") ? 0.12f : 0.08f);
        // Selection mixes in some of the accent colour, 35 % at the top and 20 % at the bottom, so
        // the plate stays dark enough for pale signs and text.
        Colour top = selected ? panelHi.interpolatedWith (accent, 0.35f) : panelHi,
               bottom = selected ? panel.interpolatedWith (accent, 0.2f) : panel;
        // Slightly translucent, so that what lies under the window shows through a little.
        if (starts ("activity"))
        {
            top = top.withAlpha (0.92f);
            bottom = bottom.withAlpha (0.92f);
        }
        if (starts ("sublayer_fx"))
        {
            // Sub-layer rows carry dark names: a light plate keeps them legible.
            top = selected ? juce::Colour (0xffe4eef0) : juce::Colour (0xffdcdfe3);
            bottom = selected ? juce::Colour (0xffc8dde0) : juce::Colour (0xffc6cad0);
        }
        // A dimming layer is a flat translucent black over the whole canvas. It returns before the
        // panel is drawn, because a rounded plate would leave the corners undimmed.
        if (starts ("layer_dim"))
        {
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillAll();
            return img;
        }
        // The resting state is an empty picture on purpose of its size alone: the image is
        // returned fully transparent, and only other states get a plate.
        if (starts ("ShareTableButton_Normal"))
            return img;
        fillPanel (g, Rectangle<float> (fw, fh).reduced (1.0f), radius, top, bottom, true);
        if (starts ("tab") && selected)
        {
            g.setColour (accent);
            // A selected tab is marked by a three-pixel strip along the bottom, over the middle 70
            // % of its width.
            g.fillRect (Rectangle<float> (fw, fh).reduced (fw * 0.15f, 0).removeFromBottom (3.0f));
        }
        const Glyph gl = glyphOf (n);
        // Of the names in this block only these carry a sign, and only on canvases of at least 20
        // by 20. A name without a keyword gets no dot here. The box is a square of 60 % of the
        // height.
        if ((starts ("tab") || starts ("Phone_Layer") || starts ("Ellipse") || starts ("get-photo")) &&
            gl != Glyph::none && fh >= 20.0f && fw >= 20.0f)
            drawGlyph (g, gl, Rectangle<float> (fw, fh).withSizeKeepingCentre (fh * 0.6f, fh * 0.6f), glyphFor (st));
        return img;
    }
    if (starts ("box_") || starts ("drag-image-here"))
    {
        drawDropZone (g, n, w, h);
        return img;
    }
    if (starts ("BackgroundTile") || starts ("share_brushed_metal"))
    {
        g.fillAll (starts ("share") ? juce::Colour (0xff5a6068) : panelLo);
        // Fixed seeds make the grain the same on every run. The numbers are drawn pixel by pixel
        // in row order, so changing the loops changes the pattern.
        juce::Random rnd (starts ("share") ? 7 : 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rnd.nextInt (5) == 0)
                    img.setPixelAt (x, y, img.getPixelAt (x, y).brighter (rnd.nextFloat() * 0.12f));
        return img;
    }
    if (starts ("HueSelection"))
    {
        for (int x = 0; x < w; ++x)
        {
            // Each column gets one hue, from 0 up to just below 1 so that red is not repeated at
            // the end. At a width of 360 column 120 has hue 1/3, which is green.
            g.setColour (juce::Colour::fromHSV ((float) x / fw, 0.85f, 0.95f, 1.0f));
            g.fillRect (x, 0, 1, h);
        }
        return img;
    }
    if (starts ("Activity_Indicator"))
    {
        const auto c = Rectangle<float> (fw, fh).reduced (fw * 0.12f);
        for (int k = 0; k < 12; ++k)
        {
            // Twelve spokes, 30 degrees apart, start at the right and go clockwise; k = 3 points
            // straight down.
            const float a = (float) k * juce::MathConstants<float>::twoPi / 12.0f;
            Path p;
            p.startNewSubPath (c.getCentreX() + std::cos (a) * c.getWidth() * 0.25f,
                               c.getCentreY() + std::sin (a) * c.getHeight() * 0.25f);
            p.lineTo (c.getCentreX() + std::cos (a) * c.getWidth() * 0.48f,
                      c.getCentreY() + std::sin (a) * c.getHeight() * 0.48f);
            // The alpha climbs from 0.15 at k = 0 to 1.0 at k = 11, giving the wheel a tail that
            // suggests turning. The "Still" picture has twelve equal spokes at 0.6.
            g.setColour ((has (n, "Still") ? glyphColour : accent)
                             .withAlpha (has (n, "Still") ? 0.6f : 0.15f + 0.85f * (float) k / 11.0f));
            stroke (g, p, fw * 0.07f);
        }
        return img;
    }
    if (starts ("crop-circle"))
    {
        g.setColour (juce::Colours::white);
        g.fillEllipse (Rectangle<float> (fw, fh).reduced (fw * 0.2f));
        g.setColour (accent);
        g.drawEllipse (Rectangle<float> (fw, fh).reduced (fw * 0.2f), 2.0f);
        return img;
    }
    if (starts ("getPhotoLabel") || starts ("randomizeLabel"))
    {
        g.setColour (glyphColour);
        g.setFont (juce::Font (fh * 0.55f));
        g.drawText (starts ("get") ? "Get Photo" : "Randomize", Rectangle<float> (fw, fh),
                    juce::Justification::centred);
        return img;
    }
    if (starts ("funStuffrotate"))
    {
        g.setColour (accent.withAlpha (0.8f));
        Path p;
        // Angles count from the top, so the arc covers 2.2 radians to either side of it, about 252
        // degrees in all, and stays open at the bottom.
        p.addCentredArc (fw * 0.5f, fh * 0.5f, fw * 0.42f, fw * 0.42f, 0.0f, -2.2f, 2.2f, true);
        stroke (g, p, fw * 0.04f);
        const auto end = p.getCurrentPosition();
        stroke (g, arrowHead (end.x, end.y, fw * 0.06f, 2.2f + 1.57f), fw * 0.04f);
        return img;
    }

    if (starts ("tool_arrowL") || starts ("tool_arrowR"))
    {
        // Scroll arrows beside a row: a bare chevron, lit on a round plate under the mouse so the
        // hover reads against the row's dark band, turquoise while pressed.
        const auto bounds = Rectangle<float> (fw, fh);
        // An arrow at rest has no plate at all. If a name carries both states, active decides the
        // colours here, as it does for the chevron in glyphFor.
        if (st.hover || st.active)
        {
            g.setColour (st.active ? panelLo : panelHi.brighter (0.25f));
            g.fillEllipse (bounds.reduced (fw * 0.1f));
            g.setColour (st.active ? accent.withAlpha (0.7f) : rim.brighter (0.4f));
            g.drawEllipse (bounds.reduced (fw * 0.1f), juce::jmax (1.0f, fw * 0.03f));
        }
        drawGlyph (g, starts ("tool_arrowL") ? Glyph::arrowLeft : Glyph::arrowRight, bounds.reduced (fw * 0.18f),
                   glyphFor (st));
        return img;
    }

    // Everything else is an icon: buttons get a panel behind the glyph, tab and tool icons do not.
    const bool background = starts ("butn") || starts ("tool_button") || starts ("tool_main_button") ||
                            starts ("tool_pan") || starts ("FunStuff") || starts ("share_") || starts ("buttonArrow") ||
                            starts ("tool_M_") || starts ("Phone_Layer");
    // The flag chooses between a raised plate with a smaller sign and a bare, larger sign. It has
    // to be widened above when a new family of buttons should get plates.
    drawIconButton (g, n, w, h, st, background);
    return img;
}

// Paints the icon in layers: shadow, plate, wear, ring and letter. Measures are fractions of the
// size, and the number of random draws does not depend on it, so specks and scratches fall in the
// same relative places at each size.
juce::Image drawAppIcon (int size)
{
    juce::Image img (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (img);
    const float s = (float) size;
    // A margin of 6 % leaves room for the shadow, which is shifted down by 1.5 %.
    const auto r = Rectangle<float> (s, s).reduced (s * 0.06f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (r.translated (0, s * 0.015f), s * 0.2f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff343a40), 0, r.getY(), juce::Colour (0xff16181b), 0,
                                             r.getBottom(), false));
    g.fillRoundedRectangle (r, s * 0.2f);

    // A weathered plate: scattered specks and scratches over the dark face.
    juce::Random rnd (2026);
    // The clip keeps specks and scratches inside the rounded plate. Saving and restoring around it
    // matters, because the letter gets a clip of its own later and clips only ever shrink.
    g.saveState();
    Path clip;
    clip.addRoundedRectangle (r, s * 0.2f);
    g.reduceClipRegion (clip);
    for (int i = 0; i < 900; ++i)
    {
        const float x = r.getX() + rnd.nextFloat() * r.getWidth(), y = r.getY() + rnd.nextFloat() * r.getHeight();
        // Multiplying two random numbers favours small values, so fine specks are common and large
        // ones rare. Sizes run from 0.2 to 0.8 % of the icon, about 2 to 8 pixels at 1024.
        const float d = s * 0.002f * (1.0f + 3.0f * rnd.nextFloat() * rnd.nextFloat());
        g.setColour (juce::Colours::white.withAlpha (0.03f + 0.08f * rnd.nextFloat()));
        g.fillEllipse (x, y, d, d);
    }
    for (int i = 0; i < 40; ++i)
    {
        Path p;
        const float x = r.getX() + rnd.nextFloat() * r.getWidth(), y = r.getY() + rnd.nextFloat() * r.getHeight();
        p.startNewSubPath (x, y);
        // A scratch may run up to 25 % of the size sideways but only 6 % up or down, so the
        // scratches tend to lie flat. These draws use the same generator as the specks; adding one
        // here also changes the wear on the letter.
        p.lineTo (x + (rnd.nextFloat() - 0.5f) * s * 0.5f, y + (rnd.nextFloat() - 0.5f) * s * 0.12f);
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.06f * rnd.nextFloat()));
        g.strokePath (p, juce::PathStrokeType (s * 0.0015f));
    }
    g.restoreState();

    // The mark: a turquoise "T" with a worn edge, over a ring.
    g.setColour (accent.withAlpha (0.25f));
    g.drawEllipse (r.reduced (s * 0.16f), s * 0.03f);
    Path t;
    // The bar spans 28 to 72 % of the width and the stem 44.5 to 55.5 %, both centred on 50 %. As
    // one path they share a single gradient and serve together as the clip below.
    t.addRoundedRectangle (s * 0.28f, s * 0.28f, s * 0.44f, s * 0.11f, s * 0.03f);
    t.addRoundedRectangle (s * 0.445f, s * 0.28f, s * 0.11f, s * 0.46f, s * 0.03f);
    g.setGradientFill (juce::ColourGradient (accentHi, 0, s * 0.28f, accent.darker (0.2f), 0, s * 0.74f, false));
    g.fillPath (t);
    g.saveState();
    g.reduceClipRegion (t);
    for (int i = 0; i < 500; ++i)
    {
        // Positions are drawn over the letter's whole bounding box; specks that miss the strokes
        // are cut off by the clip, so fewer than 500 show.
        const float x = s * (0.28f + 0.44f * rnd.nextFloat()), y = s * (0.28f + 0.46f * rnd.nextFloat());
        const float d = s * 0.003f * (1.0f + 4.0f * rnd.nextFloat() * rnd.nextFloat());
        // The specks use the dark colour of the plate's lower end, so they look like spots where
        // the letter has worn away.
        g.setColour (juce::Colour (0xff16181b).withAlpha (0.25f + 0.5f * rnd.nextFloat()));
        g.fillEllipse (x, y, d, d);
    }
    g.restoreState();
    return img;
}

juce::Image drawPresetPlaceholder (const juce::String& title, int width, int height)
{
    juce::Image img (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (img);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6b5f4e), 0, 0, juce::Colour (0xff2a2622), (float) width,
                                             (float) height, false));
    g.fillAll();
    // Seeding from the title's hash gives a preset the same blots on every run and lets different
    // titles look different.
    juce::Random rnd (title.hashCode());
    for (int i = 0; i < 300; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.1f + 0.3f * rnd.nextFloat()));
        // Blots measure 1 to 6 pixels, mostly near the small end, and do not grow with the
        // picture.
        const float d = 1.0f + 5.0f * rnd.nextFloat() * rnd.nextFloat();
        g.fillEllipse (rnd.nextFloat() * (float) width, rnd.nextFloat() * (float) height, d, d);
    }
    g.setColour (juce::Colours::black);
    // Whole-number division sets the frame: a width of 300 gives 10 pixels, while 40 gives 1 and
    // is raised to 2.
    g.drawRect (0, 0, width, height, juce::jmax (2, width / 30));
    return img;
}
} // namespace twgen
