#include "support/qt_test_env.h"

#include "app/ThemeManager.h"

#include <QImage>
#include <QPixmap>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

QImage render(const QIcon& icon, int size) { return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32); }

// Colour of the fully opaque pixels (all of them must agree).
QColor opaqueColour(const QImage& image, int* count = nullptr)
{
    QColor found;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() != 255)
                continue;
            if (found.isValid() && found != c)
                return QColor();
            found = c;
            ++n;
        }
    if (count)
        *count = n;
    return found;
}

TEST(ThemedIcons, RecolourAndDropAlpha)
{
    struct Case {
        QColor colour;
        QColor expected;
    };
    const Case cases[] = {
        {QColor("#326CF3"), QColor("#326CF3")},
        {QColor("#477BF5"), QColor("#477BF5")},
        {QColor(200, 30, 40, 100), QColor(200, 30, 40)},
    };
    for (const Case& c : cases) {
        const QIcon icon = ThemeManager::svgIcon(":/icons/menu-check.svg", c.colour, QSize(20, 20), QColor());
        ASSERT_FALSE(icon.isNull());
        int opaque = 0;
        EXPECT_EQ(opaqueColour(render(icon, 48), &opaque), c.expected) << c.colour.name().toStdString();
        EXPECT_GT(opaque, 20);
    }
    EXPECT_TRUE(ThemeManager::svgIcon(":/icons/no-such-icon.svg", Qt::red, QSize(20, 20), QColor()).isNull());
}

TEST(ThemedIcons, BackgroundPlaceholder)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
               R"(<rect width="10" height="10" fill="bgColor"/><rect x="3" y="3" width="4" height="4" fill="currentColor"/></svg>)");
    file.close();
    const QImage withBackground = render(ThemeManager::svgIcon(file.fileName(), Qt::blue, QSize(), QColor("#00ff00")), 20);
    EXPECT_EQ(withBackground.pixelColor(1, 1), QColor("#00ff00"));
    EXPECT_EQ(withBackground.pixelColor(10, 10), QColor("#0000ff"));
    const QImage without = render(ThemeManager::svgIcon(file.fileName(), Qt::blue, QSize(), QColor()), 20);
    EXPECT_EQ(without.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(without.pixelColor(10, 10), QColor("#0000ff"));
}

TEST(ThemedIcons, HollowGearHasATransparentHub)
{
    const QColor colour("#606060");
    const QIcon plain = ThemeManager::svgIcon(":/icons/settings.svg", colour, QSize(20, 20), QColor());
    const QIcon hollow = ThemeManager::svgIconHollow(":/icons/settings.svg", colour, QSize(20, 20), 100, 100, 824, 824,
                                                     503.04, 512, 157.517);
    ASSERT_FALSE(hollow.isNull());
    // Hole box: left 0.2980, top 0.3088, size 0.3823 of the icon.
    for (int size : {20, 200}) {
        const QImage p = render(plain, size);
        const QImage h = render(hollow, size);
        const QPointF centre((0.2980 + 0.3823 / 2) * size, (0.3088 + 0.3823 / 2) * size);
        EXPECT_EQ(p.pixelColor(centre.toPoint()).alpha(), 255) << size;
        EXPECT_EQ(h.pixelColor(centre.toPoint()).alpha(), 0) << size;
    }
    const QImage p = render(plain, 200);
    const QImage h = render(hollow, 200);
    // Just outside the hole (radius 38.2 px at 200 px) the gear is intact.
    const QPoint ring(int((0.2980 + 0.3823 / 2) * 200 + 46), int((0.3088 + 0.3823 / 2) * 200));
    EXPECT_EQ(p.pixelColor(ring).alpha(), 255);
    EXPECT_EQ(h.pixelColor(ring).alpha(), 255);
    const QPoint inside(int((0.2980 + 0.3823 / 2) * 200 + 30), int((0.3088 + 0.3823 / 2) * 200));
    EXPECT_EQ(h.pixelColor(inside).alpha(), 0);

    EXPECT_TRUE(ThemeManager::svgIconHollow(":/icons/settings.svg", colour, QSize(20, 20), 100, 100, 0, 824, 503, 512, 157).isNull());
    EXPECT_TRUE(ThemeManager::svgIconHollow(":/icons/settings.svg", colour, QSize(20, 20), 100, 100, 824, -1, 503, 512, 157).isNull());
}

TEST(ThemedIcons, RenderedSharpAtEverySize)
{
    const QIcon icon = ThemeManager::svgIcon(":/icons/settings.svg", QColor("#222222"), QSize(16, 16), QColor());
    for (int size : {16, 64}) {
        const QImage image = render(icon, size);
        ASSERT_EQ(image.size(), QSize(size, size));
        int opaque = 0;
        EXPECT_EQ(opaqueColour(image, &opaque), QColor("#222222"));
        // Rendered as vectors: the opaque area grows with the square of the size.
        EXPECT_GT(opaque, size * size / 40) << size;
    }
    QIcon copy = icon;
    copy.detach();
    EXPECT_EQ(render(copy, 32), render(icon, 32)) << "a cloned engine renders the same";
}

} // namespace
