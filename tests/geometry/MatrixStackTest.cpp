/*
 * Drives the matrix stacks through their free functions and checks growth, push and pop, mode
 * selection and separation between threads. Those functions act on state that belongs to the
 * calling thread: three stacks and a current mode, set up on first use and dropped by
 * freeMatrixStacks. The fixture frees them around each test, so a test begins with no stacks and
 * with model-view as the current mode.
 */
#include "geometry/math3d/MatrixStack.h"
#include <gtest/gtest.h>
#include <cstring>
#include <thread>

namespace
{
struct MatrixStackState : public ::testing::Test
{
    void SetUp() override { freeMatrixStacks(); }
    void TearDown() override { freeMatrixStacks(); }
};

// Compares bits, because a push or pop copies the matrix and leaves no rounding to allow for.
bool sameMatrix (const Matrix4& a, const Matrix4& b)
{
    return std::memcmp (a.m, b.m, sizeof (a.m)) == 0;
}

// An unknown mode would leave m unset, so pass one of the three real modes.
Matrix4 topOf (int mode)
{
    Matrix4 m;
    getMatrix (mode, &m);
    return m;
}
} // namespace

TEST_F (MatrixStackState, StartsWithIdentitiesAndGrowsKeepingWhatIsBelow)
{
    popMatrix(); // before the stacks exist: nothing happens
    EXPECT_EQ (matrixStackOf (matrixModeModelView), nullptr);
    // The first transform creates all three stacks, each holding one identity, and then moves the
    // model-view one.
    translateMatrix (1, 2, 3);
    for (const int mode : { matrixModeModelView, matrixModeProjection, matrixModeTexture })
        ASSERT_EQ (matrixStackOf (mode)->count, 1);
    EXPECT_TRUE (Matrix4::isIdentity (topOf (matrixModeProjection)));
    EXPECT_FALSE (Matrix4::isIdentity (topOf (matrixModeModelView))) << "the model-view stack is current";

    for (int i = 0; i < 29; ++i)
    {
        pushMatrix();
        translateMatrix (1, 0, 0);
    }
    // One base matrix and 29 pushes make 30, and matrix i has gathered i + 1 unit shifts in x.
    // After growth, top must point into the current items.
    const auto* stack = matrixStackOf (matrixModeModelView);
    EXPECT_EQ (stack->count, 30);
    EXPECT_EQ (stack->capacity, 80);
    EXPECT_EQ (stack->top, stack->items + 29);
    for (int i = 0; i < 30; ++i)
        EXPECT_FLOAT_EQ (stack->items[i].m[12], 1.0f + (float) i) << "matrix " << i << " kept by the growth";
    for (int i = 0; i < 40; ++i)
        popMatrix(); // more pops than pushes stop at the base matrix
    EXPECT_EQ (stack->count, 1);
    EXPECT_FLOAT_EQ (topOf (matrixModeModelView).m[12], 1.0f);
}

TEST_F (MatrixStackState, PushTransformPopRestoresAndModesAreIndependent)
{
    rotateMatrix (30, 0, 1, 0);
    const auto before = topOf (matrixModeModelView);
    pushMatrix();
    EXPECT_TRUE (sameMatrix (topOf (matrixModeModelView), before)) << "a push copies the top";
    translateMatrix (1, 2, 3);
    scaleMatrix (2, 2, 2);
    popMatrix();
    EXPECT_TRUE (sameMatrix (topOf (matrixModeModelView), before));

    setMatrixMode (matrixModeProjection);
    Matrix4 three;
    loadMatrix (*Matrix4::scaling (&three, 3, 3, 3));
    EXPECT_FLOAT_EQ (topOf (matrixModeProjection).m[0], 3.0f);
    loadIdentity();
    scaleMatrix (5, 5, 5);
    setMatrixMode (0x1234); // ignored
    translateMatrix (0, 0, 1);
    EXPECT_TRUE (sameMatrix (topOf (matrixModeModelView), before));
    EXPECT_FLOAT_EQ (topOf (matrixModeProjection).m[0], 5.0f);
    // Scale times translation puts 5 * 1 in m[14]; the other order would leave 1 there.
    EXPECT_FLOAT_EQ (topOf (matrixModeProjection).m[14], 5.0f) << "top * translation";
    EXPECT_TRUE (Matrix4::isIdentity (topOf (matrixModeTexture)));
    Matrix4 untouched;
    Matrix4::scaling (&untouched, 9, 9, 9);
    getMatrix (0x1703, &untouched);
    EXPECT_EQ (untouched.m[0], 9.0f);
}

TEST_F (MatrixStackState, RotationAxesAreNormalisedAndStacksBelongToTheirThread)
{
    rotateMatrix (90, 0, 0, 2);
    const auto longAxis = topOf (matrixModeModelView);
    loadIdentity();
    rotateMatrix (90, 0, 0, 1);
    EXPECT_TRUE (Matrix4::areEqual (longAxis, topOf (matrixModeModelView)));
    Vector3D v;
    Vector3D::transform (&v, Vector3D { 1, 0, 0 }, longAxis);
    EXPECT_TRUE (Vector3D::areEqual (v, Vector3D { 0, 1, 0 }));

    bool otherStartedFresh = false;
    std::thread other (
        [&]
        {
            otherStartedFresh = Matrix4::isIdentity (topOf (matrixModeModelView));
            translateMatrix (5, 5, 5);
            freeMatrixStacks();
        });
    // The flag is written by the other thread, and join makes that write visible before it is
    // read.
    other.join();
    EXPECT_TRUE (otherStartedFresh);
    EXPECT_TRUE (Matrix4::areEqual (longAxis, topOf (matrixModeModelView)));
}
