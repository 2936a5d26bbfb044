#include <gtest/gtest.h>
#include "gen.h"
TEST(W, X) {}
