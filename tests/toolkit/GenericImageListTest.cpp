/*
 * Drives the thumbnail grid by calling clicks and selections directly on a list, then reading its
 * public fields and child components back as positions, names and pixels. A list is filled from a
 * pack file, a database or a bare item count, and rebuild turns that into buttons. Reports to the
 * callback are deferred, so tests deliver them with handleUpdateNowIfNeeded. The pack override and
 * the named image cache are static and outlive a test, which is why tests with a pack switch the
 * reader, drop the index and clear cached names before they build.
 */
#include "PopupTestHost.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/resources/ImageStore.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxNamedImageCache.h"
#include "imagecore/resources/SxResourcePack.h"
#include "resources/gen/PackWriter.h"
#include "support/TestSupport.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/ImageListModal.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxImageListRows.h"
#include "toolkit/SxImageListVariants.h"
#include "toolkit/SxScroller.h"
#include <gtest/gtest.h>

using tw::test::PopupTestHost;

namespace
{
// Encodes a picture of one flat colour as a PNG in memory. PNG is lossless, so a test can sample a
// point inside the picture and compare it exactly.
std::vector<uint8_t> pngOf (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), c);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The two pointers form a begin and end range, so the vector copies the encoded bytes. The
    // copy is needed because out and its buffer are gone once the function returns.
    return { (const uint8_t*) out.getData(), (const uint8_t*) out.getData() + out.getDataSize() };
}

// Keeps what the list reports, in order of arrival. Both vectors grow by one per report, so
// lists[i] and indices[i] belong to the same call; the component pointers are borrowed.
struct ListRecorder : public GenericImageListCallback
{
    void imageChosen (juce::Component* list, int index) override
    {
        lists.push_back (list);
        indices.push_back (index);
    }
    std::vector<juce::Component*> lists;
    std::vector<int> indices;
};

// Every test gets a pack of its own with one thumbnail list ("Thumbs": three coloured items and
// one that does not decode) and an empty named cache for those names.
class ImageListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        twpack::Entry thumbs { "Thumbs", {}, {}, false };
        // Items are written with their .png extension, while selection and the cache use the names
        // without it.
        thumbs.items.push_back ({ "Overlay_01.png", pngOf (8, 8, juce::Colours::red) });
        thumbs.items.push_back ({ "Overlay_02.png", pngOf (8, 8, juce::Colours::green) });
        thumbs.items.push_back ({ "Overlay_03.png", pngOf (8, 8, juce::Colours::blue) });
        // Plain text without a PNG signature, so decoding fails while the item still counts: the
        // list has 4 items, not 3.
        thumbs.items.push_back ({ "Broken.png", { 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e' } });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // pack that was not written.
        ASSERT_TRUE (twpack::writePackFile (temp.file ("pack.bin"), { thumbs }, 0));
        // The file has to be complete before the override names it. The index is dropped after the
        // switch, so that nothing read from an earlier pack is used for this one.
        SxResourcePack::setPackFileOverride (temp.file ("pack.bin"));
        SxResourcePack::forgetIndex();
        // Pictures cached by an earlier test would be shown in place of this pack's. Both
        // spellings are cleared, for the first item ThumbsOverlay_01 and Overlay_01.
        for (const char* n : { "Overlay_01", "Overlay_02", "Overlay_03", "Broken" })
        {
            SxNamedImageCache::removeImagesNamed (juce::String ("Thumbs") + n);
            SxNamedImageCache::removeImagesNamed (n);
        }
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the reader is turned away from the
        // pack while temp still exists.
        SxResourcePack::setPackFileOverride ({});
        SxResourcePack::forgetIndex();
    }

    // An inline list over the pack's "Thumbs", built at the given size.
    static std::unique_ptr<GenericImageList> inlineList (int w, int h, int columns = 3)
    {
        // Size, source and columns are set before rebuild, because the grid is laid out from them
        // then and a second rebuild of a built list changes nothing. Writing columns directly
        // avoids the rebuild that setColumnCount brings.
        auto list = std::make_unique<GenericImageList> (false, false, juce::String(), false);
        list->setSize (w, h);
        list->setImageSource ("Thumbs", {});
        list->columns = columns;
        list->rebuild();
        return list;
    }

    tw::test::TempFolder temp;
};

// An inline list over count compiled-in items without data: empty buttons, real geometry.
std::unique_ptr<GenericImageList> blankList (int w, int columns, int count)
{
    auto list = std::make_unique<GenericImageList> (false, false, juce::String(), false);
    list->setSize (w, 300);
    // With no image source set, the count written here by hand stands as the number of cells.
    list->imageCount = count;
    list->columns = columns;
    list->rebuild();
    return list;
}

// Gives the component that carries the cells inside the scroller, or null while the list has no
// scroller. The tests check for null before they measure it.
juce::Component* contentOf (GenericImageList& list)
{
    return list.scroller != nullptr ? list.scroller->getViewedComponent() : nullptr;
}
} // namespace

