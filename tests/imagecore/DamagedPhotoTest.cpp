// Damaged and cut-short photos of every format read for an unattended run: what could be read is
// kept, and the warning says so truthfully. Each damaged file is made here from a sound one.
#include "imagecore/DamagedPhotoFixtures.h"
#include "imagecore/ImageFixtures.h"
#include "imagecore/codecs/PhotoFile.h"
#include "imagecore/codecs/TiffRgbaRead.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "support/TestSupport.h"
#include "TwSamplePhoto.h"
#include <gtest/gtest.h>
#include <jerror.h>
#include <tiffio.h>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <random>
#include <regex>

namespace
{
using tw::test::Bytes;
using namespace tw::test::damaged;

// "only N of its H rows could be read" never counts every row as missing and read at once.
void expectTruthful (const juce::String& warning)
{
    std::smatch m;
    const auto text = warning.toStdString();
    if (std::regex_search (text, m, std::regex ("only ([0-9]+) of its ([0-9]+) rows could be read")))
    {
        EXPECT_LT (std::stoi (m[1]), std::stoi (m[2])) << warning;
    }
    if (std::regex_search (text, m, std::regex ("only the first ([0-9]+) of its ([0-9]+) rows were read intact")))
    {
        EXPECT_LT (std::stoi (m[1]), std::stoi (m[2])) << warning;
    }
}

struct DamagedPhoto : public ::testing::Test
{
    tw::test::TempFolder folder;

