#include "viewmodels/modules/PhotoSettingsViewModel.h"

#include "services/system/ConfigService.h"
#include "utils/AppPaths.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonObject>
#include <QtMath>

#include <cmath>

namespace {

const QString kModule = QStringLiteral("Photo");

double clampFontSize(double size)
{
    if (std::isnan(size))
        return 8.0;
    return std::clamp(size, 8.0, 200.0);
}

} // namespace

PhotoSettingsViewModel::PhotoSettingsViewModel(QObject* parent)
    : BaseViewModel(parent)
{
    m_params.savePath = AppPaths::modulePath(Photo);
}

template <typename T, typename Signal>
void PhotoSettingsViewModel::assign(T& field, const T& value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
    emit paramsChanged();
}

void PhotoSettingsViewModel::setParams(const ImageProcessParams& params)
{
    m_params = params;
    emit paramsChanged();
    emit cropModeChanged();
    emit cropRegionChanged();
    emit outputEffectChanged();
    emit watermarkEnabledChanged();
    emit watermarkTextChanged();
    emit watermarkPositionChanged();
    emit watermarkStyleChanged();
    emit watermarkColorChanged();
    emit watermarkFontSizeChanged();
    emit watermarkSemiTransparentChanged();
    emit watermarkFontNameChanged();
    emit watermarkImagePathChanged();
    emit outputFormatChanged();
    emit jpegQualityChanged();
    emit namingRuleChanged();
    emit customPrefixChanged();
    emit savePathChanged();
    emit edgeRestoreChanged();
    emit edgeReplaceChanged();
}

void PhotoSettingsViewModel::setCropMode(CropMode mode)
{
    assign(m_params.cropMode, mode, &PhotoSettingsViewModel::cropModeChanged);
}

void PhotoSettingsViewModel::setCropModeInt(int mode)
{
    setCropMode(CropMode(mode));
    if (mode != 1 && mode != 2)
        dropEdgeFlags();
}

void PhotoSettingsViewModel::dropEdgeFlags()
{
    if (m_params.edgeRestore) {
        m_params.edgeRestore = false;
        emit edgeRestoreChanged();
        emit paramsChanged();
    }
    if (m_params.edgeReplace) {
        m_params.edgeReplace = false;
        emit edgeReplaceChanged();
        emit paramsChanged();
    }
}

void PhotoSettingsViewModel::setCropRegion(const QPolygonF& region)
{
    m_params.cropRegion = region;
    emit cropRegionChanged();
    emit paramsChanged();
}

void PhotoSettingsViewModel::setOutputEffect(OutputEffect effect)
{
    assign(m_params.outputEffect, effect, &PhotoSettingsViewModel::outputEffectChanged);
}

void PhotoSettingsViewModel::setOutputEffectInt(int effect) { setOutputEffect(OutputEffect(effect)); }

void PhotoSettingsViewModel::setWatermarkEnabled(bool enabled)
{
    assign(m_params.watermark.enabled, enabled, &PhotoSettingsViewModel::watermarkEnabledChanged);
}

void PhotoSettingsViewModel::setWatermarkText(const QString& text)
{
    assign(m_params.watermark.text, text, &PhotoSettingsViewModel::watermarkTextChanged);
}

void PhotoSettingsViewModel::setWatermarkPosition(WatermarkPosition position)
{
    assign(m_params.watermark.position, position, &PhotoSettingsViewModel::watermarkPositionChanged);
}

void PhotoSettingsViewModel::setWatermarkPositionInt(int position) { setWatermarkPosition(WatermarkPosition(position)); }

void PhotoSettingsViewModel::setWatermarkStyle(WatermarkStyle style)
{
    assign(m_params.watermark.style, style, &PhotoSettingsViewModel::watermarkStyleChanged);
}

void PhotoSettingsViewModel::setWatermarkStyleInt(int style) { setWatermarkStyle(WatermarkStyle(style)); }

void PhotoSettingsViewModel::setWatermarkColor(const QColor& color)
{
    if (m_params.watermark.color != color) {
        m_params.watermark.color = color;
        emit watermarkColorChanged();
        emit paramsChanged();
    }
}

void PhotoSettingsViewModel::setWatermarkFontSize(double size)
{
    size = clampFontSize(size);
    if (qFuzzyCompare(m_params.watermark.fontSize, size))
        return;
    m_params.watermark.fontSize = size;
    emit watermarkFontSizeChanged();
    emit paramsChanged();
}

void PhotoSettingsViewModel::setWatermarkSemiTransparent(bool semiTransparent)
{
    assign(m_params.watermark.semiTransparent, semiTransparent,
           &PhotoSettingsViewModel::watermarkSemiTransparentChanged);
}

void PhotoSettingsViewModel::setWatermarkFontName(const QString& name)
{
    assign(m_params.watermark.fontName, name, &PhotoSettingsViewModel::watermarkFontNameChanged);
}

void PhotoSettingsViewModel::setWatermarkImagePath(const QString& path)
{
    assign(m_params.watermark.imagePath, path, &PhotoSettingsViewModel::watermarkImagePathChanged);
}

void PhotoSettingsViewModel::setOutputFormat(OutputFormat format)
{
    assign(m_params.outputFormat, format, &PhotoSettingsViewModel::outputFormatChanged);
}

void PhotoSettingsViewModel::setOutputFormatInt(int format) { setOutputFormat(OutputFormat(format)); }

void PhotoSettingsViewModel::setJpegQuality(int quality)
{
    assign(m_params.jpegQuality, std::clamp(quality, 1, 100), &PhotoSettingsViewModel::jpegQualityChanged);
}

