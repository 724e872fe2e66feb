#include "model/ImageProcessParams.h"

#include <QDataStream>

namespace {

template <typename E>
QDataStream& writeEnum(QDataStream& out, E value)
{
    return out << static_cast<qint32>(value);
}

template <typename E>
QDataStream& readEnum(QDataStream& in, E& value)
{
    qint32 raw = 0;
    in >> raw;
    value = static_cast<E>(raw);
    return in;
}

} // namespace

#define LEAFWRIGHT_ENUM_STREAM(E)                                                  \
    QDataStream& operator<<(QDataStream& out, E value) { return writeEnum(out, value); } \
    QDataStream& operator>>(QDataStream& in, E& value) { return readEnum(in, value); }

LEAFWRIGHT_ENUM_STREAM(CropMode)
LEAFWRIGHT_ENUM_STREAM(OutputEffect)
LEAFWRIGHT_ENUM_STREAM(OutputFormat)
LEAFWRIGHT_ENUM_STREAM(NamingRule)
LEAFWRIGHT_ENUM_STREAM(WatermarkPosition)
LEAFWRIGHT_ENUM_STREAM(WatermarkStyle)

#undef LEAFWRIGHT_ENUM_STREAM

void registerImageProcessParamsTypes()
{
    // Qt 6 records comparison and streaming in the metatype itself once the
    // type is complete and the operators are visible here.
    qRegisterMetaType<CropMode>("CropMode");
    qRegisterMetaType<OutputEffect>("OutputEffect");
    qRegisterMetaType<OutputFormat>("OutputFormat");
    qRegisterMetaType<NamingRule>("NamingRule");
    qRegisterMetaType<WatermarkPosition>("WatermarkPosition");
    qRegisterMetaType<WatermarkStyle>("WatermarkStyle");
    qRegisterMetaType<WatermarkConfig>("WatermarkConfig");
    qRegisterMetaType<ImageProcessParams>("ImageProcessParams");
}
