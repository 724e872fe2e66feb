#pragma once

// Text tags the book module sets on its page images. A tag counts as set only
// when its text is exactly "1".

#include <QImage>
#include <QString>

namespace BookImageTags {

inline constexpr char kFinalSampling[] = "varnel.bookscan.final_sampling";
inline constexpr char kPictureTone[] = "varnel.bookscan.picture_tone";
inline constexpr char kStampComposite[] = "varnel.bookscan.stamp_composite";
inline constexpr char kNativeBilevel8[] = "varnel.bookscan.native_bilevel8";
inline constexpr char kNativeTone[] = "varnel.bookscan.native_tone";
inline constexpr char kStandardBinary[] = "varnel.bookscan.standard_binary";
inline constexpr char kBleach[] = "varnel.bookscan.bleach";
inline constexpr char kSolidBinary600[] = "varnel.bookscan.solid_binary600";

inline bool isSet(const QImage& image, const char* key)
{
    return image.text(QString::fromLatin1(key)) == QLatin1String("1");
}

} // namespace BookImageTags