TEST (GenericImageList, LaysOutTheGridForWidthsColumnsAndCounts)
{
    // A spot check of one cell. A case names the cells that matter, such as the first of a new
    // row, and leaves the rest out.
    struct Placed
    {
        size_t index;
        juce::Point<int> at;
    };
    struct Case
    {
        int width, columns, count;
        int thumb, gap, contentHeight;
        std::vector<Placed> placed;
    };
    // The thumbnail size is (width - 16) / columns - 12 in whole numbers: 254 and 3 give 238 / 3 =
    // 79, less 12 is 67. The gap is the width left over, shared among columns + 1 places: (254 -
    // 201) / 4 = 13. Cells step by thumbnail plus gap, so columns start at 13, 93 and 173, and the
    // content height is 5 plus 80 for each row.
    const Case cases[] = {
        // Ten items in three columns: rows at 5, 85, 165, 245 and one gap below the last row.
        { 254, 3, 10, 67, 13, 325, { { 0, { 13, 5 } }, { 1, { 93, 5 } }, { 3, { 13, 85 } }, { 9, { 13, 245 } } } },
        // Nine items fill three rows exactly.
        { 254, 3, 9, 67, 13, 245, { { 0, { 13, 5 } }, { 8, { 173, 165 } } } },
        // No column count: one column.
        { 254, 0, 2, 226, 14, 485, { { 0, { 14, 5 } }, { 1, { 14, 245 } } } },
        { 300, 4, 5, 59, 12, 147, { { 1, { 83, 5 } }, { 3, { 225, 5 } }, { 4, { 12, 76 } } } },
        // One item in a row with room to spare: one gap below it.
        { 120, 2, 1, 40, 13, 58, { { 0, { 13, 5 } } } },
        { 254, 3, 0, 67, 13, 5, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (
            juce::String::formatted ("width %d, columns %d, count %d", c.width, c.columns, c.count).toStdString());
        auto list = blankList (c.width, c.columns, c.count);
        EXPECT_EQ (list->thumbSize, c.thumb);
        // A column count of 0 is expected to be raised to 1 in the field itself, so later readers
        // of columns see a usable number.
        EXPECT_EQ (list->columns, juce::jmax (1, c.columns));
        ASSERT_EQ ((int) list->buttons.size(), c.count);
        for (const auto& p : c.placed)
        {
            EXPECT_EQ (list->buttons[p.index]->getPosition(), p.at) << "button " << p.index;
            EXPECT_EQ (list->buttons[p.index]->getWidth(), c.thumb);
            // Buttons are named after their index as text, starting from 0.
            EXPECT_EQ (list->buttons[p.index]->getName(), juce::String ((int) p.index));
        }
        // The gap can be measured this way only where button 1 sits to the right of button 0. With
        // one column it starts the next row instead.
        if (c.count >= 2 && c.columns > 1)
        {
            EXPECT_EQ (list->buttons[1]->getX() - list->buttons[0]->getRight(), c.gap);
        }
        ASSERT_NE (contentOf (*list), nullptr);
        EXPECT_EQ (contentOf (*list)->getHeight(), c.contentHeight);
        EXPECT_EQ (contentOf (*list)->getWidth(), c.width);
        // The frame starts around item 0 with 3 px to spare on each side. With no items there is
        // no button to compare it with.
        if (c.count > 0)
        {
            EXPECT_EQ (list->selectionFrame->getBounds(), list->buttons[0]->getBounds().expanded (3));
        }
    }
}

TEST (GenericImageList, ScrollsTheGridAndRemembersWhereAChoiceSits)
{
    auto list = blankList (254, 3, 30); // ten rows of 80 px in a 300 px view
    auto* content = contentOf (*list);
    ASSERT_NE (content, nullptr);
    EXPECT_GT (content->getHeight(), list->scroller->getHeight());
    EXPECT_TRUE (list->scroller->isVerticalScrollBarShown());
    EXPECT_FALSE (list->scroller->isHorizontalScrollBarShown());

    // The content is 5 + 10 * 80 = 805 px high, so 200 is well within the scroll range and is
    // taken as given, not clamped.
    list->scroller->setViewPosition (0, 200);
    EXPECT_EQ (list->scroller->getViewPositionY(), 200);

    // Item 27 (row 9, top 5 + 9 * 80 = 725): the panel is to open a row and a half above it.
    list->selectImageIndex (27);
    // The 100 px are one thumbnail of 67 and half of another, 67 / 2 = 33, which leaves 625.
    EXPECT_EQ (list->savedViewPosition, juce::Point<int> (0, 725 - (67 + 33)));
    EXPECT_EQ (list->selectionFrame->getPosition(), list->buttons[27]->getPosition() - juce::Point<int> (3, 3));
    // Near the top the panel opens at the very top.
    list->selectImageIndex (1);
    // Item 1 has its top at 5, and 5 - 100 would be negative, so the saved position stops at 0.
    EXPECT_EQ (list->savedViewPosition, juce::Point<int> (0, 0));
    // A click remembers the current scroll position instead.
    list->scroller->setViewPosition (0, 160);
    // Item 4 has its top at 85, which selectImageIndex would turn into a saved position of 0. The
    // expected 160 therefore shows that a click takes the scroller's position, not the item's.
    list->buttonClicked (list->buttons[4]);
    EXPECT_EQ (list->savedViewPosition, juce::Point<int> (0, 160));
}

TEST_F (ImageListFixture, SelectsByNameWithEitherSeparatorAndAnyCase)
{
    auto list = inlineList (254, 300);
    ASSERT_EQ (list->imageCount, 4);
    struct Case
    {
        const char* name;
        int index;
    };
    // The lookup takes the last part of a path, cut at either slash, and ignores extension and
    // case, so a .JPG path finds an item stored as .png. A name that matches nothing falls back to
    // item 0.
    const Case cases[] = {
        { "Overlay_02", 1 },
        { "overlay_03", 2 },
        { "C:\\Textures\\Grunge\\OVERLAY_02.JPG", 1 },
        { "/home/someone/Textures/Overlay_03.jpg", 2 },
        { "Textures/Overlay_01.png", 0 },
        { "Overlay_03", 2 },
        { "no such texture", 0 },
    };
    for (const auto& c : cases)
    {
        // No case expects item 3. Starting from it makes a lookup that changes nothing fail, also
        // for the names that lead to item 0.
        list->selectImageIndex (3);
        list->selectImageNamed (c.name);
        EXPECT_EQ (list->selectedIndex, c.index) << c.name;
        EXPECT_EQ (list->selectionFrame->getPosition(),
                   list->buttons[(size_t) c.index]->getPosition() - juce::Point<int> (3, 3))
            << c.name;
    }
}

TEST_F (ImageListFixture, ReportsAChoiceOnlyAfterTheClickHasBeenHandled)
{
    auto list = inlineList (254, 300);
    ListRecorder recorder;
    list->callback = &recorder;

    // The click updates selectedIndex and the frame at once but leaves the report to an
    // asynchronous update. handleUpdateNowIfNeeded runs that pending update on the spot, so the
    // test needs no message loop.
    list->buttonClicked (list->buttons[2]);
    EXPECT_TRUE (recorder.indices.empty()); // not inside the click
    EXPECT_EQ (list->selectedIndex, 2);
    EXPECT_EQ (list->selectionFrame->getPosition(), list->buttons[2]->getPosition() - juce::Point<int> (3, 3));
    list->handleUpdateNowIfNeeded();
    ASSERT_EQ (recorder.indices, std::vector<int> ({ 2 }));
    EXPECT_EQ (recorder.lists[0], list.get());

    // The chosen thumbnail again: reported again.
    list->buttonClicked (list->buttons[2]);
    list->handleUpdateNowIfNeeded();
    // Choosing the selected item again is not filtered out, so a callback has to cope with the
    // same index twice in a row.
    EXPECT_EQ (recorder.indices, std::vector<int> ({ 2, 2 }));

    // Without a callback nothing is reported and nothing breaks.
    list->callback = nullptr;
    list->buttonClicked (list->buttons[0]);
    list->handleUpdateNowIfNeeded();
    EXPECT_EQ (recorder.indices.size(), 2u);
}

TEST_F (ImageListFixture, ShowsThePacksThumbnailsAndAnEmptyCellForOneThatDoesNotDecode)
{
    auto list = inlineList (254, 300);
    ASSERT_EQ (list->buttons.size(), 4u);
    const juce::Colour expected[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
    for (int i = 0; i < 3; ++i)
    {
        auto* button = dynamic_cast<juce::ImageButton*> (list->buttons[(size_t) i]);
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (button->getNormalImage().isValid()) << i;
        // The comparison includes alpha, so the picture must arrive opaque as well as in the right
        // colour.
        EXPECT_EQ (button->getNormalImage().getPixelAt (4, 4).getARGB(), expected[i].getARGB()) << i;
    }
    auto* broken = dynamic_cast<juce::ImageButton*> (list->buttons[3]);
    EXPECT_FALSE (broken->getNormalImage().isValid());

    // The empty cell can still be chosen.
    ListRecorder recorder;
    list->callback = &recorder;
    list->buttonClicked (broken);
    list->handleUpdateNowIfNeeded();
    EXPECT_EQ (recorder.indices, std::vector<int> ({ 3 }));

    // Thumbnails are decoded once and kept under list name + item name.
    EXPECT_TRUE (SxNamedImageCache::getFromName ("ThumbsOverlay_02").isValid());
}

// A long list decoded ahead of its cells: every cell shows its own item, the items that do not
// decode (here every seventh) are empty cells, and one already in the cache is used as it is.
TEST (GenericImageList, EveryCellOfALongListShowsItsOwnThumbnail)
{
    tw::test::TempFolder temp;
    constexpr int count = 60;
    // Gives each item a colour of its own, so a picture in the wrong cell is noticed. The channels
    // stay within a byte up to the last item: 59 * 4 = 236 and 255 - 59 * 3 = 78.
    auto colourOf = [] (int i) { return juce::Colour ((juce::uint8) (i * 4), (juce::uint8) (255 - i * 3), 77); };
    twpack::Entry longList { "LongThumbs", {}, {}, false };
    for (int i = 0; i < count; ++i)
    {
        const juce::String name = "Item_" + juce::String (i) + ".png";
        // Picks items 3, 10, 17 and so on up to 59. Item 11 leaves a remainder of 4, so it has a
        // proper picture in the pack besides the one put in the cache.
        if (i % 7 == 3)
            longList.items.push_back ({ name.toStdString(), { 'b', 'r', 'o', 'k', 'e', 'n', '!' } });
        else
            longList.items.push_back ({ name.toStdString(), pngOf (6, 6, colourOf (i)) });
    }
    ASSERT_TRUE (twpack::writePackFile (temp.file ("long.bin"), { longList }, 0));
    SxResourcePack::setPackFileOverride (temp.file ("long.bin"));
    SxResourcePack::forgetIndex();
    // The names are cleared first and item 11 is added afterwards; the other way round this loop
    // would remove the prepared picture.
    for (int i = 0; i < count; ++i)
        SxNamedImageCache::removeImagesNamed ("LongThumbsItem_" + juce::String (i));
    // Item 11 is already known, in a colour of its own.
    juce::Image known (juce::Image::ARGB, 6, 6, true);
    known.clear (known.getBounds(), juce::Colours::orange);
    SxNamedImageCache::addImageToCache (known, "LongThumbsItem_11");

    GenericImageList list (false, false, juce::String(), false);
    list.setSize (254, 300);
    list.setImageSource ("LongThumbs", {});
    list.columns = 3;
    list.rebuild();
    ASSERT_EQ (list.buttons.size(), (size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto* button = dynamic_cast<juce::ImageButton*> (list.buttons[(size_t) i]);
        ASSERT_NE (button, nullptr);
        if (i % 7 == 3)
        {
            // A broken item keeps its cell, so the items after it do not move up and button i
            // still belongs to item i.
            EXPECT_FALSE (button->getNormalImage().isValid()) << i;
            continue;
        }
        ASSERT_TRUE (button->getNormalImage().isValid()) << i;
        // From the pack, item 11 would show (44, 222, 77). Orange proves that the cached picture
        // took precedence.
        const auto expected = i == 11 ? juce::Colours::orange : colourOf (i);
        EXPECT_EQ (button->getNormalImage().getPixelAt (3, 3).getARGB(), expected.getARGB()) << i;
    }
    // This test has no fixture, so it puts the pack reader back itself.
    SxResourcePack::setPackFileOverride ({});
    SxResourcePack::forgetIndex();
}

TEST_F (ImageListFixture, AMissingPackOrEntryGivesAnEmptyGrid)
{
    // Two ways to find nothing: a readable pack without the requested entry, then a path where no
    // pack was written.
    for (const bool packExists : { true, false })
    {
        if (! packExists)
        {
            SxResourcePack::setPackFileOverride (temp.file ("no-such-pack.bin"));
            SxResourcePack::forgetIndex();
        }
        auto list = std::make_unique<GenericImageList> (false, false, juce::String(), false);
        list->setSize (254, 300);
        list->setImageSource (packExists ? "NoSuchEntry" : "Thumbs", {});
        list->columns = 3;
        list->rebuild();
        EXPECT_EQ (list->imageCount, 0);
        EXPECT_TRUE (list->buttons.empty());
        // From here on the calls must cope with a list that has no buttons. The name lookup stays
        // at 0, index 5 has no cell, and the column change and the reload both lay out an empty
        // grid again.
        list->selectImageNamed ("Overlay_01");
        EXPECT_EQ (list->selectedIndex, 0);
        list->selectImageIndex (5);
        list->setColumnCount (4);
        list->reloadImages();
        EXPECT_TRUE (list->buttons.empty());
    }
}

TEST_F (ImageListFixture, ChangingTheColumnCountRebuildsAndKeepsTheChoice)
{
    auto list = inlineList (254, 300);
    list->selectImageIndex (2);
    list->setColumnCount (4);
    EXPECT_EQ (list->columns, 4);
    // Whole-number division applies here too: 238 / 4 = 59, less 12 gives 47. The cells move with
    // the new size, so the frame is compared with where button 2 sits now.
    EXPECT_EQ (list->thumbSize, (254 - 16) / 4 - 12);
    EXPECT_EQ (list->selectedIndex, 2);
    ASSERT_EQ (list->buttons.size(), 4u);
    EXPECT_EQ (list->selectionFrame->getPosition(), list->buttons[2]->getPosition() - juce::Point<int> (3, 3));
}

//==============================================================================
namespace
{
// Gives each test a database under a random name, so entries written by one test are not found by
// another. A list reads from it when db is passed as the second argument of setImageSource.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GenericAppServices::getInstance().getApplicationDataFolder().createDirectory();
        db = "imagelist-" + juce::String (juce::Random::getSystemRandom().nextInt64()) + ".db";
    }
    // With a random name per test, a file that stayed behind would never be reused, so it is
    // deleted here.
    void TearDown() override { juce::File (ImageStore::getDatabaseFile (db)).deleteFile(); }

    static SxImageRgbaBytes solid (juce::uint32 pixel)
    {
        SxImageRgbaBytes image (6, 6);
        // The bound is 6 * 6 pixels and has to change together with the image size.
        for (int i = 0; i < 36; ++i)
            image.pixels[i] = pixel;
        return image;
    }
    // Returns transparent black for a null button, for another type of button and for one without
    // a picture. Callers compare with juce::Colour() to ask whether a cell is empty.
    static juce::Colour centreOf (juce::Button* b)
    {
        auto* button = dynamic_cast<juce::ImageButton*> (b);
        return button != nullptr && button->getNormalImage().isValid() ? button->getNormalImage().getPixelAt (3, 3)
                                                                       : juce::Colour();
    }

    juce::String db;
};
} // namespace

TEST_F (StoreFixture, ADamagedEntryIsAnEmptyCellAndAMissNameSelectsNothing)
{
    ImageStore::storeRgbaImage (solid (0x102030ffu), "good", "thumbs", db);
    const char junk[] = "this is not a stored image at all";
    ImageStore::storeValue (junk, (int) sizeof (junk), "damaged", "thumbs", db);

    GenericImageList list (false, false, {}, false);
    list.setSize (254, 300);
    list.setImageSource ("thumbs", db);
    list.columns = 3;
    list.rebuild();
    ASSERT_EQ (list.imageCount, 2);
    // The order in which the store lists its names is left open. With two entries, 1 - good is the
    // other one.
    int good = list.names[0] == "good" ? 0 : 1;
    EXPECT_NE (centreOf (list.buttons[(size_t) good]), juce::Colour());
    EXPECT_EQ (centreOf (list.buttons[(size_t) (1 - good)]), juce::Colour());

    // With a store, names compare whole, and a miss selects nothing and hides the frame.
    list.selectImageNamed ("GOOD");
    EXPECT_EQ (list.selectedIndex, good);
    // Case is ignored here as well, but folder and extension are not stripped as they are for a
    // pack list, so this name misses although its last part would match.
    list.selectImageNamed ("folder/good.png");
    EXPECT_EQ (list.selectedIndex, -1);
    EXPECT_EQ (list.selectionFrame->getPosition(), juce::Point<int> (-200, -200));
}

TEST_F (StoreFixture, ReloadingShowsTheStoresNewImagesNotTheCachedOnes)
{
    ImageStore::storeRgbaImage (solid (0xff0000ffu), "a", "thumbs", db);
    GenericImageList list (false, false, {}, false);
    list.setSize (254, 300);
    list.setImageSource ("thumbs", db);
    list.rebuild();
    const auto before = centreOf (list.buttons[0]);
    ASSERT_NE (before, juce::Colour());

    // The same key gets a different picture and a second key is added, so a stale picture and a
    // stale count would both be noticed.
    ImageStore::deleteKey ("a", "thumbs", db);
    ImageStore::storeRgbaImage (solid (0x00ff00ffu), "a", "thumbs", db);
    ImageStore::storeRgbaImage (solid (0x0000ffffu), "b", "thumbs", db);
    list.rebuild(); // built already: nothing changes
    EXPECT_EQ (centreOf (list.buttons[0]), before);

    // Unlike rebuild, this replaces a grid that is already built, and it must not take the picture
    // cached for the old entry.
    list.reloadImages();
    ASSERT_EQ (list.imageCount, 2);
    ASSERT_EQ (list.buttons.size(), 2u);
    const int a = list.names[0] == "a" ? 0 : 1;
    EXPECT_NE (centreOf (list.buttons[(size_t) a]), before);
}

TEST (SxNamedImageCache, GivesTheNewestImageOfANameAndForgetsByName)
{
    // The two widths tell the pictures apart, as their pixels are alike.
    juce::Image one (juce::Image::RGB, 1, 1, true), two (juce::Image::RGB, 2, 2, true);
    SxNamedImageCache::addImageToCache (one, "cache-test");
    SxNamedImageCache::addImageToCache (two, "cache-test");
    SxNamedImageCache::addImageToCache (one, "cache-test-other");
    EXPECT_EQ (SxNamedImageCache::getFromName ("cache-test").getWidth(), 2);
    // Both pictures under the name must go; if only the newest went, the older one would be found
    // next. The whole name is matched, so cache-test-other stays.
    SxNamedImageCache::removeImagesNamed ("cache-test");
    EXPECT_FALSE (SxNamedImageCache::getFromName ("cache-test").isValid());
    EXPECT_TRUE (SxNamedImageCache::getFromName ("cache-test-other").isValid());
    EXPECT_FALSE (SxNamedImageCache::getFromName ({}).isValid());
    const int before = SxNamedImageCache::getNumEntries();
    // A null picture and an empty name are both turned down, which the unchanged entry count
    // shows.
    SxNamedImageCache::addImageToCache ({}, "null image");
    SxNamedImageCache::addImageToCache (one, {});
    EXPECT_EQ (SxNamedImageCache::getNumEntries(), before);
    SxNamedImageCache::removeImagesNamed ("cache-test-other");
}

TEST_F (ImageListFixture, MultiSelectionTogglesNamesAndReportsNothing)
{
    MultiSelectionImageList list ("ignored", false, false, {});
    EXPECT_EQ (list.getName(), "ImageListMainComponent");
    list.setSize (254, 300);
    list.setImageSource ("Thumbs", {});
    list.columns = 3;
    list.rebuild();
    ListRecorder recorder;
    list.callback = &recorder;
    ASSERT_EQ (list.buttons.size(), 4u);
    const auto frameAt = list.selectionFrame->getPosition();

    list.buttonClicked (list.buttons[1]);
    list.buttonClicked (list.buttons[1]);
    EXPECT_TRUE (list.selectedNames.empty());
    // Clicks on 2, 0 and 2 switch item 2 on, item 0 on and item 2 off again, which leaves
    // Overlay_01 alone. Broken is appended after it, so the names stand in the order of choosing.
    for (size_t i : { 2u, 0u, 2u })
        list.buttonClicked (list.buttons[i]);
    EXPECT_EQ (list.selectedNames, std::vector<juce::String> ({ "Overlay_01" }));
    list.buttonClicked (list.buttons[3]);
    EXPECT_EQ (list.selectedNames, std::vector<juce::String> ({ "Overlay_01", "Broken" }));
    // Forcing a pending update shows that no report was merely waiting. The frame stays put too,
    // since it marks a single choice and this list keeps its choices in selectedNames.
    list.handleUpdateNowIfNeeded();
    EXPECT_TRUE (recorder.indices.empty());
    EXPECT_EQ (list.selectionFrame->getPosition(), frameAt);
}

TEST (SxHorizontalMobileImageList, LaysOneRowOfPreRenderedThumbnails)
{
    // Three small compiled-in pictures.
    std::vector<juce::MemoryBlock> files;
    for (auto c : { juce::Colours::red, juce::Colours::green, juce::Colours::blue })
    {
        juce::Image image (juce::Image::RGB, 10, 10, true);
        image.clear (image.getBounds(), c);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        files.push_back (out.getMemoryBlock());
    }
    // Raw pointers into files, which is declared before strip and so outlives it. They are taken
    // after the loop, when the vector no longer grows.
    const void* data[] = { files[0].getData(), files[1].getData(), files[2].getData() };
    const int sizes[] = { (int) files[0].getSize(), (int) files[1].getSize(), (int) files[2].getSize() };

    SxHorizontalMobileImageList strip ("ignored");
    strip.setSize (600, 120);
    strip.imageData = data;
    strip.imageSizes = sizes;
    // Plain arrays carry no length, so the count is given by hand and must match both of them.
    strip.imageCount = 3;
    strip.rebuild();
    EXPECT_EQ (strip.thumbSize, 100);
    ASSERT_EQ (strip.buttons.size(), 3u);
    // A button is the thumbnail of 100 plus 8 px, and buttons step by 115, so x is 15, 130 and
    // 245.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (strip.buttons[i]->getBounds(), juce::Rectangle<int> (15 + 115 * (int) i, 5, 108, 108)) << i;
    EXPECT_FALSE (strip.scroller->isVerticalScrollBarShown());
    // Each button shows one captured picture of thumbnail, shadow and number at twice the size.
    auto* first = dynamic_cast<juce::ImageButton*> (strip.buttons[0]);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getNormalImage().getWidth(), 216);
    // The picture is 2 * 108 = 216 px wide, so its pixel (20, 20) lies at (10, 10) of the button,
    // on the red thumbnail.
    EXPECT_EQ (first->getNormalImage().getPixelAt (20, 20).getRed(), 255);
}

