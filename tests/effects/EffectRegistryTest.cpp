/*
 * Checks that layers are built by class name from the registered prototypes, which
 * registerFakePrototypes puts in place at the start of each test. The caller owns the returned
 * layer, and a name without a match gives null.
 */
#include "LayerFakes.h"
#include <gtest/gtest.h>

using namespace layerfakes;

TEST (EffectRegistry, CreatesANewObjectOfTheNamedClassEveryTime)
{
    registerFakePrototypes();
    std::unique_ptr<Layer> a (EffectRegistry::createByClassName ("TestAddRed"));
    std::unique_ptr<Layer> b (EffectRegistry::createByClassName ("TestAddRed"));
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_NE (a.get(), b.get());
    EXPECT_NE (dynamic_cast<AddRedLayer*> (a.get()), nullptr);
    EXPECT_EQ (a->getClassName(), "TestAddRed");
    // A new layer belongs to no stack yet, so its three links start as null.
    EXPECT_EQ (a->manager, nullptr);
    EXPECT_EQ (a->owner, nullptr);
    EXPECT_EQ (a->parent, nullptr);
}

TEST (EffectRegistry, MatchesTheDynamicClassExactly)
{
    registerFakePrototypes();
    std::unique_ptr<Layer> derived (EffectRegistry::createByClassName ("TestAddRedTwice"));
    ASSERT_NE (dynamic_cast<AddRedTwiceLayer*> (derived.get()), nullptr);

    // Case, a trailing space or a shortened name is enough to make the lookup fail.
    for (auto* name : { "", "testaddred", "TestAddRed ", "AddRed", "Layer", "StaticImageLayer" })
        EXPECT_EQ (EffectRegistry::createByClassName (name), nullptr) << '"' << name << '"';
}

TEST (EffectRegistry, SubLayerPrototypesAreSearchedAfterTheEffects)
{
    registerFakePrototypes();
    // This lookup does not see the effects, while createByClassName below finds the sub-layer
    // prototypes as well.
    EXPECT_EQ (EffectRegistry::createSubLayerByClassName ("TestAddRed"), nullptr);
    EXPECT_EQ (EffectRegistry::createSubLayerByClassName (""), nullptr);

    std::unique_ptr<Layer> sub (EffectRegistry::createSubLayerByClassName ("TestSubLayerOnly"));
    EXPECT_NE (dynamic_cast<SubLayerOnly*> (sub.get()), nullptr);
    std::unique_ptr<Layer> viaEffects (EffectRegistry::createByClassName ("TestSubLayerOnly"));
    EXPECT_NE (dynamic_cast<SubLayerOnly*> (viaEffects.get()), nullptr);
}
