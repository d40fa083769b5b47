/*
 * Exercises a picture store kept in SQLite files: values go in under a key, a table and a database
 * name, and come back as bytes or pictures. They are XOR-scrambled on the way to disk and restored
 * on reading. Unusable names and broken files have to read like an empty store. The store is
 * called through static functions, so the fixture keeps tests apart by giving each one its own
 * database name in a shared data folder.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/resources/ImageStore.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxScramble.h"

namespace
{
// GoogleTest builds a new fixture object for each test, so the counter has to be static; an
// ordinary member would restart and the tests would share one database.
class Store : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GenericAppServices::getInstance().getApplicationDataFolder().createDirectory();
        db = "store-" + juce::String (counter++) + ".db";
    }
    juce::File dbFile() const { return juce::File (ImageStore::getDatabaseFile (db)); }

    static SxImageRgbaBytes solid (int w, int h, juce::uint32 pixel)
    {
        SxImageRgbaBytes image (w, h);
        for (int i = 0; i < w * h; ++i)
            image.pixels[i] = pixel;
        return image;
    }

    juce::String db;
    static int counter;
};
int Store::counter = 0;

// Loading is what creates the file and table, so the check for absence must come first. It needs a
// data folder with no database of this name.
TEST_F (Store, ReadingANewStoreCreatesAnEmptyTable)
{
    EXPECT_FALSE (dbFile().exists());
    EXPECT_FALSE (ImageStore::loadImage ("k", "thumbs", db).isValid());
    EXPECT_TRUE (dbFile().existsAsFile());
    EXPECT_EQ (ImageStore::countKeys ("thumbs", db), 0);
}

TEST_F (Store, StoresListsCountsAndDeletes)
{
    const auto image = solid (5, 4, 0x302010ffu); // opaque: alpha is the first byte in memory
    for (const char* key : { "one", "two", "three" })
        ImageStore::storeRgbaImage (image, key, "thumbs", db);
    auto keys = ImageStore::listKeys ("thumbs", db);
    // Sorting keeps the comparison independent of the order in which the store lists its keys.
    std::sort (keys.begin(), keys.end());
    EXPECT_EQ (keys, (std::vector<juce::String> { "one", "three", "two" }));
    EXPECT_EQ (ImageStore::countKeys ("thumbs", db), 3);

    std::unique_ptr<SxImageRgbaBytes> back (ImageStore::loadRgbaImage ("two", "thumbs", db));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->width, 5);
    EXPECT_EQ (back->height, 4);
    EXPECT_EQ (back->pixels[7], image.pixels[7]);

    ImageStore::deleteKey ("two", "thumbs", db);
    EXPECT_EQ (ImageStore::countKeys ("thumbs", db), 2);
    EXPECT_EQ (ImageStore::loadRgbaImage ("two", "thumbs", db), nullptr);
}

TEST_F (Store, AnExistingKeyKeepsItsFirstValue)
{
    ImageStore::storeRgbaImage (solid (3, 3, 0xffff0000u), "k", "t", db);
    // The second store under a key is dropped without an error: the width stays 3, not 7, and
    // there is still one row.
    ImageStore::storeRgbaImage (solid (7, 7, 0xff00ff00u), "k", "t", db);
    std::unique_ptr<SxImageRgbaBytes> back (ImageStore::loadRgbaImage ("k", "t", db));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->width, 3);
    EXPECT_EQ (ImageStore::countKeys ("t", db), 1);
}

TEST_F (Store, ValuesAreScrambledOnDiskAndPlainWhenRead)
{
    const char value[] = "\x89PNG not really, but bytes all the same";
    // Leaves out the terminating zero of the literal.
    const int size = (int) sizeof (value) - 1;
    ImageStore::storeValue (value, size, "k", "t", db);

    juce::MemoryBlock block;
    ImageStore::readValue (block, "k", "t", db);
    ASSERT_EQ ((int) block.getSize(), size);
    EXPECT_EQ (0, std::memcmp (block.getData(), value, (size_t) size));

    // Straight from the database: every byte differs from the plain one.
    sqlite3* raw = nullptr;
    ASSERT_EQ (sqlite3_open (dbFile().getFullPathName().toRawUTF8(), &raw), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ (sqlite3_prepare_v2 (raw, "SELECT value FROM \"t\"", -1, &st, nullptr), SQLITE_OK);
    // The table holds a single row at this point, so the query needs no key. Storing "short"
    // earlier would leave it open which row comes first.
    ASSERT_EQ (sqlite3_step (st), SQLITE_ROW);
    ASSERT_EQ (sqlite3_column_bytes (st, 0), size);
    const auto* stored = static_cast<const unsigned char*> (sqlite3_column_blob (st, 0));
    for (int i = 0; i < size; ++i)
    {
        EXPECT_NE (stored[i], (unsigned char) value[i]);
        // XOR with the same key undoes itself, so one more pass gives the plain byte.
        EXPECT_EQ (stored[i] ^ sxScrambleKey, (unsigned char) value[i]);
    }
    // The column pointer dies with the statement, so the comparison comes before this. The
    // statement must go before the connection, because sqlite3_close refuses with SQLITE_BUSY
    // while one is open.
    sqlite3_finalize (st);
    sqlite3_close (raw);

    // A value of 4 bytes or fewer never decodes.
    ImageStore::storeValue ("\x89PNG", 4, "short", "t", db);
    EXPECT_FALSE (ImageStore::loadImage ("short", "t", db).isValid());
}

TEST_F (Store, GreyImagesStoreAsOpaqueGrey)
{
    SxImageAlphaByte mask (4, 2);
    for (int i = 0; i < 8; ++i)
        mask.pixels[i] = (juce::uint8) (i * 30);
    ImageStore::storeAlphaImage (mask, "m", "masks", db);
    std::unique_ptr<SxImageAlphaByte> back (ImageStore::loadAlphaImage ("m", "masks", db));
    ASSERT_NE (back, nullptr);
    // 5 * 30 = 150. Opaque grey has three equal colour channels, so the value returns exactly.
    EXPECT_EQ (back->pixels[5], 150);
}

// Outside text is data, never SQL.
TEST_F (Store, HostileNamesAndKeysChangeNothingElse)
{
    ImageStore::storeRgbaImage (solid (2, 2, 0xff000000u), "safe", "thumbs", db);
    // SQL cannot bind a table name as a parameter, so names must be checked as text, while keys
    // can be bound. Each round tries to store, list and delete through a bad name; the count after
    // the loop shows that "safe" survived.
    for (const char* table : { "thumbs; DROP TABLE thumbs", "t\"x", "1abc", "", "sqlite_master", "a b", "thumbs--" })
    {
        EXPECT_FALSE (ImageStore::isValidTableName (table)) << table;
        ImageStore::storeRgbaImage (solid (2, 2, 0xff000000u), "x", table, db);
        EXPECT_TRUE (ImageStore::listKeys (table, db).empty()) << table;
        ImageStore::deleteKey ("safe", table, db);
    }
    EXPECT_EQ (ImageStore::countKeys ("thumbs", db), 1);

    const juce::String evil ("x' OR '1'='1\"; DELETE FROM thumbs; --");
    ImageStore::storeRgbaImage (solid (2, 2, 0xff000000u), evil, "thumbs", db);
    EXPECT_EQ (ImageStore::countKeys ("thumbs", db), 2);
    std::unique_ptr<SxImageRgbaBytes> found (ImageStore::loadRgbaImage (evil, "thumbs", db));
    EXPECT_NE (found, nullptr);
    // This is just the beginning of the stored key, so it shows that deletion compares the whole
    // text.
    ImageStore::deleteKey ("x' OR '1'='1", "thumbs", db); // matches no key
    EXPECT_EQ (ImageStore::countKeys ("thumbs", db), 2);
    ImageStore::deleteKey (evil, "thumbs", db);
    EXPECT_EQ (ImageStore::countKeys ("thumbs", db), 1);

    // A database name must be a plain file name; one that could leave the data folder yields an
    // empty path.
    for (const char* name : { "../escape.db", "a/b.db", "..", "" })
    {
        EXPECT_TRUE (ImageStore::getDatabaseFile (name).isEmpty()) << name;
        EXPECT_TRUE (ImageStore::listKeys ("thumbs", name).empty());
    }
}

TEST_F (Store, ACorruptDatabaseReadsAsEmpty)
{
    juce::MemoryBlock junk;
    juce::Random rnd (5);
    // Appends the low byte of i on a little-endian machine, so 0 to 255 repeats 32 times and no
    // SQLite signature appears at the front.
    for (int i = 0; i < 8192; ++i)
        junk.append (&i, 1);
    dbFile().replaceWithData (junk.getData(), junk.getSize());
    EXPECT_TRUE (ImageStore::listKeys ("thumbs", db).empty());
    EXPECT_EQ (ImageStore::countKeys ("thumbs", db), 0);
    EXPECT_FALSE (ImageStore::loadImage ("k", "thumbs", db).isValid());
    // A failed read must leave the caller's block as it was, so it starts with four known bytes.
    juce::MemoryBlock block ("keep", 4);
    ImageStore::readValue (block, "k", "thumbs", db);
    EXPECT_EQ (block.getSize(), 4u);
    // Neither call reports a result; they have to return normally on a broken file.
    ImageStore::storeRgbaImage (solid (2, 2, 0xff000000u), "k", "thumbs", db);
    ImageStore::deleteKey ("k", "thumbs", db);

    // A file that starts like a database but is cut short.
    ImageStore::storeRgbaImage (solid (2, 2, 0xff000000u), "k", "thumbs", "whole.db");
    juce::MemoryBlock whole;
    juce::File (ImageStore::getDatabaseFile ("whole.db")).loadFileAsData (whole);
    // The first third keeps the signature that SQLite looks for, so the damage shows later than
    // with the junk above.
    juce::File (ImageStore::getDatabaseFile ("cut.db")).replaceWithData (whole.getData(), whole.getSize() / 3);
    EXPECT_FALSE (ImageStore::loadImage ("k", "thumbs", "cut.db").isValid());
}
} // namespace