    juce::File write (const juce::String& name, const Bytes& bytes)
    {
        const auto file = folder.file (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    Bytes sound (const juce::String& format) { return soundPhoto (format, folder.file ("sound-scratch.tif")); }
};
} // namespace

TEST_F (DamagedPhoto, EachFormatBrokenCutOrChangedOpensWithATruthfulWarning)
{
    for (const auto& c : damageCases())
    {
        SCOPED_TRACE (juce::String (c.format) + " " + c.damage);
        auto bytes = sound (c.format);
        ASSERT_GT (bytes.size(), 1000u);
        const auto soundFile = write (juce::String ("sound.") + c.format, bytes);
        const auto good = PhotoFile::decode (soundFile);
        ASSERT_TRUE (good.ok()) << good.error;
        EXPECT_TRUE (good.warning.isEmpty()) << good.warning;

        c.apply (bytes, soundFile);
        const auto damaged = PhotoFile::decode (write (juce::String ("damaged.") + c.format, bytes));
        ASSERT_TRUE (damaged.ok()) << damaged.error;
        EXPECT_EQ (damaged.image->width, photoWidth);
        EXPECT_EQ (damaged.image->height, photoHeight);
        EXPECT_TRUE (damaged.warning.startsWith ("is damaged")) << damaged.warning;
        EXPECT_TRUE (damaged.warning.contains (c.says)) << damaged.warning;
        EXPECT_TRUE (damaged.warning.contains ("of its 64 rows") || damaged.warning.contains ("all 64 of its rows") ||
                     damaged.warning.contains ("the file holds"))
            << damaged.warning;
        EXPECT_EQ (juce::StringArray::fromLines (damaged.warning).size(), 1) << damaged.warning;
        expectTruthful (damaged.warning);
    }
}

TEST (DamageWarning, SaysWhatIsTrueOfTheRowsRead)
{
    struct Case
    {
        int intact, read;
        const char* says;
    };
    const Case cases[] = {
        { 10, 10,
          "is damaged or cut short (only 10 of its 400 rows could be read); what could not be read is filled in" },
        { 10, 200, "only 200 of its 400 rows could be read, the first 10 of them intact" },
        // Every row came, some damaged: never "only 400 of its 400".
        { 10, 400,
          "is damaged (only the first 10 of its 400 rows were read intact; the rows after them may be wrong or "
          "filled in)" },
        { 400, 400,
          "is damaged (all 400 of its rows were read, but its data does not end as it should: some of them "
          "may be wrong)" },
        { -1, -1, "the file holds 1234 bytes" },
    };
    for (const auto& c : cases)
    {
        const auto text = PhotoFile::describeDamage (c.intact, c.read, 400, 1234);
        EXPECT_TRUE (text.contains (c.says)) << text;
        EXPECT_FALSE (text.contains ("only 400 of its 400")) << text;
    }
}

namespace
{
// What libjpeg says of a file when it is made to check every code: the data handed over one byte
// at a time keeps it off the road that passes over bad codes.
struct OracleJpegError
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int complaints = 0;
};

void oracleJpegExit (j_common_ptr c)
{
    auto* e = reinterpret_cast<OracleJpegError*> (c->err);
    ++e->complaints;
    std::longjmp (e->jump, 1);
}

void oracleJpegMessage (j_common_ptr c, int level)
{
    if (level < 0)
        ++reinterpret_cast<OracleJpegError*> (c->err)->complaints;
}

struct ByteSource
{
    jpeg_source_mgr pub;
    const Bytes* data;
    size_t next;
};

boolean byteFill (j_decompress_ptr c)
{
    static const JOCTET end[2] = { 0xff, JPEG_EOI };
    auto* s = reinterpret_cast<ByteSource*> (c->src);
    if (s->next >= s->data->size())
    {
        WARNMS (c, JWRN_JPEG_EOF);
        s->pub.next_input_byte = end;
        s->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    s->pub.next_input_byte = s->data->data() + s->next++;
    s->pub.bytes_in_buffer = 1;
    return TRUE;
}

void byteSkip (j_decompress_ptr c, long n)
{
    auto* s = reinterpret_cast<ByteSource*> (c->src);
    while (n > 0)
    {
        if (s->pub.bytes_in_buffer == 0)
            byteFill (c);
        const long k = std::min (n, (long) s->pub.bytes_in_buffer);
        s->pub.next_input_byte += k;
        s->pub.bytes_in_buffer -= (size_t) k;
        n -= k;
    }
}

void byteNothing (j_decompress_ptr) {}

// wholeBuffer: the whole file in the library's buffer at once instead (jpeg_mem_src), which lets
// it take its fast road.
bool jpegLibraryComplains (const Bytes& bytes, bool wholeBuffer = false)
{
    jpeg_decompress_struct cinfo;
    OracleJpegError err;
    ByteSource source;
    std::vector<juce::uint8> row;
    cinfo.err = jpeg_std_error (&err.pub);
    err.pub.error_exit = oracleJpegExit;
    err.pub.emit_message = oracleJpegMessage;
    jpeg_create_decompress (&cinfo);
    source.pub.init_source = byteNothing;
    source.pub.fill_input_buffer = byteFill;
    source.pub.skip_input_data = byteSkip;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = byteNothing;
    source.pub.bytes_in_buffer = 0;
    source.pub.next_input_byte = nullptr;
    source.data = &bytes;
    source.next = 0;
    if (wholeBuffer)
        jpeg_mem_src (&cinfo, bytes.data(), (unsigned long) bytes.size());
    else
        cinfo.src = &source.pub;
    if (setjmp (err.jump) == 0)
    {
        jpeg_read_header (&cinfo, TRUE);
        jpeg_start_decompress (&cinfo);
        row.resize ((size_t) cinfo.output_width * (size_t) cinfo.output_components);
        JSAMPROW rows[1] = { row.data() };
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines (&cinfo, rows, 1);
        jpeg_finish_decompress (&cinfo);
    }
    jpeg_destroy_decompress (&cinfo);
    return err.complaints > 0;
}

bool pngLibraryComplains (const Bytes& bytes)
{
    png_image image;
    std::memset (&image, 0, sizeof (image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&image, bytes.data(), bytes.size()) == 0)
        return true;
    image.format = PNG_FORMAT_RGBA;
    std::vector<juce::uint8> pixels (PNG_IMAGE_SIZE (image));
    const bool ok = png_image_finish_read (&image, nullptr, pixels.data(), 0, nullptr) != 0;
    const bool warned = image.warning_or_error != 0;
    png_image_free (&image);
    return ! ok || warned;
}

bool tiffLibraryComplains (const juce::File& file)
{
    tw::ScopedTiffMessages messages;
    TIFF* t = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");
    if (t == nullptr)
        return true;
    std::vector<juce::uint8> strip ((size_t) TIFFStripSize (t));
    bool failed = false;
    for (uint32_t s = 0; s < TIFFNumberOfStrips (t); ++s)
        failed = TIFFReadEncodedStrip (t, s, strip.data(), (tmsize_t) strip.size()) < 0 || failed;
    TIFFClose (t);
    return failed || messages.errorCount() > 0;
}

bool samePixels (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) a.width * 4) != 0)
            return false;
    return true;
}
} // namespace

