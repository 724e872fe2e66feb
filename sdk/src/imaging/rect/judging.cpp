// The rules that prefer one outline over another once the candidates are
// selected. Each says above it why it exists and which photos it serves.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/detection_records.h"
#include "imaging/rect/detector.h"

namespace folica {
namespace rect_detail {


// A dark patch of desk, a wooden table top or a keyboard outlined by its
// own rim: dark inside, or strongly coloured, at least as coloured as its
// surround and no lighter than wood. Paper is neither.
void Detector::dropWhatIsNoPaper() {
  std::vector<RectWithArea> kept;
  auto coloured = [](const Evidence& e) {
    return e.insideSaturation >= 100 && e.insideSaturation > e.outsideSaturation - 10 && e.inside < 190;
  };
  for (auto& c : list_) {
    const Evidence e = evidence(c.quad);
    const bool dark = e.inside < 90;
    // Coloured notes are paper too, and lighter than any wood. A note's
    // outline can arrive with a side leaning out onto a dark desk, which
    // darkens its inside band to wood's level; the outline delivered is
    // the refined one, on the note's edge, so that one is judged.
    bool wood = coloured(e);
    if (wood && !dark && config_.refine_edges && c.quad.size() == 4) {
      std::vector<cv::Point> fine;
      wood = coloured(evidence(refined(c, fine)));
    }
    if (!dark && !wood) kept.push_back(std::move(c));
  }
  list_ = std::move(kept);
}


// The faint look finds a sheet a few grey levels off a light table, a
// crumpled sheet's wavy sides, or a closer repeat of a clear outline that
// gets refused. None of that is left to find for a single answer once the
// clear look has outlined a white sheet whose every side steps down onto a
// dark desk: what the faint edges outline inside it is print on the page,
// around it desk. Only a white table top can look the same from its rim;
// then a whiter sheet lies on it, and its middle is no darker than the
// band inside its rim, where print on a page darkens the middle.
bool Detector::clearSheetOnDarkDesk(const std::vector<RectWithArea>& clear) const {
  if (config_.max_results > 1) return false;
  for (const auto& c : clear) {
    const Evidence& e = evidence(c.quad);
    if (!e.eligible || e.borderSides != 0 || e.inside < 200 || e.outside > 100 || e.leastWhiterStep < 60) continue;
    const cv::Rect box = cv::boundingRect(c.quad) & cv::Rect(0, 0, grey_.cols, grey_.rows);
    const cv::Rect middle(box.x + box.width / 4, box.y + box.height / 4, box.width / 2, box.height / 2);
    if (middle.empty()) continue;
    if (boxSum(ws_.greyIntegral, middle) / middle.area() < e.inside - 3) return true;
  }
  return false;
}


// Weighs the chosen outline against the plain-edge outlines by what their
// sides and bands show. Between nested outlines the sheet wins over the
// table it lies on, and the page over a block printed on it; a page may
// fill the frame when its sides show.
void Detector::preferEvidencedOutline() {
  size_t firstFaint = 0;
  std::vector<std::pair<size_t, RectWithArea>> twins;
  std::vector<RectWithArea> plain = plainEdgeOutlines(firstFaint, twins);
  std::vector<Evidence> ev;
  std::vector<size_t> eligible;
  struct Unfitted {
    size_t index;
    RectWithArea outline;
    Evidence evidence;
  };
  std::vector<Unfitted> unfittedSheets;
  for (size_t i = 0; i < plain.size(); ++i) {
    ev.push_back(evidence(plain[i].quad));
    const std::vector<cv::Point> hullCorners = plain[i].quad;
    const std::vector<cv::Point> fitted = fitSidesToSteps(plain[i].quad);
    if (fitted != plain[i].quad) {
      const Evidence fe = evidence(fitted);
      // Sides refitted to the steps can make an outline count (a side in a
      // hand's shadow bridged from end to end) while their summed support
      // stays a hair under the raw one's, which the pixel sampling of the
      // frame alone decides: then the outline that counts is taken.
      const bool counts = fe.eligible && !ev.back().eligible &&
                          fe.minSupport + fe.meanSupport >= ev.back().minSupport + ev.back().meanSupport - 0.1;
      if (counts || fe.minSupport + fe.meanSupport >= ev.back().minSupport + ev.back().meanSupport) {
        plainUnfitted_.push_back(plain[i]);
        plain[i].quad = fitted;
        plain[i].area = std::abs(cv::contourArea(fitted));
        ev.back() = fe;
      }
    }
    // A faint outline is a sheet only where it is clearly the whiter side.
    if (i >= firstFaint && !(ev.back().inside >= ev.back().outside + 20 && ev.back().leastWhiterStep >= 8))
      ev.back().eligible = false;
    // An outline refused on its straight sides may still be a crumpled
    // sheet's, judged along its hull; so may a faint repeat of it.
    if (!ev.back().eligible && ev.back().borderSides == 0 && ev.back().insideSaturation < 100) {
      std::vector<const RectWithArea*> tries = {&plain[i]};
      for (const auto& [of, twin] : twins)
        if (of == i) tries.push_back(&twin);
      // Of those that pass, the one whose sides step best.
      const RectWithArea* chosen = nullptr;
      Evidence chosenEvidence;
      for (const RectWithArea* t : tries) {
        const auto support = crumpledSheetSupport(t->quad, t->hull);
        if (!support) continue;
        Evidence e = evidence(t->quad);
        if (e.borderSides != 0 || !(e.insideSaturation < 100)) continue;
        e.minSupport = support->minSupport;
        e.meanSupport = support->meanSupport;
        if (chosen && e.minSupport + e.meanSupport <= chosenEvidence.minSupport + chosenEvidence.meanSupport) continue;
        e.rank = e.minSupport + e.meanSupport + std::min(1.0, std::abs(e.inside - e.outside) / 80.0);
        e.eligible = true;
        chosen = t;
        chosenEvidence = e;
      }
      // Sides refitted to the steps may reach past the hull onto something
      // beside the paper (a spiral binding's outer rim), so that the hull no
      // longer fits them: when nothing else counts, the corners the hull
      // gave are judged along it.
      if (!chosen && hullCorners != plain[i].quad && std::abs(cv::contourArea(hullCorners)) < plain[i].area) {
        RectWithArea unfitted = plain[i];
        unfitted.quad = hullCorners;
        unfitted.area = std::abs(cv::contourArea(hullCorners));
        const auto support = crumpledSheetSupport(unfitted.quad, unfitted.hull);
        Evidence e = evidence(unfitted.quad);
        if (support && e.borderSides == 0 && e.insideSaturation < 100) {
          e.minSupport = support->minSupport;
          e.meanSupport = support->meanSupport;
          e.rank = e.minSupport + e.meanSupport + std::min(1.0, std::abs(e.inside - e.outside) / 80.0);
          e.eligible = true;
          unfittedSheets.push_back({i, std::move(unfitted), e});
        }
      }
      if (chosen) {
        if (chosen != &plain[i]) plain[i] = *chosen;
        ev.back() = chosenEvidence;
      }
    }
    if (ev.back().eligible) eligible.push_back(i);
  }
  plainSeen_ = plain;
  const size_t firstCreased = plain.size();
  addCreasedSheets(plain, ev, eligible);
  if (eligible.empty())
    for (auto& u : unfittedSheets) {
      plain[u.index] = std::move(u.outline);
      ev[u.index] = u.evidence;
      eligible.push_back(u.index);
    }
  if (eligible.empty()) return;
  std::vector<char> dropped(plain.size(), 0);
  for (size_t a : eligible)
    for (size_t b : eligible) {
      if (a == b || dropped[a] || dropped[b]) continue;
      if (!(plain[a].area < 0.9 * plain[b].area)) continue;
      // A panel of a crumpled sheet cut off along a crease shares two of the
      // sheet's sides, and the faint edges that outline it run a few pixels
      // beyond the clear ones: it lies inside the sheet all the same.
      if (!encloses(plain[b].quad, plain[a].quad) &&
          !(sidesAlong(plain[a].quad, plain[b].quad) >= 2 && encloses(plain[b].quad, plain[a].quad, 1.5 * margin_)) &&
          !panelOfFoldedSheet(plain[a].quad, ev[a], plain[b].quad, ev[b]))
        continue;
      // A larger outline with a clearly weaker side runs over the desk
      // somewhere, however much of the page it holds.
      const bool weaker = ev[b].minSupport < ev[a].minSupport - 0.3;
      // A strip of a crumpled sheet between two creases, lit by glare, steps
      // along its sides as clearly as a sheet and reads whiter than the
      // shaded paper around it, as a sheet does than its table. A sheet on a
      // table is seldom a tenth of the table's outline and lying along its
      // rim: such a strip is a facet of the larger one's paper, never the
      // page (a slip in glare on light wood). The larger one is still judged
      // by its own sides.
      if (plain[a].area < 0.1 * plain[b].area && sidesAlong(plain[a].quad, plain[b].quad) >= 1) {
        dropped[a] = 1;
        if (weaker) dropped[b] = 1;
        continue;
      }
      // A creased sheet is paper between its panels by its making; a panel
      // whiter than the shaded rest of it is no sheet on a table.
      if (weaker || (b < firstCreased && largerIsSurface(ev[a], ev[b]))) dropped[b] = 1;
      else dropped[a] = 1;
    }
  int best = -1;
  for (size_t i : eligible) {
    if (dropped[i]) continue;
    const double rank = ev[i].rank + 0.5 * std::sqrt(plain[i].area / imageArea_);
    if (best < 0 || rank > ev[best].rank + 0.5 * std::sqrt(plain[best].area / imageArea_)) best = static_cast<int>(i);
  }
  if (best < 0) return;
  RectWithArea& winner = plain[best];
  const Evidence& we = ev[best];
  if (!list_.empty()) {
    const RectWithArea& top = list_.front();
    const Evidence te = evidence(top.quad);
    const double shared = overlap(top.quad, winner.quad);
    // A box around the bright area that runs along the frame's border,
    // where the plain outline of the same page has every side on the
    // paper's edge inside the frame, took in the desk up to the border
    // (light wood beside the sheet).
    const bool toBorder = we.borderSides == 0 && te.borderSides > 0 && shared >= 0.85 &&
                          winner.area < std::abs(cv::contourArea(top.quad));
    if (shared >= 0.92) {
      // The same page: its outline stands, unless the plain one reaches a
      // corner past the frame's border that the chosen one cut off there.
      bool beyond = false;
      for (const auto& p : winner.quad) beyond = beyond || p.x < 0 || p.y < 0 || p.x >= grey_.cols || p.y >= grey_.rows;
      // Nor does one whose inside band reads as dark desk (a box around a
      // sheet and the desk beside it): it would be dropped as no paper,
      // and the frame left with no outline at all.
      const bool desk = te.inside < 90;
      if ((beyond && we.rank > te.rank) || toBorder || desk) list_.front().quad = winner.quad;
      return;
    }
    if (toBorder) {
      list_.front().quad = winner.quad;
      return;
    }
    if (te.eligible) {
      bool keepTop;
      // A sheet half in shade reads, along the sides of its whole outline,
      // darker than its lit part alone: that part, outlined along the
      // shade's edge and the sheet's own sides, is no sheet lying on the
      // larger one where the larger one steps clearly down on every side
      // and shares two sides with it.
      if (encloses(top.quad, winner.quad))
        keepTop = !largerIsSurface(we, te) || (te.leastWhiterStep >= 40 && sidesAlong(winner.quad, top.quad) >= 2);
      else if (encloses(winner.quad, top.quad) || panelOfFoldedSheet(top.quad, te, winner.quad, we))
        keepTop = largerIsSurface(te, we);
      else keepTop = !(we.rank > te.rank + 0.3);
      if (keepTop) return;
    } else if (te.paperLike && encloses(top.quad, winner.quad) &&
               winner.area < 0.1 * std::abs(cv::contourArea(top.quad))) {
      // A sliver inside a light outline is a facet of the paper (a
      // crumpled sheet's panel between two creases), not the page.
      return;
    }
  }
  score(winner);
  // Paper is mostly blank. An outline whose inside is mostly dark has its
  // sides on print: a strip between the bars of a barcode, whose edges
  // step as clearly as a sheet's. A page in dim light reads that dark too,
  // but each of its sides steps clearly down from it to the desk.
  if (winner.meanGray < 140 && winner.brightRatio < 0.55 && we.leastWhiterStep < 20) return;
  lead(std::move(winner));
}


// `leader` heads the list; what overlaps it goes.
void Detector::lead(RectWithArea leader) {
  std::vector<RectWithArea> rest;
  for (auto& c : list_)
    if (overlap(c.quad, leader.quad) < 0.5 && !encloses(c.quad, leader.quad) && !encloses(leader.quad, c.quad))
      rest.push_back(std::move(c));
  list_.clear();
  list_.push_back(std::move(leader));
  for (auto& c : rest) list_.push_back(std::move(c));
  const size_t n = static_cast<size_t>(std::clamp(config_.max_results, 0, 64));
  if (list_.size() > n) list_.resize(n);
}


// A box around a light table top, bounded by the frame's border and
// whatever ends the table, can outscore the sheet lying on it: the sheet's
// light surround costs it, the box's size counts for it. No side of such a
// box steps along most of its length, and its inside bands read table, no
// paper. A sheet inside it shows itself by its edge, stepping down from
// its whiter paper onto the table on every side, one side perhaps only in
// part (washed out by glare, or on a faint edge). Of the outlines found,
// scored or plain, the one that shows that best leads instead.
void Detector::preferSheetOverTableTop() {
  if (list_.empty() || list_.front().quad.size() != 4) return;
  const RectWithArea& top = list_.front();
  const Evidence te = evidence(top.quad);
  if (te.paperLike || te.meanSupport >= 0.3) return;
  const double topArea = std::abs(cv::contourArea(top.quad));
  const RectWithArea* best = nullptr;
  double bestRank = 0;
  // A plain outline counts also as its hull gave it, before its sides were
  // fitted to the steps: along a form's edge a printed rule steps as
  // clearly as the paper's edge, and a side fitted onto it has print in
  // its inside band (a tax form on a light desk).
  for (const std::vector<RectWithArea>* pool : {&scored_, &plainSeen_, &plainUnfitted_})
    for (const RectWithArea& c : *pool) {
      if (c.quad.size() != 4 || !(c.area < 0.9 * topArea) || !encloses(top.quad, c.quad)) continue;
      const Evidence e = evidence(c.quad);
      // A sheet whose every side steps along its whole length needs less
      // of a lead in tone over the table: a magazine page printed to near
      // its edge, in a brighter light, reads only 17 levels over the wood.
      const bool clearRim = e.minSupport >= 0.9 && e.meanSupport >= 0.95;
      if (e.borderSides != 0 || !e.paperLike || e.inside < e.outside + (clearRim ? 12 : 20) || e.leastWhiterStep < 0)
        continue;
      if (e.minSupport < 0.35 || e.meanSupport < 0.8) continue;
      const double rank = e.rank + 0.5 * std::sqrt(c.area / imageArea_);
      if (!best || rank > bestRank) best = &c, bestRank = rank;
    }
  if (!best) return;
  RectWithArea sheet = *best;
  score(sheet);
  // Mostly dark inside: print between bars, not a sheet.
  if (sheet.meanGray < 140 && sheet.brightRatio < 0.55) return;
  // The table's box goes with whatever else overlaps the sheet.
  lead(std::move(sheet));
}

// White sheets on a white ground in tinted light (the paper within a few
// grey levels of a crumpled cloth): no outline the edge looks find shows a
// sheet, and the pale look's outline, whose sides are found by their
// shadow or by where the ground's creases stop, leads.
//
// It runs only where no outline found so far is paper-like, so a sheet
// the edge looks outline costs the live preview nothing more.
void Detector::preferPaleSheet() {
  if (!list_.empty() && list_.front().quad.size() == 4 && evidence(list_.front().quad).paperLike) return;
  const std::optional<std::vector<cv::Point>> pale = paleSheetOutline();
  if (!pale) return;
  RectWithArea c;
  c.quad = *pale;
  c.hull = *pale;
  c.area = std::abs(cv::contourArea(*pale));
  lead(std::move(c));
}

}  // namespace rect_detail
}  // namespace folica
