#pragma once
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;
struct sqlite3;

// Named images in small SQLite databases of the application data folder: one database file per
// store name, one table per list ("(key TEXT PRIMARY KEY, value BLOB)"), one row per image; the
// value is PNG bytes XORed with sxScrambleKey. Every operation opens the database, creates the
// table when missing, does its work and closes it again.
//
// Outside text never becomes SQL: table names must be plain identifiers (a letter or underscore,
// then letters, digits or underscores, at most 64 characters) and are quoted as well; keys and
// values are bound parameters. Database names must be plain file names (no separators, no "..").
// A name that fails these checks, a database that cannot be opened or is not a database, and a
// statement that fails all give the empty result: no keys, count 0, an untouched block, a null
// image; storing and deleting then change nothing.
namespace ImageStore
{
// The database file, or the empty string when databaseName is not a plain file name.
juce::String getDatabaseFile (const juce::String& databaseName);
// True when table is a name the store accepts.
bool isValidTableName (const juce::String& table);

std::vector<juce::String> listKeys (const juce::String& table, const juce::String& databaseName);
int countKeys (const juce::String& table, const juce::String& databaseName);

void readValue (juce::MemoryBlock& block, const juce::String& key, const juce::String& table,
                const juce::String& databaseName);
juce::Image loadImage (const juce::String& key, const juce::String& table, const juce::String& databaseName);
std::unique_ptr<SxImageRgbaBytes> loadRgbaImage (const juce::String& key, const juce::String& table,
                                                 const juce::String& databaseName);
std::unique_ptr<SxImageAlphaByte> loadAlphaImage (const juce::String& key, const juce::String& table,
                                                  const juce::String& databaseName);

void storeRgbaImage (const SxImageRgbaBytes& image, const juce::String& key, const juce::String& table,
                     const juce::String& databaseName);
void storeAlphaImage (const SxImageAlphaByte& image, const juce::String& key, const juce::String& table,
                      const juce::String& databaseName);
// Stores a scrambled copy of the bytes under key. An existing key keeps its old value.
void storeValue (const void* data, int size, const juce::String& key, const juce::String& table,
                 const juce::String& databaseName);
void deleteKey (const juce::String& key, const juce::String& table, const juce::String& databaseName);

// The prepared-statement steps on an open connection; they return the SQLite result code.
// selectValue hands out a new array (delete[] by the caller) and its size, or null and 0.
int selectValue (sqlite3* db, const juce::String& key, const juce::String& table, char*& data, int& size);
int insertValue (sqlite3* db, const juce::String& key, const juce::String& table, const void* data, int size);
// The sqlite3_exec callback of listKeys: appends column 0 to the std::vector<juce::String>* in user.
int collectKey (void* user, int columns, char** values, char** names);
} // namespace ImageStore
