// Widget tests need an application object for the whole run.
#include <gtest/gtest.h>

#include "tests/support/qt_app.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  quarn::test::App();
  return RUN_ALL_TESTS();
}
