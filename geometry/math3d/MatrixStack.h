#pragma once
// The matrix state of a fixed-function 3-D pipeline: three stacks of 4x4 matrices (model-view,
// projection, texture) selected by a matrix mode, each starting with the identity, and the usual
// push, pop, load, multiply, translate, rotate and scale of the current top. The state belongs to
// the calling thread, so renders on different threads never see each other's matrices.
#include "geometry/math3d/Math3D.h"
#include <cstdint>

// A growable stack: the array holds 30 matrices, then 80, 130 and so on, growing at the push that
// fills it, so that count < capacity after every push and top is items[count - 1].
struct MatrixStack
{
    int32_t capacity = 0;
    int32_t count = 0;
    Matrix4* top = nullptr;
    Matrix4* items = nullptr;

    static void initialize (MatrixStack* stack);
    static void push (MatrixStack* stack, const Matrix4& m);
    // Keeps the base matrix: a pop with one matrix or none left does nothing.
    static void pop (MatrixStack* stack) noexcept;
    static void release (MatrixStack* stack) noexcept;
};

constexpr int matrixModeModelView = 0x1700;
constexpr int matrixModeProjection = 0x1701;
constexpr int matrixModeTexture = 0x1702;

// Every operation but popMatrix and freeMatrixStacks first brings the three stacks up, once: each
// holds the identity, and the model-view stack is current.
void initializeMatrixStacks();
// Another mode value leaves the current stack as it is.
void setMatrixMode (int mode);
void pushMatrix();
// Does nothing on the base matrix or before the stacks exist.
void popMatrix();
void loadIdentity();
void loadMatrix (const Matrix4& m);
// top = top * m.
void multiplyMatrix (const Matrix4& m);
void translateMatrix (float x, float y, float z);
// Degrees, about an axis of any non-zero length.
void rotateMatrix (float angleDegrees, float x, float y, float z);
void scaleMatrix (float x, float y, float z);
// The top of the given mode's stack; out is left alone for another mode value.
void getMatrix (int mode, Matrix4* out);
// Releases the stacks; the next operation starts again from the identities.
void freeMatrixStacks();
// The calling thread's stack of a mode, or null for another value or before the stacks exist.
const MatrixStack* matrixStackOf (int mode) noexcept;
