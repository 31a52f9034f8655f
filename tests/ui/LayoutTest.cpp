// Every dialog of the program fits its texts and keeps its controls apart with the default font.
#include <gtest/gtest.h>

#include "support/GuiFixtures.h"
#include "ui/Dialog.h"

namespace {

TEST(Layout, NothingClippedNothingOverlapping) {
    for (int id : {100, 102, 130, 131, 132, 133, 137}) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        ui::Dialog dialog(id);
        ASSERT_TRUE(dialog.Create(id, nullptr));
        for (const std::string& problem : testing_support::LayoutProblems(dialog)) ADD_FAILURE() << problem;
    }
}

}  // namespace
