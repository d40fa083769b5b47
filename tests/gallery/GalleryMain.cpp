/*
 * Runs the gallery as a JUCE application: sections registered during static initialisation are
 * sorted, filtered and built by GalleryContent, which goes either into a scrolling window or into
 * a PNG drawn off screen. The command line decides which, in initialise; the list and screenshot
 * paths quit without opening a window. Scratch folders asked for along the way share one temporary
 * root, which shutdown deletes after the window and its sections are gone.
 */
#include "Gallery.h"
#include "imagecore/pixels/SxImage.h"
#include "tests/support/AppWiring.h"
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

std::vector<GallerySection>& gallerySections()
{
    // Built at the first call, because registrars in other source files run during static
    // initialisation in no fixed order and need the list to exist.
    static std::vector<GallerySection> sections;
    return sections;
}

namespace
{
juce::File& galleryScratchRoot()
{
    // An empty File means that no folder has been made yet; galleryScratchFolder and shutdown both
    // test for that.
    static juce::File root;
    return root;
}
} // namespace

juce::File galleryScratchFolder (const juce::String& name)
{
    auto& root = galleryScratchRoot();
    if (root == juce::File())
    {
        std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("tw-gallery-XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        // mkdtemp writes the unique name over the X characters in place, so the path needs a
        // mutable buffer and holds the real folder name afterwards.
        if (mkdtemp (pattern.data()) != nullptr)
            root = juce::File (juce::String (pattern));
    }
    auto folder = root.getChildFile (name);
    folder.createDirectory();
    return folder;
}

namespace
{
// Lays the sections out in rows, each under its title, wrapping at the content width.
class GalleryContent : public juce::Component
{
public:
    GalleryContent (const juce::String& filter, int contentWidth)
    {
        // Sorts a copy, so the shared registry keeps its registration order, which is the order
        // --list prints.
        auto sections = gallerySections();
        std::sort (sections.begin(), sections.end(),
                   [] (const GallerySection& a, const GallerySection& b) { return a.title < b.title; });
        for (auto& section : sections)
        {
            if (filter.isNotEmpty() && ! section.title.containsIgnoreCase (filter))
                continue;
            auto component = section.make();
            if (component == nullptr)
                continue;
            // Passing a reference leaves ownership with entries; moving the unique_ptr there does
            // not move the component itself, so the parent's pointer stays valid.
            addAndMakeVisible (*component);
            entries.push_back ({ section.title, std::move (component) });
        }
        layOut (contentWidth);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2b2e33));
        g.setFont (14.0f);
        for (auto& e : entries)
        {
            g.setColour (juce::Colour (0xffdfe3e6));
            g.drawText (e.title, e.component->getX(), e.component->getY() - titleHeight, e.component->getWidth() + 200,
                        titleHeight, juce::Justification::centredLeft, false);
            g.setColour (juce::Colour (0x40ffffff));
            // One pixel outside the section, because children paint over their parent and would
            // hide a frame drawn on their own bounds.
            g.drawRect (e.component->getBounds().expanded (1));
        }
    }

    int count() const noexcept { return (int) entries.size(); }

private:
    static constexpr int margin = 16, titleHeight = 22;

    void layOut (int contentWidth)
    {
        int x = margin, y = margin + titleHeight, rowHeight = 0, widest = 0;
        for (auto& e : entries)
        {
            const int w = juce::jmax (1, e.component->getWidth()), h = juce::jmax (1, e.component->getHeight());
            // The first test keeps an over-wide section at the start of its row instead of leaving
            // an empty row. With width 1400 the limit is 1384: after a 440 wide section x is 472,
            // so 900 more fits (1372) and 920 wraps (1392).
            if (x > margin && x + w > contentWidth - margin)
            {
                x = margin;
                y += rowHeight + margin + titleHeight;
                rowHeight = 0;
            }
            e.component->setTopLeftPosition (x, y);
            x += juce::jmax (w, 120) + margin;
            rowHeight = juce::jmax (rowHeight, h);
            widest = juce::jmax (widest, x);
        }
        // widest includes the right margin, so a 1500 wide section stretches the content to 1532.
        setSize (juce::jmax (contentWidth, widest), y + rowHeight + margin);
    }

    struct Entry
    {
        juce::String title;
        std::unique_ptr<juce::Component> component;
    };
    std::vector<Entry> entries;
};

class GalleryWindow : public juce::DocumentWindow
{
public:
    GalleryWindow (const juce::String& filter)
        : juce::DocumentWindow ("Tarnishworks control gallery", juce::Colours::black, allButtons)
    {
        auto* viewport = new juce::Viewport();
        viewport->setViewedComponent (new GalleryContent (filter, 1400), true);
        // The window owns the viewport, which owns the content; false keeps the window from
        // resizing to fit it.
        setContentOwned (viewport, false);
        setUsingNativeTitleBar (true);
        setResizable (true, false);
        centreWithSize (1440, 900);
        setVisible (true);
    }
    void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

class GalleryApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Tarnishworks Gallery"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    // --list                      prints the section titles
    // --screenshot FILE.png       draws the whole gallery off screen into FILE.png and quits
    // --section TEXT              shows only sections whose title contains TEXT
    // --width N                   content width for the screenshot (default 1400)
    void initialise (const juce::String&) override
    {
        sxConfigurePixelAllocator();
        tw::test::wireApplicationLibraries();
        const auto args = getCommandLineParameterArray();
        juce::String screenshot, filter;
        // The option's value is clamped below; text without a number reads as 0 and so gives 200.
        int width = 1400;
        for (int i = 0; i < args.size(); ++i)
        {
            if (args[i] == "--list")
            {
                for (auto& s : gallerySections())
                    std::cout << s.title << "\n";
                quit();
                return;
            }
            if (args[i] == "--screenshot" && i + 1 < args.size())
                screenshot = args[++i];
            else if (args[i] == "--section" && i + 1 < args.size())
                filter = args[++i];
            else if (args[i] == "--width" && i + 1 < args.size())
                width = juce::jlimit (200, 8000, args[++i].getIntValue());
        }
        if (screenshot.isNotEmpty())
        {
            // A relative name is resolved against the working directory, an absolute one is taken
            // as it is; the result becomes the exit code.
            setApplicationReturnValue (
                takeScreenshot (juce::File::getCurrentWorkingDirectory().getChildFile (screenshot), filter, width));
            quit();
            return;
        }
        window = std::make_unique<GalleryWindow> (filter);
    }

    void shutdown() override
    {
        // The window goes first, so that none of its sections is alive when the folder with their
        // files is deleted.
        window.reset();
        if (galleryScratchRoot() != juce::File())
            galleryScratchRoot().deleteRecursively();
    }

private:
    static int takeScreenshot (const juce::File& file, const juce::String& filter, int width)
    {
        GalleryContent content (filter, width);
        if (content.count() == 0)
        {
            std::cerr << "No gallery section matches \"" << filter << "\"\n";
            return 1;
        }
        const auto image = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
        // FileOutputStream opens an existing file at its end, so without this the new picture
        // would be appended to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "Could not write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "Wrote " << content.count() << " sections to " << file.getFullPathName() << "\n";
        return 0;
    }

    std::unique_ptr<GalleryWindow> window;
};
} // namespace

START_JUCE_APPLICATION (GalleryApplication)
