#pragma once

// Reading back a kept book photo's record (photo + ".bookscan.json") so the
// photo can be reopened with its saved page geometry and parameters. Any
// record that is missing, too large, damaged or not this photo's asks for a
// fresh review instead.

#include "services/book/BookScanService.h"
#include "model/BookScanParams.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPolygonF>
#include <QSize>
#include <QString>

#include <optional>

struct BookSavedPhotoRecord {
    // The whole record; its root parameters go through applyBookSavedParameters.
    QJsonObject root;
    // Rebuilt geometry: valid, needs review, method "saved_geometry".
    BookScanService::PageSplitResult geometry;
    // False: the saved picture regions came from detection and are re-fitted.
    bool manualConfirmation = true;
};

// The record of `photoPath` when it belongs to a photo of `photoSize` (and,
// when it carries a digest, to this file's content) and every geometry rule
// holds; std::nullopt means "review the photo afresh".
std::optional<BookSavedPhotoRecord> readBookSavedPhotoRecord(const QString& photoPath, const QSize& photoSize);

// Applies the record's saved options (page mode, single-page side, effect,
// picture tone, finger removal, binary quality, enhancement) onto `params`;
// values out of range leave the earlier value.
void applyBookSavedParameters(const QJsonObject& root, BookScanParams& params);

// A list of [x, y] pairs; any malformed or non-finite element empties the
// whole list, as does a value that is not an array.
QPolygonF bookSavedPoints(const QJsonValue& value);
