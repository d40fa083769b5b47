#pragma once
#include <JuceHeader.h>

// The address of one model variable that a control edits (a float or a bool for sliders and
// switches, an int holding a packed colour, the String name of a chosen item). The control does not
// own the variable, which must outlive it. Without an address the control shows its default and
// writes nothing.
//
// The contract every bound control follows:
//   - on a user change: write() first, then tell the owner (controlChanged or a listener);
//   - on updateFromModel(): read() and show the value, telling nobody.
template <typename ValueType>
class SxModelBinding
{
public:
    SxModelBinding() = default;
    explicit SxModelBinding (ValueType* address)
        : variable (address)
    {
    }

    void bind (ValueType* address) noexcept { variable = address; }
    bool isBound() const noexcept { return variable != nullptr; }
    ValueType* address() const noexcept { return variable; }

    // The bound value, or the control's default when nothing is bound.
    ValueType read (const ValueType& fallback) const { return variable != nullptr ? *variable : fallback; }

    // Stores a user's change. Returns whether the variable now holds a different value, so a
    // control can skip telling its owner about a change that changed nothing.
    bool write (const ValueType& value)
    {
        if (variable == nullptr || *variable == value)
            return false;
        *variable = value;
        return true;
    }

private:
    ValueType* variable = nullptr;
};
