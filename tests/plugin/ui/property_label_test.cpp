#include <gtest/gtest.h>

#include "plugin/ui/property_label.h"

namespace zelto {
namespace {

TEST(PropertyLabelFlag, IsClassWide) {
  TPPropertyLabel::setDraggingPropertyValue(true);
  EXPECT_TRUE(TPPropertyLabel::isDraggingPropertyValue());
  TPPropertyLabel::setDraggingPropertyValue(false);
  EXPECT_FALSE(TPPropertyLabel::isDraggingPropertyValue());
}

}  // namespace
}  // namespace zelto
