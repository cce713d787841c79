/*
 * Checks that LabelTextOrigin centres text in a label by halving the size difference on each axis,
 * with x held at 2 or more while y may go negative.
 */
#include "quadmeter/label_placement.h"

#include <gtest/gtest.h>

namespace quadmeter
{
namespace
{

TEST(LabelTextOrigin, CentredTruncatedAndKeptOffTheLeftEdge)
{
    // For an 81x25 label, 40x12 text gives 41/2 = 20 and 13/2 = 6; text 30 high gives -5/2 = -2,
    // not -3.
    const struct {
        const char *name;
        QSize label, text;
        QPoint origin;
    } rows[] = {
        {"even room", {80, 24}, {40, 12}, {20, 6}},
        {"half pixels cut down", {81, 25}, {40, 12}, {20, 6}},
        {"odd text in even label", {80, 24}, {41, 13}, {19, 5}},
        {"text as wide as the label", {81, 25}, {81, 13}, {2, 6}},
        {"wider text starts at 2", {81, 25}, {120, 13}, {2, 6}},
        {"taller text: negative y cut toward zero", {81, 25}, {30, 30}, {25, -2}},
        {"much taller text", {177, 25}, {30, 41}, {73, -8}},
        {"empty text", {241, 25}, {0, 0}, {120, 12}},
        {"empty label", {0, 0}, {10, 10}, {2, -5}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LabelTextOrigin(row.label, row.text), row.origin);
    }
}

} // namespace
} // namespace quadmeter