void PhotoSettingsViewModel::setNamingRule(NamingRule rule)
{
    assign(m_params.namingRule, rule, &PhotoSettingsViewModel::namingRuleChanged);
}

void PhotoSettingsViewModel::setNamingRuleInt(int rule) { setNamingRule(NamingRule(rule)); }

void PhotoSettingsViewModel::setCustomPrefix(const QString& prefix)
{
    assign(m_params.customPrefix, prefix, &PhotoSettingsViewModel::customPrefixChanged);
}

void PhotoSettingsViewModel::setSavePath(const QString& path)
{
    assign(m_params.savePath, path, &PhotoSettingsViewModel::savePathChanged);
}

void PhotoSettingsViewModel::setEdgeRestore(bool enable)
{
    if (enable && automaticCrop()) {
        if (m_params.edgeRestore && !m_params.edgeReplace)
            return;
        const bool replaceWasOn = m_params.edgeReplace;
        m_params.edgeRestore = true;
        m_params.edgeReplace = false;
        emit edgeRestoreChanged();
        if (replaceWasOn)
            emit edgeReplaceChanged();
        emit paramsChanged();
        return;
    }
    if (m_params.edgeRestore) {
        m_params.edgeRestore = false;
        emit edgeRestoreChanged();
        emit paramsChanged();
    }
}

void PhotoSettingsViewModel::setEdgeReplace(bool enable)
{
    if (enable && automaticCrop()) {
        if (m_params.edgeReplace && !m_params.edgeRestore)
            return;
        const bool restoreWasOn = m_params.edgeRestore;
        m_params.edgeReplace = true;
        m_params.edgeRestore = false;
        emit edgeReplaceChanged();
        if (restoreWasOn)
            emit edgeRestoreChanged();
        emit paramsChanged();
        return;
    }
    if (m_params.edgeReplace) {
        m_params.edgeReplace = false;
        emit edgeReplaceChanged();
        emit paramsChanged();
    }
}

void PhotoSettingsViewModel::resetToDefaults()
{
    ImageProcessParams defaults;
    defaults.savePath = m_params.savePath;
    setParams(defaults);
}

void PhotoSettingsViewModel::browseSavePath()
{
    const QString folder = QFileDialog::getExistingDirectory(nullptr, tr("选择保存路径"), m_params.savePath,
                                                             QFileDialog::ShowDirsOnly
                                                                 | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty() || folder == m_params.savePath)
        return;
    m_params.savePath = folder;
    emit savePathChanged();
    emit paramsChanged();
}

void PhotoSettingsViewModel::loadConfig(ConfigService* config)
{
    if (!config)
        return;
    const QJsonObject o = config->moduleConfig(kModule);
    if (o.isEmpty()) {
        // First start: automatic crop, black and white.
        setCropMode(CropMode(1));
        setOutputEffect(EffectBlackWhite);
        return;
    }
    if (o.contains("crop_mode"))
        setCropModeInt(o.value("crop_mode").toInt());
    if (o.contains("output_effect"))
        setOutputEffectInt(o.value("output_effect").toInt());
    if (o.contains("output_format"))
        setOutputFormatInt(o.value("output_format").toInt());
    if (o.contains("naming_rule"))
        setNamingRuleInt(o.value("naming_rule").toInt());
    if (o.contains("name_prefix"))
        setCustomPrefix(o.value("name_prefix").toString());
    if (o.contains("save_path")) {
        const QString folder = o.value("save_path").toString();
        if (!folder.isEmpty() && QDir(folder).exists())
            setSavePath(folder);
    }
    if (o.contains("watermark_enabled"))
        setWatermarkEnabled(o.value("watermark_enabled").toBool());
    if (o.contains("watermark_text"))
        setWatermarkText(o.value("watermark_text").toString());
    if (o.contains("watermark_position"))
        setWatermarkPositionInt(o.value("watermark_position").toInt());
    if (o.contains("watermark_style"))
        setWatermarkStyleInt(o.value("watermark_style").toInt());
    if (o.contains("watermark_color"))
        setWatermarkColor(QColor::fromString(o.value("watermark_color").toString()));
    if (o.contains("watermark_font_size"))
        setWatermarkFontSize(o.value("watermark_font_size").toDouble());
    if (o.contains("watermark_semi_transparent"))
        setWatermarkSemiTransparent(o.value("watermark_semi_transparent").toBool());
    if (o.contains("watermark_font_name"))
        setWatermarkFontName(o.value("watermark_font_name").toString());
    if (o.contains("watermark_image_path"))
        setWatermarkImagePath(o.value("watermark_image_path").toString());
    if (!automaticCrop())
        dropEdgeFlags();
}

void PhotoSettingsViewModel::saveConfig(ConfigService* config)
{
    if (!config)
        return;
    const WatermarkConfig& w = m_params.watermark;
    QJsonObject o;
    o.insert("crop_mode", int(m_params.cropMode));
    o.insert("output_effect", int(m_params.outputEffect));
    o.insert("output_format", int(m_params.outputFormat));
    o.insert("naming_rule", int(m_params.namingRule));
    o.insert("name_prefix", m_params.customPrefix);
    o.insert("save_path", m_params.savePath);
    o.insert("watermark_enabled", w.enabled);
    o.insert("watermark_text", w.text);
    o.insert("watermark_position", int(w.position));
    o.insert("watermark_style", int(w.style));
    o.insert("watermark_color", w.color.name(QColor::HexRgb));
    o.insert("watermark_font_size", w.fontSize);
    o.insert("watermark_semi_transparent", w.semiTransparent);
    o.insert("watermark_font_name", w.fontName);
    o.insert("watermark_image_path", w.imagePath);
    config->setModuleConfig(kModule, o);
}
