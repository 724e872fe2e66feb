#pragma once

// The application's one way across the library's image boundary: a shared
// owner of a library image handle plus the conversions to and from QImage.

#include <QImage>

#include <memory>

#include "folica/folica_image.h"

class FolicaImageRef {
public:
    FolicaImageRef() = default;

    // Takes over one reference of `image` (null gives an empty ref).
    static FolicaImageRef adopt(folica_image* image);

    // A new library copy of the image's pixels; empty on failure.
    static FolicaImageRef fromQImage(const QImage& image);
    // A new, tightly packed library copy of the view's pixels; empty on failure.
    static FolicaImageRef fromView(const folica_image_view& view);

    // Consumes `image`: it is released in every case, also when the copy fails.
    static QImage toQImage(folica_image* image, QImage::Format format = QImage::Format_Invalid);
    // Borrows `image`; the caller keeps its reference.
    static QImage copyImage(const folica_image* image);
    // Borrows the view. With a target, the result shares the target's buffer,
    // and a detached target of the right size and format is overwritten in place.
    static QImage copyView(const folica_image_view* view, QImage* target = nullptr);

    folica_image* get() const { return m_handle.get(); }
    bool isNull() const { return !m_handle; }
    explicit operator bool() const { return static_cast<bool>(m_handle); }
    long useCount() const { return m_handle.use_count(); }

private:
    struct Releaser {
        void operator()(folica_image* image) const;
    };
    std::shared_ptr<folica_image> m_handle;
};