TEST_F (DamagedPhoto, NoRandomDamageThatTheLibraryReportsOpensWithoutAWarning)
{
    // Seeded, so a failure repeats: changed bytes, runs of bytes and cuts in the compressed data
    // of one small photo per format. Where the format's library, made to check everything,
    // complains about the file (for GIF, which has no library here: where the picture comes out
    // other than the sound one after a cut), the photo must either fail to open or open with the
    // warning.
    constexpr int damagesPerFormat = 150;
    std::mt19937 random (20240611);
    for (const juce::String format : { "jpg", "png", "gif", "tif" })
    {
        SCOPED_TRACE (format);
        const auto good = sound (format);
        const auto soundFile = write ("sound." + format, good);
        const auto goodPhoto = PhotoFile::decode (soundFile);
        ASSERT_TRUE (goodPhoto.ok());
        const Span span = format == "jpg"   ? jpegScan (good)
                          : format == "png" ? pngData (good)
                          : format == "gif" ? gifData (good)
                                            : tiffStrips (soundFile);
        ASSERT_LT (span.begin, span.end);
        int reported = 0, warned = 0;
        for (int n = 0; n < damagesPerFormat; ++n)
        {
            auto bytes = good;
            const int kind = (int) (random() % 3);
            const bool cut = kind == 2;
            auto at = [&] { return span.begin + (size_t) (random() % (span.end - span.begin)); };
            if (kind == 0)
            {
                for (int k = 1 + (int) (random() % 300); k > 0; --k)
                    bytes[at()] ^= (juce::uint8) (1 + random() % 255);
            }
            else if (kind == 1)
            {
                const auto from = at();
                const auto to = std::min (span.end, from + 1 + random() % 64);
                std::fill (bytes.begin() + (long) from, bytes.begin() + (long) to, (juce::uint8) random());
            }
            else
            {
                bytes.resize (at());
            }
            // Only the compressed stream is damaged: a PNG's check sum is made right again.
            if (format == "png" && bytes.size() >= span.end + 4)
                fixPngCrc (bytes);

            const auto file = write ("damaged." + format, bytes);
            const auto photo = PhotoFile::decode (file);
            bool complains = false;
            if (format == "jpg")
                complains = jpegLibraryComplains (bytes);
            else if (format == "png")
                complains = pngLibraryComplains (bytes);
            else if (format == "tif")
                complains = tiffLibraryComplains (file);
            else
                complains = cut && photo.ok() && ! samePixels (*photo.image, *goodPhoto.image);
            if (photo.ok() && photo.warning.isNotEmpty())
            {
                ++warned;
                expectTruthful (photo.warning);
            }
            if (! complains)
                continue;
            ++reported;
            EXPECT_TRUE (! photo.ok() || photo.warning.isNotEmpty())
                << "damage " << n << " (kind " << kind << ", " << bytes.size() << " bytes) opened without a warning";
        }
        // The damages are real: most of them are reported.
        EXPECT_GT (reported, damagesPerFormat / 4);
        EXPECT_GT (warned, 0);
    }
}

TEST_F (DamagedPhoto, DamageThatTheLibrarysFastRoadPassesOverIsReported)
{
    // A camera's kind of file (no restart markers) of a strip of the sample photograph, tall enough
    // to open in four bands, each decoded by a decompressor of its own that skips the rows above it.
    // libjpeg-turbo, given the whole file at once, decodes on a fast road that turns a bad code into
    // a zero without a word: a few changed bytes of the coded data that the library, made to check
    // everything, complains about may pass that road unsaid (and still leave the picture wrong).
    // Such damage must open with the warning, in one pass and in bands.
    const auto sample = tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG));
    ASSERT_TRUE (sample.isValid()) << TW_SAMPLE_PHOTO_PNG;
    const juce::Image::BitmapData samplePixels (sample, juce::Image::BitmapData::readOnly);
    tw::test::JpegRecipe recipe;
    recipe.width = 96;
    recipe.height = 512;
    recipe.pixel = [&samplePixels] (int x, int y, juce::uint8* p)
    {
        const auto c = samplePixels.getPixelColour (x, y);
        p[0] = c.getRed();
        p[1] = c.getGreen();
        p[2] = c.getBlue();
    };
    const auto good = tw::test::makeJpeg (recipe);
    const auto span = jpegScan (good);
    ASSERT_GT (span.end - span.begin, 10000u);
    const auto decode = [this] (const Bytes& bytes, int bands)
    {
        const sxparallel::ScopedSplitForTests split (bands, bands);
        return PhotoFile::decode (write ("photo.jpg", bytes));
    };
    for (const int bands : { 1, 4 })
    {
        const auto sound = decode (good, bands);
        ASSERT_TRUE (sound.ok()) << sound.error;
        EXPECT_TRUE (sound.warning.isEmpty()) << sound.warning;
    }

    // Seeded, so that a failure repeats: a few hundred damages that the library complains about
    // hold a few that pass the fast road unsaid.
    std::mt19937 random (20240612);
    int complained = 0, passedUnsaid = 0;
    for (int n = 0; n < 4000 && passedUnsaid < 2; ++n)
    {
        auto bytes = good;
        for (int k = 1 + (int) (random() % 3); k > 0; --k)
            bytes[span.begin + (size_t) (random() % (span.end - span.begin))] ^= (juce::uint8) (1 + random() % 255);
        if (! jpegLibraryComplains (bytes))
            continue;
        ++complained;
        if (jpegLibraryComplains (bytes, true))
            continue;
        ++passedUnsaid;
        for (const int bands : { 1, 4 })
        {
            const auto photo = decode (bytes, bands);
            EXPECT_TRUE (! photo.ok() || photo.warning.isNotEmpty())
                << "damage " << n << " opened in " << bands << " band(s) without a warning";
        }
    }
    EXPECT_EQ (passedUnsaid, 2) << "of " << complained << " damages the library complains about";
}
