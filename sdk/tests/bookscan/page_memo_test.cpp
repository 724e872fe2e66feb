#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "bookscan/text/page_memo.h"

using varnel::bookscan::forgetPageMemos;
using varnel::bookscan::PageMemo;

// What a memo keeps is what one capture read; once forgotten at the capture's
// end, the same render is computed afresh (and still right), every memo
// alike, while one gone from the program is no longer reached.
TEST(PageMemo, ForgettingEmptiesEveryMemo) {
  cv::Mat page(40, 60, CV_8UC3, cv::Scalar(200, 180, 160));
  cv::randu(page, 0, 255);
  PageMemo<int> rows(4), glyphs(4);
  int computed = 0;
  const auto sum = [&] {
    ++computed;
    return static_cast<int>(cv::sum(page)[0]);
  };
  const int expected = static_cast<int>(cv::sum(page)[0]);
  EXPECT_EQ(rows.get(page, 0, sum), expected);
  EXPECT_EQ(glyphs.get(page, 0, sum), expected);
  EXPECT_EQ(rows.get(page, 0, sum), expected);
  EXPECT_EQ(glyphs.get(page.clone(), 0, sum), expected);
  EXPECT_EQ(computed, 2) << "a render seen before is not read again";
  {
    PageMemo<int> gone(2);
    gone.get(page, 0, sum);
  }
  forgetPageMemos();
  EXPECT_EQ(rows.get(page, 0, sum), expected);
  EXPECT_EQ(glyphs.get(page, 0, sum), expected);
  EXPECT_EQ(computed, 5) << "both memos read the render again";
}
