#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "bookpipeline/pipeline_fixture.h"
#include "bookscan/dewarp/uvdoc_dewarper.h"
#include "bookscan/dewarp/uvdoc_reuse_scope.h"

using namespace varnel::bookscan;

namespace {

UvDocConfig v1Config() {
  UvDocConfig c;
  c.modelPath = std::string(TEST_MODEL_DIR) + "/v1.onnx";
  return c;
}

PageGeometry shifted(const PageGeometry& page, float dx) {
  PageGeometry p = page;
  for (auto& c : p.corners) c.x += dx;
  return p;
}

UvDocReuseScope::Prepared record(const UvDocConfig& config, int tag) {
  UvDocReuseScope::Prepared p;
  p.config = config;
  p.result.message = std::to_string(tag);
  return p;
}

}  // namespace

TEST(UvDocReuseScope, SecondDewarpOfThePageTakesOverThePreparation) {
  const cv::Mat& image = pipeline_fixture::creasedSpread().image;
  const PageGeometry& page = pipeline_fixture::detectedSpread().pages.at(0);
  UvDocDewarper preflight([] {
    UvDocConfig c = v1Config();
    c.outputSizeLimit = 300;
    c.fullRefinement = false;
    return c;
  }());
  UvDocDewarper main(v1Config());
  {
    const cv::Mat clone = image.clone();
    UvDocReuseScope scope(clone);
    ASSERT_TRUE(preflight.process(image, page).ok);
    EXPECT_TRUE(UvDocReuseScope::Impl::current->records.empty());  // another photograph's scope
  }
  UvDocReuseScope scope(image);
  const DewarpResult first = preflight.process(image, page);
  ASSERT_TRUE(first.ok) << first.message;
  ASSERT_EQ(UvDocReuseScope::Impl::current->records.size(), 1u);
  const DewarpResult second = main.process(image, page);
  ASSERT_TRUE(second.ok) << second.message;
  EXPECT_EQ(second.inferenceMs, first.inferenceMs);  // no model run of its own
  EXPECT_EQ(second.image.size(), page.outputSize);    // but sampled at its own size
  EXPECT_EQ(UvDocReuseScope::Impl::current->records.size(), 1u);

  // A task started through the scope sees it; one started without does not.
  UvDocReuseScope::Impl* seen = nullptr;
  UvDocReuseScope::async([&] { seen = UvDocReuseScope::Impl::current; }).get();
  EXPECT_EQ(seen, UvDocReuseScope::Impl::current);
}

TEST(UvDocReuseScope, RecordsMatchingAndReplacement) {
  const cv::Mat image(10, 10, CV_8UC3);
  UvDocReuseScope scope(image);
  UvDocReuseScope::Impl& impl = *UvDocReuseScope::Impl::current;
  const PageGeometry& page = pipeline_fixture::detectedSpread().pages.at(0);
  const UvDocConfig config = v1Config();

  impl.remember(page, record(config, 1));
  impl.remember(shifted(page, 1), record(config, 2));
  impl.remember(shifted(page, 2), record(config, 3));
  ASSERT_EQ(impl.records.size(), 2u);
  EXPECT_FALSE(impl.find(page, config).has_value());
  EXPECT_EQ(impl.find(shifted(page, 1), config)->result.message, "2");
  // The same corners replace in place, whatever the configuration.
  UvDocConfig other = config;
  other.tile = 64;
  impl.remember(shifted(page, 1), record(other, 4));
  ASSERT_EQ(impl.records.size(), 2u);
  EXPECT_EQ(impl.records[0].result.message, "4");

  struct Case {
    const char* name;
    void (*change)(UvDocConfig&);
    bool shared;
  };
  const Case cases[] = {{"size limit", [](UvDocConfig& c) { c.outputSizeLimit = 960; }, true},
                        {"full refinement", [](UvDocConfig& c) { c.fullRefinement = false; }, true},
                        {"tile", [](UvDocConfig& c) { c.tile = 256; }, false},
                        {"model file", [](UvDocConfig& c) { c.modelPath += "x"; }, false},
                        {"model identity", [](UvDocConfig& c) { c.extraKey = "other"; }, false},
                        {"text refinement", [](UvDocConfig& c) { c.textRefinement = false; }, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UvDocConfig asked = config;
    c.change(asked);
    EXPECT_EQ(impl.find(shifted(page, 2), asked).has_value(), c.shared);
  }

  PageGeometry nan = shifted(page, 5);
  nan.outline.at(0).x = std::numeric_limits<float>::quiet_NaN();
  impl.remember(nan, record(config, 5));
  EXPECT_FALSE(impl.find(nan, config).has_value());
}
