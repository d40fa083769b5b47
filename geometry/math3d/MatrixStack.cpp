/*
 * Keeps three matrix stacks per thread and applies the transform calls to the top of whichever
 * stack is current. The free functions reach them through one thread-local record, which
 * initializeMatrixStacks fills on first use and which remembers the selected stack. Load and
 * multiply calls go through currentTop and change that matrix in place, while translate, rotate
 * and scale build a temporary matrix and hand it to multiplyMatrix. Freeing clears the flag, so
 * the next operation builds the stacks again.
 */
#include "geometry/math3d/MatrixStack.h"
#include <cstring>
#include <memory>

void MatrixStack::initialize (MatrixStack* stack)
{
    stack->capacity = 30;
    stack->count = 0;
    stack->top = nullptr;
    stack->items = new Matrix4[30];
}

void MatrixStack::push (MatrixStack* stack, const Matrix4& m)
{
    stack->top = stack->items + stack->count;
    *stack->top = m;
    ++stack->count;
    // Room is made after the write, so the next push can store without a check: the 30th push
    // fills slot 29, then the array grows to 80.
    if (stack->count >= stack->capacity)
    {
        const int32_t kept = stack->capacity;
        std::unique_ptr<Matrix4[]> grown (new Matrix4[(size_t) kept + 50]);
        // A bytewise copy, so Matrix4 must stay trivially copyable.
        std::memcpy (grown.get(), stack->items, sizeof (Matrix4) * (size_t) kept);
        delete[] stack->items;
        stack->items = grown.release();
        stack->capacity = kept + 50;
        // The old top pointed into the array just deleted.
        stack->top = stack->items + stack->count - 1;
    }
}

void MatrixStack::pop (MatrixStack* stack) noexcept
{
    // With count 1, going on would leave top one element before the array.
    if (stack->count <= 1)
        return;
    --stack->count;
    stack->top = stack->items + stack->count - 1;
}

void MatrixStack::release (MatrixStack* stack) noexcept
{
    delete[] stack->items;
    // Cleared pointers let the destructor run release again after freeMatrixStacks without a
    // second delete.
    stack->items = nullptr;
    stack->top = nullptr;
    stack->capacity = 0;
    stack->count = 0;
}

namespace
{
struct MatrixStacks
{
    MatrixStack stacks[3];
    MatrixStack* current = nullptr;
    bool initialized = false;

    ~MatrixStacks()
    {
        for (auto& s : stacks)
            MatrixStack::release (&s);
    }
};

MatrixStacks& threadMatrixStacks() noexcept
{
    static thread_local MatrixStacks state;
    return state;
}

MatrixStack* stackForMode (MatrixStacks& state, int mode) noexcept
{
    if (mode < matrixModeModelView || mode > matrixModeTexture)
        return nullptr;
    // The modes are consecutive, so 0x1701 - 0x1700 picks stacks[1].
    return &state.stacks[mode - matrixModeModelView];
}

// The reference lasts only until a push grows the array or the stacks are freed.
Matrix4& currentTop()
{
    initializeMatrixStacks();
    return *threadMatrixStacks().current->top;
}
} // namespace

void initializeMatrixStacks()
{
    auto& state = threadMatrixStacks();
    if (state.initialized)
        return;
    for (auto& s : state.stacks)
        MatrixStack::initialize (&s);
    state.current = &state.stacks[0];
    state.initialized = true;
    Matrix4 identity;
    Matrix4::identity (&identity);
    // A stack fresh from initialize has a null top; this push gives currentTop something to refer
    // to.
    for (auto& s : state.stacks)
        MatrixStack::push (&s, identity);
}

void setMatrixMode (int mode)
{
    initializeMatrixStacks();
    auto& state = threadMatrixStacks();
    if (auto* stack = stackForMode (state, mode))
        state.current = stack;
}

void pushMatrix()
{
    initializeMatrixStacks();
    auto* stack = threadMatrixStacks().current;
    const Matrix4 copy = *stack->top;
    MatrixStack::push (stack, copy);
}

void popMatrix()
{
    auto& state = threadMatrixStacks();
    if (state.initialized)
        MatrixStack::pop (state.current);
}

void loadIdentity()
{
    Matrix4::identity (&currentTop());
}

void loadMatrix (const Matrix4& m)
{
    Matrix4::assign (&currentTop(), m);
}

void multiplyMatrix (const Matrix4& m)
{
    auto& top = currentTop();
    // The top is both output and left operand, so Matrix4::multiply has to allow that overlap.
    Matrix4::multiply (&top, top, m);
}

void translateMatrix (float x, float y, float z)
{
    Matrix4 t;
    multiplyMatrix (*Matrix4::translation (&t, x, y, z));
}

void rotateMatrix (float angleDegrees, float x, float y, float z)
{
    Matrix4 r;
    multiplyMatrix (*Matrix4::rotationAxisAngle (&r, Vector3D { x, y, z }, degreesToRadians (angleDegrees)));
}

void scaleMatrix (float x, float y, float z)
{
    Matrix4 s;
    multiplyMatrix (*Matrix4::scaling (&s, x, y, z));
}

void getMatrix (int mode, Matrix4* out)
{
    initializeMatrixStacks();
    if (auto* stack = stackForMode (threadMatrixStacks(), mode))
        Matrix4::assign (out, *stack->top);
}

void freeMatrixStacks()
{
    auto& state = threadMatrixStacks();
    for (auto& s : state.stacks)
        MatrixStack::release (&s);
    state.current = nullptr;
    state.initialized = false;
}

const MatrixStack* matrixStackOf (int mode) noexcept
{
    auto& state = threadMatrixStacks();
    return state.initialized ? stackForMode (state, mode) : nullptr;
}
