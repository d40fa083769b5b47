/*
 * Registers the grain and scatter entries. The first two generate grain into a mask and show only
 * that, with nothing of the photograph left. The others add grain to the picture or its grey, or
 * scatter the pixels, so the photograph stays the input.
 */
#include "FxDemo.h"
#include "fxlib/FxGrain.h"
#include "fxlib/FxScatter.h"

void registerGrainOperations (FxDemoRegistry& registry)
{
    registry.add ("generateGrainThreaded", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      // The photograph lends only its size here; the grain replaces its content
                      // completely.
                      SxImageAlphaByte grain (picture.width, picture.height);
                      grain.generateGrainThreaded (15.0f, 1.0f, 11);
                      fxDemoShowMask (picture, grain);
                  });
    registry.add ("generateGrainOctaves", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte grain (picture.width, picture.height);
                      // Shares 15.0, 1.0 and 11 with the threaded entry above, so the two cells
                      // can be compared on the sheet.
                      generateGrainOctaves (grain, 15.0f, 1.0f, 6, 0.6f, 11);
                      fxDemoShowMask (picture, grain);
                  });
    // Both optional pointers are left null, so this entry runs with the numeric settings alone.
    registry.add ("applyGrain", true,
                  [] (SxImageRgbaBytes& picture) { applyGrain (picture, nullptr, 15.0f, 1.0f, 4, 0.6f, nullptr); });
    registry.add ("applyColourGrain", true,
                  [] (SxImageRgbaBytes& picture) { applyColourGrain (picture, 15.0f, 1.0f, 4, 0.6f); });
    registry.add ("applyGrainToAlpha", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte grey (picture);
                      // The grain goes into the grey mask in place, and the colour picture is
                      // overwritten only when the mask is shown.
                      applyGrainToAlpha (grey, nullptr, 30.0f, 1.0f, 4, 1.0f);
                      fxDemoShowMask (picture, grey);
                  });
    registry.add ("scatterPixels", true, [] (SxImageRgbaBytes& picture) { scatterPixels (picture, 4.0f, 0); });
    registry.add ("SxImageAlphaByte::scatter", true,
                  [] (SxImageRgbaBytes& picture)
                  {
                      SxImageAlphaByte grey (picture);
                      // Uses the same 4.0 and 0 as scatterPixels above, giving a grey counterpart
                      // to the colour entry.
                      grey.scatter (4.0f, 0);
                      fxDemoShowMask (picture, grey);
                  });
}
