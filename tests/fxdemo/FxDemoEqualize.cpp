#include "FxDemo.h"
#include "fxlib/hefilter/HeFilter.h"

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
                      SxImageRgbaBytes source (picture);
                      auto settings = heEntrySettings (picture, 0.3f, 1.0f, 3.0f, 0.0f, 0.45f);
                      settings.colourModeSetting = 7;
                      auto job = HeFilterJob::createWithDefaults (picture, source, settings);
                      if (job->prepareLuminance())
                          job->run();
                      job->destroy();
                  });
}
