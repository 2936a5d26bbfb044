#include <gtest/gtest.h>
TEST(Sarnet, Placeholder) {}
