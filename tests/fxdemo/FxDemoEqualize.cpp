/*
 * Registers the local histogram equalization entries. Two call the picture's own member with the
 * picture as source and destination. The other two drive a HeFilterJob by hand: take a copy as
 * source, create the job, prepare its luminance, run it if that succeeded, and destroy it.
 */
#include "FxDemo.h"
#include "fxlib/hefilter/HeFilter.h"
#include <algorithm>
#include <vector>

void registerEqualizeOperations (FxDemoRegistry& registry)
{
    registry.add ("localHistogramEqualize preset", true,
                  [] (SxImageRgbaBytes& picture)
                  { picture.localHistogramEqualize (picture, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f); });
    registry.add ("localHistogramEqualize small window, flatness 0.5", true,
                  [] (SxImageRgbaBytes& picture)
                  { picture.localHistogramEqualize (picture, 0.1f, 0.5f, 2.0f, 0.2f, 0.2f); });
    registry.add ("localHistogramEqualize offset colours (mode 7)", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The job gets the destination and the source separately, so the source is a
                      // copy that the job's writing leaves alone.
                      SxImageRgbaBytes source (picture);
                      auto settings = heEntrySettings (picture, 0.3f, 1.0f, 3.0f, 0.0f, 0.45f);
                      // The setting is changed before the job is created, because the job is given
                      // the settings at creation.
                      settings.colourModeSetting = 7;
                      auto job = HeFilterJob::createWithDefaults (picture, source, settings);
                      // If the preparation fails, run is skipped and the picture stays as it was,
                      // which the must-change check then reports.
                      if (job->prepareLuminance())
                          job->run();
                      job->destroy();
                  });
    registry.add ("localHistogramEqualize two-byte gray levels", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The weighted luminance kept to 1/256 of a level, as a 16-bit gray plane.
                      std::vector<juce::uint16> levels ((size_t) picture.width * (size_t) picture.height);
                      for (size_t i = 0; i < levels.size(); ++i)
                      {
                          const juce::uint32 p = picture.pixels[i];
                          const double level = 0.212671 * (double) ((p >> 8) & 0xffu) +
                                               0.71516 * (double) ((p >> 16) & 0xffu) + 0.072169 * (double) (p >> 24);
                          // The weights add up to 1, so white gives 255 * 256 = 65280, below the
                          // cap of 65535. Pure red gives about 13883.2, and the cast drops the
                          // fraction.
                          levels[i] = (juce::uint16) std::min (65535.0, level * 256.0);
                      }
                      SxImageRgbaBytes source (picture);
                      auto job = HeFilterJob::createWithDefaults (
                          picture, source, heEntrySettings (picture, 0.5f, 1.0f, 3.0f, 0.0f, 0.45f));
                      // levels holds one value per pixel in the same order as the picture, and it
                      // stays alive until after the job is destroyed.
                      if (job->prepareTwoByteLuminance (levels.data()))
                          job->run();
                      job->destroy();
                  });
}
