// Defaults and copy semantics the stages and the application rely on.

#include <gtest/gtest.h>

#include "varnel/bookscan/book_records.h"

using namespace varnel::bookscan;

// Reads freshly built records field by field, then copies filled ones and checks what the copy
// shares with its source: matrices by data pointer, counters and text by value.
TEST(BookRecords, DefaultsAreEmptyWithRefinementNotAttempted) {
  const DewarpResult page;
  EXPECT_FALSE(page.ok);
  EXPECT_FALSE(page.usedModel);
  EXPECT_TRUE(page.image.empty() && page.coverage.empty() && page.grid.empty());
  EXPECT_TRUE(page.message.empty() && page.geometryNote.empty());
  // One sum checks seven timings and fractions at once: a single field starting at 0.5, or at NaN,
  // fails it.
  EXPECT_EQ(page.inferenceMs + page.samplingMs + page.refinementMs + page.invalidFraction +
                page.excludedInkFraction + page.boundaryMs + page.analysisMs,
            0.0);
  EXPECT_EQ(page.gridMetrics[0], 0.0);
  EXPECT_EQ(page.gridMetrics[1], 0.0);
  EXPECT_TRUE(page.gutterConflictSegments.empty());
  EXPECT_EQ(page.textRefinement.status, "not-attempted");

  const TextLineRefinement t;
  EXPECT_FALSE(t.applied || t.alignmentModel || t.localApplied);
  EXPECT_TRUE(t.mesh.empty());
  EXPECT_EQ(t.rows + t.rows2 + t.correctedRows + t.protectedShortRows + t.withheldPoints, 0);
  EXPECT_EQ(t.medianBefore + t.medianAfter + t.p90Before + t.p90After + t.alignmentMedianBefore +
                t.alignmentMedianAfter + t.alignmentP90Before + t.alignmentP90After + t.displacement,
            0.0);
  EXPECT_EQ(t.status, "not-attempted");
  EXPECT_TRUE(t.note.empty());

  const DetectionResult d;
  EXPECT_FALSE(d.ok);
  // Review is on from the start, so a result that no stage has filled in still asks for it.
  EXPECT_TRUE(d.needsReview);
  EXPECT_FALSE(d.partial || d.experimental || d.partitionCandidate || d.boundaryRisk);
  EXPECT_EQ(d.sourceSize, cv::Size());
  EXPECT_EQ(d.partitionDiagnostics[3], 0.0);

  const PageGeometry p;
  // -1 stands for no inner edge, since 0 is already the index of a real edge.
  EXPECT_EQ(p.analysisInnerEdgeIndex, -1);
  EXPECT_TRUE(p.analysisInnerEdge.empty());

  const ProcessResult r;
  EXPECT_TRUE(r.pages.empty());
  EXPECT_FALSE(r.success || r.usedFallback);
  EXPECT_TRUE(r.detection.needsReview);
}

TEST(BookRecords, CopiedRefinementSharesMeshButNotCounters) {
  TextLineRefinement a;
  a.mesh = cv::Mat(81, 65, CV_32FC2, cv::Scalar(0.25f, -0.5f));
  a.rows = 12;
  a.note = "first";
  TextLineRefinement b = a;
  // Copying a cv::Mat copies the header and adds a reference, so a write through b.mesh would show
  // in a.mesh; separate pixels need clone().
  EXPECT_EQ(b.mesh.data, a.mesh.data);
  b.rows = 3;
  b.correctedRows = 7;
  b.note += " second";
  EXPECT_EQ(a.rows, 12);
  EXPECT_EQ(a.correctedRows, 0);
  EXPECT_EQ(a.note, "first");

  TextLineRefinement c;
  c = a;
  EXPECT_EQ(c.mesh.data, a.mesh.data);

  DetectionResult d;
  d.pages.resize(2);
  d.pages[0].creaseMask = cv::Mat::zeros(8, 8, CV_8U);
  // Copying the vector copies each PageGeometry, yet the masks inside still share their pixels.
  const DetectionResult copy = d;
  EXPECT_EQ(copy.pages[0].creaseMask.data, d.pages[0].creaseMask.data);
}
