#include <gtest/gtest.h>

#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/Entities/QMUIVCFormConfiguration.hpp"

TEST(QMUIVCFormConfiguration, Placeholder) { EXPECT_TRUE(true); }
