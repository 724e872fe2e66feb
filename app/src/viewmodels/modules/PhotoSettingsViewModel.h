#pragma once

// The Photo module's save and processing settings, one ImageProcessParams
// edited field by field from the settings panel and the watermark popup and
// kept in the "Photo" settings object. Its cropMode holds the capture
// processor's crop numbers. UI thread only.

#include <QColor>
#include <QPolygonF>
#include <QString>

#include "viewmodels/shared/BaseViewModel.h"
#include "model/ImageProcessParams.h"

class PhotoSettingsViewModel : public BaseViewModel {
    Q_OBJECT
    Q_PROPERTY(int cropMode READ cropMode WRITE setCropModeInt NOTIFY cropModeChanged)
    Q_PROPERTY(QPolygonF cropRegion READ cropRegion WRITE setCropRegion NOTIFY cropRegionChanged)
    Q_PROPERTY(int outputEffect READ outputEffect WRITE setOutputEffectInt NOTIFY outputEffectChanged)
    Q_PROPERTY(bool watermarkEnabled READ watermarkEnabled WRITE setWatermarkEnabled NOTIFY watermarkEnabledChanged)
    Q_PROPERTY(QString watermarkText READ watermarkText WRITE setWatermarkText NOTIFY watermarkTextChanged)
    Q_PROPERTY(int watermarkPosition READ watermarkPosition WRITE setWatermarkPositionInt NOTIFY watermarkPositionChanged)
    Q_PROPERTY(int watermarkStyle READ watermarkStyle WRITE setWatermarkStyleInt NOTIFY watermarkStyleChanged)
    Q_PROPERTY(QColor watermarkColor READ watermarkColor WRITE setWatermarkColor NOTIFY watermarkColorChanged)
    Q_PROPERTY(double watermarkFontSize READ watermarkFontSize WRITE setWatermarkFontSize NOTIFY watermarkFontSizeChanged)
    Q_PROPERTY(bool watermarkSemiTransparent READ watermarkSemiTransparent WRITE setWatermarkSemiTransparent NOTIFY
                   watermarkSemiTransparentChanged)
    Q_PROPERTY(QString watermarkFontName READ watermarkFontName WRITE setWatermarkFontName NOTIFY watermarkFontNameChanged)
    Q_PROPERTY(QString watermarkImagePath READ watermarkImagePath WRITE setWatermarkImagePath NOTIFY
                   watermarkImagePathChanged)
    Q_PROPERTY(int outputFormat READ outputFormat WRITE setOutputFormatInt NOTIFY outputFormatChanged)
    Q_PROPERTY(int jpegQuality READ jpegQuality WRITE setJpegQuality NOTIFY jpegQualityChanged)
    Q_PROPERTY(int namingRule READ namingRule WRITE setNamingRuleInt NOTIFY namingRuleChanged)
    Q_PROPERTY(QString customPrefix READ customPrefix WRITE setCustomPrefix NOTIFY customPrefixChanged)
    Q_PROPERTY(QString savePath READ savePath WRITE setSavePath NOTIFY savePathChanged)

public:
    explicit PhotoSettingsViewModel(QObject* parent = nullptr);

    const ImageProcessParams& params() const { return m_params; }
    void setParams(const ImageProcessParams& params);

    int cropMode() const { return m_params.cropMode; }
    QPolygonF cropRegion() const { return m_params.cropRegion; }
    int outputEffect() const { return m_params.outputEffect; }
    bool watermarkEnabled() const { return m_params.watermark.enabled; }
    QString watermarkText() const { return m_params.watermark.text; }
    int watermarkPosition() const { return m_params.watermark.position; }
    int watermarkStyle() const { return m_params.watermark.style; }
    QColor watermarkColor() const { return m_params.watermark.color; }
    double watermarkFontSize() const { return m_params.watermark.fontSize; }
    bool watermarkSemiTransparent() const { return m_params.watermark.semiTransparent; }
    QString watermarkFontName() const { return m_params.watermark.fontName; }
    QString watermarkImagePath() const { return m_params.watermark.imagePath; }
    int outputFormat() const { return m_params.outputFormat; }
    int jpegQuality() const { return m_params.jpegQuality; }
    int namingRule() const { return m_params.namingRule; }
    QString customPrefix() const { return m_params.customPrefix; }
    QString savePath() const { return m_params.savePath; }

signals:
    void edgeRestoreChanged();
    void edgeReplaceChanged();
    void cropModeChanged();
    void cropRegionChanged();
    void outputEffectChanged();
    void watermarkEnabledChanged();
    void watermarkTextChanged();
    void watermarkPositionChanged();
    void watermarkStyleChanged();
    void watermarkColorChanged();
    void watermarkFontSizeChanged();
    void watermarkSemiTransparentChanged();
    void watermarkFontNameChanged();
    void watermarkImagePathChanged();
    void outputFormatChanged();
    void jpegQualityChanged();
    void namingRuleChanged();
    void customPrefixChanged();
    void savePathChanged();
    void paramsChanged();

public slots:
    void setCropMode(CropMode mode);
    void setCropModeInt(int mode);
    void setCropRegion(const QPolygonF& region);
    void setOutputEffect(OutputEffect effect);
    void setOutputEffectInt(int effect);
    void setWatermarkEnabled(bool enabled);
    void setWatermarkText(const QString& text);
    void setWatermarkPosition(WatermarkPosition position);
    void setWatermarkPositionInt(int position);
    void setWatermarkStyle(WatermarkStyle style);
    void setWatermarkStyleInt(int style);
    void setWatermarkColor(const QColor& color);
    void setWatermarkFontSize(double size);
    void setWatermarkSemiTransparent(bool semiTransparent);
    void setWatermarkFontName(const QString& name);
    void setWatermarkImagePath(const QString& path);
    void setOutputFormat(OutputFormat format);
    void setOutputFormatInt(int format);
    void setJpegQuality(int quality);
    void setNamingRule(NamingRule rule);
    void setNamingRuleInt(int rule);
    void setCustomPrefix(const QString& prefix);
    void setSavePath(const QString& path);
    bool edgeRestore() const { return m_params.edgeRestore; }
    bool edgeReplace() const { return m_params.edgeReplace; }
    void resetToDefaults();
    void browseSavePath();
    void loadConfig(ConfigService* config) override;
    void saveConfig(ConfigService* config) override;
    void setEdgeRestore(bool enable);
    void setEdgeReplace(bool enable);

private:
    bool automaticCrop() const { return m_params.cropMode == 1 || m_params.cropMode == 2; }
    // Turns both edge flags off, each with its signals.
    void dropEdgeFlags();
    // The setter rule: store, the field's signal, then paramsChanged.
    template <typename T, typename Signal>
    void assign(T& field, const T& value, Signal changed);

    ImageProcessParams m_params;
};
