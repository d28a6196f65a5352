/*
 * Tests that UISelectionFeedbackGenerator counts prepare and selectionChanged calls for each
 * generator and for the whole process, as read through its test API.
 */
#include <UIKit/Testing/UISelectionFeedbackGeneratorTestApi.hpp>
#include <UIKit/UISelectionFeedbackGenerator.hpp>
#include <gtest/gtest.h>

using Counts = UISelectionFeedbackGeneratorTestApi;

TEST(UISelectionFeedbackGenerator, CountsCallsPerGeneratorAndForTheProcess) {
    auto first = UISelectionFeedbackGenerator::make();
    auto second = UISelectionFeedbackGenerator::make();
    // The process totals are read first and compared as differences, since other generators in the
    // process also add to them.
    auto selectionsBefore = Counts::processSelectionChangedCount();
    auto preparationsBefore = Counts::processPrepareCount();

    first->prepare();
    first->selectionChanged();
    first->selectionChanged();
    second->selectionChanged();

    EXPECT_EQ(Counts::selectionChangedCount(*first), 2u);
    EXPECT_EQ(Counts::prepareCount(*first), 1u);
    EXPECT_EQ(Counts::selectionChangedCount(*second), 1u);
    EXPECT_EQ(Counts::prepareCount(*second), 0u);
    EXPECT_EQ(Counts::processSelectionChangedCount() - selectionsBefore, 3u);
    EXPECT_EQ(Counts::processPrepareCount() - preparationsBefore, 1u);
}
