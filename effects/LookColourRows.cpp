// Rows with colour chips for the looks' pages. Until the toolkit's chip rows are in, each kind is
// made here from the toolkit's slider rows and a plain chip: the chip shows its bound colour and
// opens the framework's colour selector beside itself.
#include "effects/LookColourRows.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxImageListRows.h"
#include <vector>

namespace
{
juce::Colour colourOfWord (juce::uint32 word)
{
    return juce::Colour ((juce::uint8) ((word >> 8) & 0xffu), (juce::uint8) ((word >> 16) & 0xffu),
                         (juce::uint8) ((word >> 24) & 0xffu), (juce::uint8) (word & 0xffu));
}

juce::uint32 wordOfColour (juce::Colour c)
{
    return (juce::uint32) c.getAlpha() | ((juce::uint32) c.getRed() << 8) | ((juce::uint32) c.getGreen() << 16) |
           ((juce::uint32) c.getBlue() << 24);
}

// One chip: a framed square of the bound colour.
class ColourChip : public juce::Component, public juce::ChangeListener, public juce::SettableTooltipClient
{
public:
    ColourChip (juce::uint32* boundColour, SxControlChangedCallback* changed, juce::Component* reportedRow)
        : colour (boundColour)
        , callback (changed)
        , row (reportedRow)
    {
        setName ("colourChip");
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (area, 3.0f);
        // Opaque on screen: the alpha byte is a setting of its own that the looks' tints ignore.
        g.setColour (colour != nullptr ? colourOfWord (*colour).withAlpha (1.0f) : juce::Colours::grey);
        g.fillRoundedRectangle (area.reduced (2.0f), 2.0f);
        g.setColour (juce::Colour (0xffb0b0b0));
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (colour == nullptr || ! e.mouseWasClicked() || ! isEnabled())
            return;
        auto selector = std::make_unique<juce::ColourSelector> (juce::ColourSelector::showColourAtTop |
                                                                juce::ColourSelector::showColourspace |
                                                                juce::ColourSelector::showSliders);
        selector->setCurrentColour (colourOfWord (*colour).withAlpha (1.0f), juce::dontSendNotification);
        selector->setSize (240, 260);
        selector->addChangeListener (this);
        auto* top = getTopLevelComponent();
        juce::CallOutBox::launchAsynchronously (std::move (selector), top->getLocalArea (this, getLocalBounds()), top);
    }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        if (auto* selector = dynamic_cast<juce::ColourSelector*> (source))
            choose ((wordOfColour (selector->getCurrentColour()) & ~0xffu) | (*colour & 0xffu));
    }

    void choose (juce::uint32 word)
    {
        if (colour == nullptr)
            return;
        *colour = word;
        repaint();
        if (callback != nullptr)
            callback->controlChanged (row);
    }

    juce::uint32* colour;
    SxControlChangedCallback* callback;
    juce::Component* row;
};

// The chips of a row, found again by chooseLookRowColour.
struct ChipHolder
{
    virtual ~ChipHolder() = default;
    std::vector<ColourChip*> chips;

    // The chips, 24 pixels square and 28 apart, end rightMargin pixels before the right edge.
    void addChips (juce::Component& owner, const LookColourRowRecipe& recipe, int count, int rightMargin, int top)
    {
        juce::uint32* colours[] = { recipe.colour, recipe.secondColour };
        for (int i = 0; i < count; ++i)
        {
            auto* chip = new ColourChip (colours[i], recipe.colourChanged, &owner);
            chip->setTooltip (recipe.chipTooltip);
            owner.addAndMakeVisible (chip);
            const int right = rightMargin + (count - 1 - i) * 28;
            sxSetBoundsExpression (*chip, "parent.width - " + juce::String (right + 24) + ", " + juce::String (top) +
                                              ", left + 24, top + 24");
            chips.push_back (chip);
        }
    }
};

// A slider row with one or two chips at the right end of its text line.
class ChipSliderRow : public SxLabelSlider, public ChipHolder
{
public:
    ChipSliderRow (const LookColourRowRecipe& recipe, int chipCount)
        : SxLabelSlider (recipe.name, recipe.popupParent, recipe.label, false)
    {
        // The chips end the slider's line.
        addChips (*this, recipe, chipCount, 5, 10);
        sxSetBoundsExpression (*slider,
                               "5, 10, left + parent.width - " + juce::String (10 + chipCount * 28) + ", top + 34");
    }
};

// A texture row (text, slider, thumbnail opener) with a chip before the opener.
class ChipImageListRow : public SxLabelImageListSlider, public ChipHolder
{
public:
    explicit ChipImageListRow (const LookColourRowRecipe& recipe)
        : SxLabelImageListSlider (recipe.name, recipe.popupParent, recipe.label, recipe.listName, recipe.listTitle,
                                  false, false, juce::String(), true, true, false)
    {
        // The chip sits between the slider and the opener.
        addChips (*this, recipe, 1, 57, 14);
        sxSetBoundsExpression (*slider, "5, 18, left + parent.width - 90, top + 34");
    }
};
} // namespace

SxSlider* createLookColourRow (const LookColourRowRecipe& recipe)
{
    SxSlider* row = nullptr;
    switch (recipe.kind)
    {
    case LookColourRowRecipe::Kind::chipSlider:
        row = new ChipSliderRow (recipe, 1);
        break;
    case LookColourRowRecipe::Kind::twoChipSlider:
        row = new ChipSliderRow (recipe, 2);
        break;
    case LookColourRowRecipe::Kind::chipImageList:
    {
        auto* listRow = new ChipImageListRow (recipe);
        if (listRow->imageList != nullptr)
        {
            listRow->imageList->callback = recipe.listCallback;
            if (listRow->imageList->openerButton != nullptr)
                listRow->imageList->openerButton->setTooltip (recipe.listTooltip);
        }
        row = listRow;
        break;
    }
    }
    row->setValuePointer (recipe.strength);
    row->slider->setTooltip (recipe.sliderTooltip);
    row->addListener (recipe.sliderListener);
    return row;
}

bool chooseLookRowColour (juce::Component* row, int chip, juce::uint32 colour)
{
    auto* holder = dynamic_cast<ChipHolder*> (row);
    if (holder == nullptr || chip < 0 || chip >= (int) holder->chips.size() ||
        holder->chips[(size_t) chip]->colour == nullptr)
        return false;
    holder->chips[(size_t) chip]->choose (colour);
    return true;
}
