// The toolkit's own consistency checks, which the fuzz target of the whole editor watches:
// the stack of open windows with its count of closes out of nesting order, and the count
// of cell writes that fell outside the screen.
#include "test_support.h"
#include "ui/window.h"

namespace {

MenuItem row_items[] = {{" row ", ITEM_PLAIN, nullptr, nullptr}};

Window make_window(int16_t left, int16_t top) {
    return {left, top, 0, 1, 0, 0, KIND_MENU, 0, nullptr, nullptr, row_items, nullptr, nullptr};
}

class ConsistencyChecks : public HeadlessTest {};

TEST_F(ConsistencyChecks, NestedWindowsCountNoFault) {
    Window a = make_window(10, 5), b = make_window(12, 6), c = make_window(14, 7);
    ASSERT_TRUE(open_window(&a));
    ASSERT_TRUE(open_window(&b));
    EXPECT_EQ(window_stack.depth, 2);
    EXPECT_EQ(window_stack.windows[1], &b);
    close_window(&b);
    ASSERT_TRUE(open_window(&c));
    close_window(&c);
    close_window(&a);
    close_window(&a); // a closed window is not closed again
    EXPECT_EQ(window_stack.depth, 0);
    EXPECT_EQ(window_stack.out_of_order_closes, 0);
}

TEST_F(ConsistencyChecks, ClosingAnOuterWindowFirstIsCounted) {
    Window a = make_window(10, 5), b = make_window(12, 6);
    ASSERT_TRUE(open_window(&a));
    ASSERT_TRUE(open_window(&b));
    close_window(&a);
    EXPECT_EQ(window_stack.out_of_order_closes, 1);
    // The check goes on for the window still open.
    EXPECT_EQ(window_stack.depth, 1);
    EXPECT_EQ(window_stack.windows[0], &b);
    close_window(&b);
    EXPECT_EQ(window_stack.out_of_order_closes, 1);
    EXPECT_EQ(window_stack.depth, 0);
}

TEST_F(ConsistencyChecks, WritesOutsideTheBufferAreDroppedAndCounted) {
    put_cell(79, 24, 7, 'x'); // the last cell
    put_cell(80, 0, 7, 'x');  // past column 79: the next row, as in video memory
    EXPECT_EQ(dropped_cell_writes, 0);
    EXPECT_EQ(cell_char(0, 1), 'x');

    put_cell(80, 24, 7, 'x'); // past the last cell
    put_cell(-1, 0, 7, 'x');  // before the first
    set_attr(0, 25, 7);
    invert_attr(0, -1);
    EXPECT_EQ(dropped_cell_writes, 4);
    fill_attr_col(5, 23, 4, 7); // rows 23 and 24 are there, 25 and 26 are not
    EXPECT_EQ(dropped_cell_writes, 6);
    put_string(78, 24, 7, "abc");
    EXPECT_EQ(dropped_cell_writes, 7);
}

} // namespace
