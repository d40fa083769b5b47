/*
 * Moves images between memory and the rows of an SQLite table. On the way in an image is encoded
 * as PNG, copied, XORed and inserted; on the way out the row's bytes are copied, XORed again and
 * decoded, and the colour and mask loaders build on that result. Operations given a database name
 * work through a short-lived Connection, so they share no open handle; selectValue and insertValue
 * use a handle their caller has already opened.
 */
#include "imagecore/resources/ImageStore.h"
#include "imagecore/base/AppUtilities.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxScramble.h"
#include <sqlite3.h>
#include <memory>
#include <new>

namespace ImageStore
{
namespace
{
constexpr int maxTableNameLength = 64;
constexpr int maxSchemaRetries = 3;

// The table name, checked, in double quotes; empty when it is not acceptable.
juce::String quotedTable (const juce::String& table)
{
    // Quoting lets an SQL keyword that passes the check, such as order, serve as a table name.
    return isValidTableName (table) ? "\"" + table + "\"" : juce::String();
}

// An open connection with the list's table in place, closed when it goes out of scope.
struct Connection
{
    // Both names are checked before anything is opened, so a refused name leaves no new database
    // file behind. Every failure ends with db null, which is what ok() reports.
    Connection (const juce::String& table, const juce::String& databaseName)
    {
        quoted = quotedTable (table);
        const juce::String path = getDatabaseFile (databaseName);
        if (quoted.isEmpty() || path.isEmpty())
            return;
        if (sqlite3_open_v2 (path.toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        {
            // SQLite usually hands back a handle even when opening fails, and that handle must be
            // closed too.
            close();
            return;
        }
        // Set before the first statement, so that creating the table also waits up to two seconds
        // for another connection's lock instead of failing at once.
        sqlite3_busy_timeout (db, 2000);
        // The table may exist already; a database file that is not a database fails here, and so
        // does every later statement, which is what makes a corrupt store read as empty.
        const juce::String create = "CREATE TABLE IF NOT EXISTS " + quoted + "(key TEXT PRIMARY KEY, value BLOB)";
        if (sqlite3_exec (db, create.toRawUTF8(), nullptr, nullptr, nullptr) != SQLITE_OK)
            close();
    }
    ~Connection() { close(); }
    void close()
    {
        if (db != nullptr)
            sqlite3_close (db);
        // The constructor may already have closed the handle; null keeps the destructor from
        // closing it twice.
        db = nullptr;
    }
    bool ok() const { return db != nullptr; }

    sqlite3* db = nullptr;
    juce::String quoted;
};

juce::Image decode (const juce::MemoryBlock& block)
{
    // A block that readValue left empty, because the key is missing or the read failed, ends here
    // as a null image.
    if (block.getSize() <= 4)
        return {};
    return tw::loadImageFrom (block.getData(), block.getSize());
}

void storeJuceImage (const juce::Image& image, const juce::String& key, const juce::String& table,
                     const juce::String& databaseName)
{
    if (! image.isValid())
        return;
    // A starting size for the stream, which grows when the PNG needs more: 400 x 300 pixels give
    // 30000 bytes. The product is taken in double so that large sides cannot overflow an int, and
    // the next line caps it at 64 MiB.
    const auto capacity = (size_t) ((double) image.getWidth() * (double) image.getHeight() * 0.25);
    juce::MemoryOutputStream out (juce::jmin (capacity, (size_t) 1 << 26));
    tw::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        return;
    storeValue (out.getData(), (int) out.getDataSize(), key, table, databaseName);
}
} // namespace

bool isValidTableName (const juce::String& table)
{
    if (table.isEmpty() || table.length() > maxTableNameLength)
        return false;
    // Only ASCII letters, digits and underscores pass, so no quote can end the quoted name early.
    // A digit is refused in first place only: a1 passes, 1a does not.
    for (int i = 0; i < table.length(); ++i)
    {
        const auto c = table[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (! (letter || (digit && i > 0)))
            return false;
    }
    // Names SQLite keeps for itself.
    return ! table.startsWithIgnoreCase ("sqlite_");
}

juce::String getDatabaseFile (const juce::String& databaseName)
{
    if (! isPlainFileName (databaseName))
        return {};
    return GenericAppServices::getInstance().getApplicationDataFolder().getChildFile (databaseName).getFullPathName();
}

// A non-zero return makes sqlite3_exec stop and report an error, upon which listKeys drops the
// keys gathered so far.
int collectKey (void* user, int columns, char** values, char**)
{
    auto* keys = static_cast<std::vector<juce::String>*> (user);
    if (keys == nullptr)
        return 1;
    // An exception from the allocation must not travel through SQLite's C code, so it becomes the
    // abort code.
    try
    {
        keys->push_back (columns > 0 && values[0] != nullptr ? juce::String (juce::CharPointer_UTF8 (values[0]))
                                                             : juce::String());
    }
    catch (...)
    {
        return 1;
    }
    return 0;
}

std::vector<juce::String> listKeys (const juce::String& table, const juce::String& databaseName)
{
    std::vector<juce::String> keys;
    Connection c (table, databaseName);
    if (! c.ok())
        return keys;
    const juce::String sql = "select * from " + c.quoted;
    // A partial list is never returned: the result is either complete or empty.
    if (sqlite3_exec (c.db, sql.toRawUTF8(), collectKey, &keys, nullptr) != SQLITE_OK)
        keys.clear();
    return keys;
}

int countKeys (const juce::String& table, const juce::String& databaseName)
{
    // A failure gives 0, the same as an empty table.
    return (int) listKeys (table, databaseName).size();
}

// Prepares sql, lets `use` bind and step it, and finalises it; a statement that went stale because
// the schema changed under it is prepared and run again, a few times at most. The result is the
// first failing prepare's code or the last finalise's.
template <typename UseStatement>
int runStatement (sqlite3* db, const juce::String& sql, UseStatement use)
{
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < maxSchemaRetries; ++attempt)
    {
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &statement, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        // May run up to three times, each time on a fresh statement without bindings, so it must
        // bind everything again and cope with results left by an earlier run.
        use (statement);
        // Finalising repeats the error of the last step, which is why the callers' lambdas need
        // not check sqlite3_step themselves.
        rc = sqlite3_finalize (statement);
        if (rc != SQLITE_SCHEMA)
            break;
    }
    return rc;
}

// A missing key or an empty value still returns SQLITE_OK with data null, so callers must look at
// data and size as well as the code.
int selectValue (sqlite3* db, const juce::String& key, const juce::String& table, char*& data, int& size)
{
    data = nullptr;
    size = 0;
    const juce::String quoted = quotedTable (table);
    if (db == nullptr || quoted.isEmpty())
        return SQLITE_MISUSE;
    return runStatement (db, "SELECT value FROM " + quoted + " WHERE key = ?",
                         [&] (sqlite3_stmt* statement)
                         {
                             sqlite3_bind_text (statement, 1, key.toRawUTF8(), -1, SQLITE_TRANSIENT);
                             if (sqlite3_step (statement) == SQLITE_ROW)
                             {
                                 const int bytes = sqlite3_column_bytes (statement, 0);
                                 const void* blob = sqlite3_column_blob (statement, 0);
                                 if (bytes > 0 && blob != nullptr)
                                 {
                                     // Frees the copy of an earlier attempt when the statement is
                                     // run again.
                                     delete[] data;
                                     data = new char[(size_t) bytes];
                                     // SQLite's pointer dies with the statement, so the bytes are
                                     // copied before runStatement finalises it.
                                     std::memcpy (data, blob, (size_t) bytes);
                                     size = bytes;
                                 }
                             }
                         });
}

int insertValue (sqlite3* db, const juce::String& key, const juce::String& table, const void* data, int size)
{
    const juce::String quoted = quotedTable (table);
    if (db == nullptr || quoted.isEmpty() || size < 0)
        return SQLITE_MISUSE;
    return runStatement (db, "INSERT INTO " + quoted + "(key, value) VALUES(?, ?)",
                         [&] (sqlite3_stmt* statement)
                         {
                             sqlite3_bind_text (statement, 1, key.toRawUTF8(), -1, SQLITE_TRANSIENT);
                             // SQLITE_STATIC means SQLite makes no copy: data must stay valid
                             // until the statement is finalised, which happens before insertValue
                             // returns.
                             sqlite3_bind_blob (statement, 2, data, size, SQLITE_STATIC);
                             sqlite3_step (statement); // a duplicate key fails here and is ignored: the old value stays
                         });
}

void readValue (juce::MemoryBlock& block, const juce::String& key, const juce::String& table,
                const juce::String& databaseName)
{
    Connection c (table, databaseName);
    if (! c.ok())
        return;
    char* data = nullptr;
    int size = 0;
    selectValue (c.db, key, table, data, size);
    // Takes ownership at once, so the array is freed on each way out.
    std::unique_ptr<char[]> owner (data);
    if (size == 0 || data == nullptr)
        return;
    // XOR with the same key undoes itself, so this must mirror the call in storeValue.
    xorBytes (sxScrambleKey, data, size);
    block.replaceAll (data, (size_t) size);
}

juce::Image loadImage (const juce::String& key, const juce::String& table, const juce::String& databaseName)
{
    juce::MemoryBlock block;
    readValue (block, key, table, databaseName);
    return decode (block);
}

std::unique_ptr<SxImageRgbaBytes> loadRgbaImage (const juce::String& key, const juce::String& table,
                                                 const juce::String& databaseName)
{
    const auto image = loadImage (key, table, databaseName);
    return std::unique_ptr<SxImageRgbaBytes> (image.isValid() ? SxImageRgbaBytes::createFromJuceImage (image)
                                                              : nullptr);
}

std::unique_ptr<SxImageAlphaByte> loadAlphaImage (const juce::String& key, const juce::String& table,
                                                  const juce::String& databaseName)
{
    const auto rgba = loadRgbaImage (key, table, databaseName);
    if (rgba == nullptr)
        return nullptr;
    // Made straight from the colour image: one array, written once.
    try
    {
        // The mask is a separate object; the colour image is freed on return.
        return std::make_unique<SxImageAlphaByte> (*rgba);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void storeValue (const void* data, int size, const juce::String& key, const juce::String& table,
                 const juce::String& databaseName)
{
    if (data == nullptr || size < 0)
        return;
    Connection c (table, databaseName);
    if (! c.ok())
        return;
    // The caller's bytes are const, so the scrambling works on a copy. At least one byte is
    // allocated, so a size of 0 still has a buffer; such a value is stored but reads back as
    // missing.
    juce::HeapBlock<char> copy ((size_t) juce::jmax (size, 1));
    std::memcpy (copy.get(), data, (size_t) size);
    xorBytes (sxScrambleKey, copy.get(), size);
    insertValue (c.db, key, table, copy.get(), size);
}

void storeRgbaImage (const SxImageRgbaBytes& image, const juce::String& key, const juce::String& table,
                     const juce::String& databaseName)
{
    storeJuceImage (const_cast<SxImageRgbaBytes&> (image).toJuceImage(), key, table, databaseName);
}

void storeAlphaImage (const SxImageAlphaByte& image, const juce::String& key, const juce::String& table,
                      const juce::String& databaseName)
{
    storeJuceImage (image.toJuceImage(), key, table, databaseName);
}

// Replacing an image takes this call first and a store after it, since inserting never overwrites.
// A key that is not there matches no row and changes nothing.
void deleteKey (const juce::String& key, const juce::String& table, const juce::String& databaseName)
{
    Connection c (table, databaseName);
    if (! c.ok())
        return;
    const juce::String sql = "delete from " + c.quoted + " WHERE key=?";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2 (c.db, sql.toRawUTF8(), -1, &statement, nullptr) != SQLITE_OK)
        return;
    sqlite3_bind_text (statement, 1, key.toRawUTF8(), -1, SQLITE_TRANSIENT);
    sqlite3_step (statement);
    sqlite3_finalize (statement);
}
} // namespace ImageStore
