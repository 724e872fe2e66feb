#pragma once

// How strongly the book effects clean the ink of a page; every value is
// handed unchanged to the library's book effect.

#include <QMetaType>

struct BookEnhancementSettings {
    double faintInkRetention = 0.55;       // 0..1
    double speckleRemoval = 0.65;          // 0..1
    double bleedthroughSuppression = 0.65; // 0..1
    bool repairStrokes = true;
};

Q_DECLARE_METATYPE(BookEnhancementSettings)