//==============================================================================
namespace
{
// Every component below root (root itself not included), watched so that its deletion shows.
std::vector<juce::Component::SafePointer<juce::Component>> watchDescendants (juce::Component& root)
{
    // Walks the tree depth first, each child ahead of what lies below it. A SafePointer turns null
    // when its component is deleted, so the result can be kept after the root is gone.
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    for (auto* child : root.getChildren())
    {
        watched.emplace_back (child);
        for (auto& below : watchDescendants (*child))
            watched.push_back (below);
    }
    return watched;
}

size_t countAlive (const std::vector<juce::Component::SafePointer<juce::Component>>& watched)
{
    size_t alive = 0;
    for (const auto& c : watched)
        alive += c != nullptr ? 1 : 0;
    return alive;
}

// The list's own children and, for a list with an opener, its panel (a child of nobody while
// closed) with everything on it.
std::vector<juce::Component::SafePointer<juce::Component>> watchWholeList (GenericImageList& list)
{
    auto watched = watchDescendants (list);
    if (list.panel != nullptr)
    {
        watched.emplace_back (list.panel);
        for (auto& below : watchDescendants (*list.panel))
            watched.push_back (below);
    }
    return watched;
}
} // namespace

// The number badges sit on the thumbnail buttons and the close text on the close button; a
// released or rebuilt list must take them with it (each left about 5 MB behind per look page).
TEST (GenericImageList, ReleasingOrRebuildingDeletesEveryPartOfTheGrid)
{
    struct Case
    {
        const char* what;
        bool hasOpener;
        bool framed;
        bool hoverPreviews;
        bool showNumbers;
        // Has a default, so rows with five values describe lists without a call-out.
        bool inCallOut = false;
    } cases[] = {
        { "inline grid with numbers", false, false, false, true },
        { "framed grid with close button", false, true, false, true },
        { "grid with hover previews", false, false, true, true },
        { "opener with sliding panel", true, false, false, true },
        { "opener without numbers", true, false, false, false },
        // The call-out shows no close controls of its own; the list still makes them, hidden.
        { "opener with call-out", true, false, false, true, true },
    };
    for (const auto& c : cases)
    {
        for (bool rebuild : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (rebuild ? ", rebuilt" : ", released"));
            // Call-out and frame are constructor arguments; the other settings are fields and have
            // to be written before rebuild reads them.
            auto list = std::make_unique<GenericImageList> (false, c.inCallOut, juce::String(), c.framed);
            list->setSize (c.hasOpener ? 50 : 254, c.hasOpener ? 50 : 300);
            list->imageCount = 7;
            list->columns = 3;
            list->hasOpener = c.hasOpener;
            list->framed = c.framed;
            list->hoverPreviews = c.hoverPreviews;
            list->showNumbers = c.showNumbers;
            list->rebuild();
            ASSERT_EQ (list->buttons.size(), 7u);
            if (c.showNumbers)
            {
                ASSERT_EQ (list->buttons.front()->getNumChildComponents(), 2) << "badge and number";
            }

            // Collected before the list is released or rebuilt, because the plain pointers in
            // buttons cannot be followed afterwards.
            std::vector<juce::Component::SafePointer<juce::Component>> grid;
            for (auto* b : list->buttons)
            {
                grid.emplace_back (b);
                for (auto& below : watchDescendants (*b))
                    grid.push_back (below);
            }
            std::vector<juce::Component::SafePointer<juce::Component>> closeText, closeControls;
            // A plain inline grid may have no close button, hence the null check. With an opener
            // or a frame, one child is expected on it, the text.
            if (list->cancelButton != nullptr)
            {
                closeText = watchDescendants (*list->cancelButton);
                closeControls.emplace_back (list->cancelButton);
                closeControls.emplace_back (list->autoCloseCheckbox);
            }
            if (c.hasOpener || c.framed)
            {
                ASSERT_EQ (closeText.size(), 1u);
            }
            const auto whole = watchWholeList (*list);

            if (rebuild)
            {
                // Comparing the number of direct children catches parts that are added again
                // without the old ones being removed. Going from 3 to 2 columns is what triggers
                // the rebuild.
                const int partsBefore = list->getNumChildComponents();
                list->setColumnCount (2);
                EXPECT_EQ (list->buttons.size(), 7u);
                EXPECT_EQ (countAlive (grid), 0u) << "the old grid outlived the rebuild";
                EXPECT_EQ (list->getNumChildComponents(), partsBefore) << "the frame or its parts were laid twice";
                if (c.hasOpener || c.framed)
                {
                    EXPECT_EQ (countAlive (closeControls), 0u) << "the old close controls outlived the rebuild";
                }
            }
            else
            {
                // The list pointer is null from here on, so the checks use the watched pointers
                // and no field of the list.
                list.reset();
                EXPECT_EQ (countAlive (whole), 0u);
                EXPECT_EQ (countAlive (grid), 0u);
                EXPECT_EQ (countAlive (closeText), 0u);
                EXPECT_EQ (countAlive (closeControls), 0u);
            }
        }
    }
}
