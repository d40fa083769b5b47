#pragma once
// The small owner interfaces through which toolkit controls report to whoever created them.
// Each has one or two operations; owners implement them and pass themselves to the controls.
#include <JuceHeader.h>
