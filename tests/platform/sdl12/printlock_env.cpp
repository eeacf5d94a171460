// Starts the SDL 1.2 layer before the console's thread test, so that its prints take the layer's print mutex.
#include "sdl12_fixture.h"

#include <gtest/gtest.h>

namespace
{

struct StartLayer : ::testing::Environment
{
    void SetUp() override { platformStart(); }
};

const ::testing::Environment *const startLayer = ::testing::AddGlobalTestEnvironment(new StartLayer);

} // namespace
